#!/usr/bin/env python3
"""Writes the reference data of a new courier database into schema/datos/*.sql.

Countries, their ISO translation and the currencies' external codes come from what Debian ships in the
package iso-codes (ISO 3166-1 and ISO 4217, Spanish names from its own translations). The small catalogs
that have no such source (places, sample shipment types, operations, document types, card types...) are
declared below, each with a note on where it came from. Run it again after editing; its output is
committed and embedded in the program at build time:

    python3 schema/generar_datos.py
"""
import gettext
import json
import os

ISO = "/usr/share/iso-codes/json"
MO_ES = "/usr/share/locale/es/LC_MESSAGES/iso_3166-1.mo"
SALIDA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "datos")

# Mercosur's founding members (Asunción treaty) get region 1.
MERCOSUR = {"AR", "BR", "PY", "UY"}

# Currencies seeded by the currency catalog itself: (code, name). The codes are the catalog's own; most
# equal the ISO 4217 numeric code of the currency, a few are the country's code instead.
MONEDAS = [
    (32, "PESOS ARGENTINOS"), (36, "DOLARES AUSTRALIANOS"), (76, "REAL BRASILERO"),
    (124, "DOLARES CANADIENSES"), (152, "PESO CHILENO"), (156, "YUANES RENMIBI"),
    (208, "CORONAS DANESAS"), (392, "YENS JAPONESES"), (484, "PESO MEXICANO"),
    (554, "DOLARES NEOZELANDES"), (578, "CORONAS NORUEGAS"), (600, "GUARANI"),
    (710, "RAND SUDAFRICANO"), (752, "CORONAS SUECAS"), (756, "FRANCOS SUIZOS"),
    (826, "LIBRAS ESTERLINAS"), (840, "DOLARES AMERICANOS"), (858, "PESO URUGUAYO"),
    (862, "BOLIVAR"), (902, "EURO"), (170, "PESO COLOMBIANO"), (604, "NUEVO SOL PERUANO"),
    (792, "LIRA TURCA"), (356, "RUPIA INDIA"), (643, "RUBLO RUSO"),
]
# Catalog codes that are not the currency's ISO 4217 numeric code: the alphabetic code by hand, checked
# below against iso_4217.json (76 Brazil, 792 Turkey, 862 Venezuela are country codes; 902 is the
# catalog's own code for the euro).
MONEDAS_SIN_NUMERICO = {76: "BRL", 792: "TRY", 862: "VES", 902: "EUR"}

# Places that courier flights to Uruguay use: the airport's IATA code as the location code, in the
# UN/LOCODE form (country, blank, location). Curated by hand from the IATA airport codes; for most of
# these places UN/LOCODE uses the same three letters. The broker adds or corrects places in the program.
LUGARES = [
    ("UY", "MVD", "MONTEVIDEO"), ("UY", "PDP", "PUNTA DEL ESTE"),
    ("AR", "EZE", "BUENOS AIRES - EZEIZA"), ("AR", "AEP", "BUENOS AIRES - AEROPARQUE"),
    ("AR", "COR", "CÓRDOBA"), ("AR", "ROS", "ROSARIO"),
    ("BR", "GRU", "SÃO PAULO - GUARULHOS"), ("BR", "VCP", "CAMPINAS - VIRACOPOS"),
    ("BR", "GIG", "RÍO DE JANEIRO - GALEÃO"), ("BR", "POA", "PORTO ALEGRE"), ("BR", "CWB", "CURITIBA"),
    ("PY", "ASU", "ASUNCIÓN"), ("CL", "SCL", "SANTIAGO"), ("BO", "VVI", "SANTA CRUZ - VIRU VIRU"),
    ("PE", "LIM", "LIMA"), ("CO", "BOG", "BOGOTÁ"), ("EC", "UIO", "QUITO"), ("PA", "PTY", "PANAMÁ"),
    ("MX", "MEX", "CIUDAD DE MÉXICO"), ("CA", "YYZ", "TORONTO"),
    ("US", "MIA", "MIAMI"), ("US", "JFK", "NUEVA YORK - JFK"), ("US", "EWR", "NEWARK"),
    ("US", "LAX", "LOS ÁNGELES"), ("US", "ORD", "CHICAGO"), ("US", "ATL", "ATLANTA"),
    ("US", "IAH", "HOUSTON"), ("US", "DFW", "DALLAS - FORT WORTH"), ("US", "MEM", "MEMPHIS"),
    ("US", "SDF", "LOUISVILLE"), ("US", "CVG", "CINCINNATI"),
    ("ES", "MAD", "MADRID"), ("ES", "BCN", "BARCELONA"), ("PT", "LIS", "LISBOA"),
    ("FR", "CDG", "PARÍS - CHARLES DE GAULLE"), ("DE", "FRA", "FRÁNCFORT"), ("DE", "LEJ", "LEIPZIG"),
    ("DE", "CGN", "COLONIA"), ("NL", "AMS", "ÁMSTERDAM"), ("BE", "BRU", "BRUSELAS"), ("BE", "LGG", "LIEJA"),
    ("GB", "LHR", "LONDRES - HEATHROW"), ("GB", "EMA", "EAST MIDLANDS"), ("IT", "MXP", "MILÁN - MALPENSA"),
    ("CH", "ZRH", "ZÚRICH"), ("TR", "IST", "ESTAMBUL"), ("AE", "DXB", "DUBÁI"), ("QA", "DOH", "DOHA"),
    ("CN", "PVG", "SHANGHÁI - PUDONG"), ("CN", "PEK", "PEKÍN"), ("CN", "CAN", "CANTÓN"),
    ("CN", "SZX", "SHENZHEN"), ("HK", "HKG", "HONG KONG"), ("TW", "TPE", "TAIPÉI"),
    ("KR", "ICN", "SEÚL - INCHEON"), ("JP", "NRT", "TOKIO - NARITA"), ("SG", "SIN", "SINGAPUR"),
    ("IN", "DEL", "NUEVA DELHI"), ("IN", "BOM", "BOMBAY"), ("AU", "SYD", "SÍDNEY"),
]

# SAMPLE shipment types for the Uruguayan express-courier regime, for the broker to review and adjust:
# (codigo, texto, tipo 0 import / 1 export, minimo, maximo in USD, letter, aplica_cliente). Valid from
# 2000-01-01 to 2999-12-31. Codes 1 (import) and 5 (export) pass without a value check; code 8 is the
# personal franchise (identity card validated, yearly purchases counted); code 11 has the 20 kg limit that
# the shipment-type catalog adds with its weight columns; "B" declares tariff lines; "R" marks shipments
# with incomplete data. A maximum of 0 keeps a type out of the classification by value.
TIPO_ENVIOS = [
    (1, "DOCUMENTOS", 0, 0, 0, "D", 0),
    (8, "FRANQUICIA HASTA USD 200", 0, 0, 200, "F", 1),
    (11, "PEQUEÑO ENVIO HASTA USD 2000 Y 20 KG", 0, 0, 2000, "I", 1),
    (12, "ENVIO COMERCIAL CON PARTIDAS", 0, 0, 99999999, "B", 0),
    (13, "DATOS INCOMPLETOS", 0, 0, 0, "R", 0),
    (5, "EXPORTACION", 1, 0, 2000, "E", 0),
    (6, "EXPORTACION COMERCIAL CON PARTIDAS", 1, 0, 99999999, "X", 0),
]
TIPO_ENVIOS_DESDE, TIPO_ENVIOS_HASTA = "20000101", "29991231"

# Operation codes of transmissions: add, remove, keep or modify.
OPER = [("A", "ALTA"), ("B", "BAJA"), ("M", "MODIFICACION")]

# Customs document types. 34 "DSMRA" is the one the program itself knows; the others are a sample of the
# usual ones, for the broker to review.
DOCDNA = [
    (1, "DUA"), (2, "FACTURA COMERCIAL"), (3, "CONOCIMIENTO DE EMBARQUE"), (4, "CERTIFICADO DE ORIGEN"),
    (5, "PERMISO DE IMPORTACION"), (6, "CEDULA DE IDENTIDAD"), (7, "PASAPORTE"), (34, "DSMRA"),
]

# Weight units: kilograms per unit (exact definitions: 1 lb = 0.45359237 kg, 1 oz = 1/16 lb).
PESO = [("KG", "1"), ("LB", "0.45359237"), ("G", "0.001"), ("OZ", "0.028349523125")]

# SAMPLE payment card types and issuers (issuer codes at most 4 characters, as the workbook gives them).
TIPOS_TARJETAS = [("TC", "TARJETA DE CREDITO"), ("TD", "TARJETA DE DEBITO"), ("TP", "TARJETA PREPAGA")]
EMISORES_TARJETAS = [
    ("VISA", "VISA"), ("MAST", "MASTERCARD"), ("AMEX", "AMERICAN EXPRESS"), ("DINE", "DINERS CLUB"),
    ("OCA", "OCA"), ("CABA", "CABAL"), ("DISC", "DISCOVER"), ("JCB", "JCB"),
]

# SAMPLE commercial units for the broker to review: (code, name, the unit's code before the customs service).
DUA00023 = [
    (1, "UNIDADES", "U"), (2, "KILOGRAMOS", "KG"), (3, "LITROS", "L"), (4, "METROS", "M"),
    (5, "METROS CUADRADOS", "M2"), (6, "METROS CUBICOS", "M3"), (7, "PARES", "PAR"), (8, "DOCENAS", "DOC"),
    (9, "JUEGOS", "JGO"), (10, "GRAMOS", "G"),
]

# SAMPLE identity document types of clients and consignees, for the broker to review. The codes are the
# ones the electronic invoice translates (2 identity card, 4 tax number, 6 passport); national documents
# are types 2 and 4.
TIPOS_DOCUMENTO = [
    (1, "OTRO"), (2, "CEDULA DE IDENTIDAD"), (3, "DOCUMENTO EXTRANJERO"), (4, "RUT"), (6, "PASAPORTE"),
]

# Default columns of the bill list: (nombre, campo, tipo, decimales, ancho).
VISTASCONOC = [
    ("Numero", "numero", "CHR", 0, 110), ("Consignatario", "nombrecons", "CHR", 0, 200),
    ("Documento", "NumeroCons", "CHR", 0, 100), ("Peso", "PesoBruto", "FLO", 3, 70),
    ("Bultos", "Bultos", "FLO", 0, 60), ("Valor", "ValorFOB", "FLO", 2, 80),
    ("Moneda", "MonedaFOB", "INT", 0, 140), ("Tipo de envio", "TipoEnvio", "INT", 0, 200),
    ("Estado", "estado", "INT", 0, 60),
]

# SAMPLE goods types for the broker to review: (code, description). Codes are written as the import writes a
# goods line's type, four digits with leading zeros; the goods reports join the lines to these rows.
TIPOS_MERCADERIAS = [
    ("0001", "ROPA Y CALZADO"), ("0002", "LIBROS E IMPRESOS"), ("0003", "ELECTRONICA"),
    ("0004", "TELEFONOS CELULARES"), ("0005", "COMPUTADORAS Y ACCESORIOS"), ("0006", "JUGUETES"),
    ("0007", "COSMETICOS Y PERFUMES"), ("0008", "SUPLEMENTOS ALIMENTICIOS"), ("0009", "MEDICAMENTOS"),
    ("0010", "ALIMENTOS"), ("0011", "ACCESORIOS Y BIJOUTERIE"), ("0012", "ARTICULOS DEPORTIVOS"),
    ("0013", "ARTICULOS PARA EL HOGAR"), ("0014", "REPUESTOS Y HERRAMIENTAS"), ("0015", "DOCUMENTOS"),
    ("0099", "OTROS"),
]

# SAMPLE carriers for the broker to complete: (name, tax number, flight prefix). The prefix is the airline's
# IATA designator, the first two characters of the flight number by which the manifests find their carrier;
# the tax number (RUT) is the broker's to fill in, so it starts empty.
TRANSPORTISTAS = [
    ("AIR EUROPA", "", "UX"), ("LATAM AIRLINES", "", "LA"), ("AEROLINEAS ARGENTINAS", "", "AR"),
    ("GOL LINHAS AEREAS", "", "G3"), ("AZUL LINHAS AEREAS", "", "AD"), ("COPA AIRLINES", "", "CM"),
    ("AMERICAN AIRLINES", "", "AA"), ("IBERIA", "", "IB"), ("AVIANCA", "", "AV"),
    ("UNITED AIRLINES", "", "UA"), ("DELTA AIR LINES", "", "DL"), ("SKY AIRLINE", "", "H2"),
    ("UPS AIRLINES", "", "5X"), ("FEDEX EXPRESS", "", "FX"), ("TURKISH AIRLINES", "", "TK"),
]

VALIDACIONES = [("PAIS", 1), ("DESCARGA", 1), ("EMBARQUE", 1), ("MASTER", 1)]


def literal(v):
    if v is None:
        return "NULL"
    if isinstance(v, str):
        assert "\\" not in v and "\n" not in v and ";" not in v, v
        return "'" + v.replace("'", "''") + "'"
    return str(v)


def escribo(tabla, clave, origen, columnas, filas, completar=None):
    """`completar`: columns by which a shipped row is found in a table the broker already has; a row that no
    existing row matches in any of them is added there too (never updating the broker's rows)."""
    ruta = os.path.join(SALIDA, tabla + ".sql")
    with open(ruta, "w", encoding="utf-8") as f:
        f.write("-- Generated by schema/generar_datos.py; do not edit by hand.\n")
        f.write("-- Source: " + origen + "\n")
        f.write("-- clave: " + ",".join(clave) + "\n")
        if completar:
            f.write("-- completar: " + ",".join(completar) + "\n")
        for fila in filas:
            valores = ",".join(literal(v) for v in fila)
            f.write("INSERT INTO %s (%s) VALUES (%s);\n" % (tabla, ",".join(columnas), valores))


def main():
    os.makedirs(SALIDA, exist_ok=True)
    es = gettext.GNUTranslations(open(MO_ES, "rb"))
    paises = json.load(open(os.path.join(ISO, "iso_3166-1.json"), encoding="utf-8"))["3166-1"]
    filas_paises, filas_iso, filas_lugares = [], [], []
    for p in sorted(paises, key=lambda p: int(p["numeric"])):
        codigo = int(p["numeric"])
        nombre = es.gettext(p["name"]).upper()
        assert len(nombre) <= 100, nombre
        region = 1 if p["alpha_2"] in MERCOSUR else 0
        filas_paises.append((codigo, nombre, 0, None, None, region, 0))
        filas_iso.append((p["alpha_2"], codigo))
        filas_lugares.append((p["alpha_2"], "000", nombre, codigo, codigo))
    alfa2 = {p["alpha_2"] for p in paises}
    vistos = set()
    for pais, lugar, nombre in LUGARES:
        assert pais in alfa2 and len(lugar) == 3 and (pais, lugar) not in vistos, (pais, lugar)
        vistos.add((pais, lugar))
        filas_lugares.append((pais, lugar, nombre, None, None))
    iso3166 = "iso-codes " + os.path.basename(os.path.join(ISO, "iso_3166-1.json"))
    escribo("PAISES", ["codigo"], iso3166 + ", Spanish names from iso_3166-1.mo; Mercosur members region 1",
            ["codigo", "nombre", "codigo_latu", "codigo_pais", "prefijo", "region", "tipo"], filas_paises)
    escribo("pais_iso_cod", ["pais"], iso3166 + " (alpha-2 to numeric)", ["pais", "codpais"], filas_iso)
    escribo("LUGARES", ["pais", "lugar"],
            iso3166 + " for the \"000\" country rows; places curated by hand from IATA airport codes "
            "(UN/LOCODE-style country and location), see LUGARES in generar_datos.py",
            ["pais", "lugar", "nombre", "CodPais", "codigo"], filas_lugares)

    monedas = json.load(open(os.path.join(ISO, "iso_4217.json"), encoding="utf-8"))["4217"]
    por_numero = {int(m["numeric"]): m["alpha_3"] for m in monedas}
    alfas = {m["alpha_3"] for m in monedas}
    filas = []
    for codigo, nombre in MONEDAS:
        externo = MONEDAS_SIN_NUMERICO.get(codigo) or por_numero[codigo]
        assert externo in alfas, externo
        filas.append((codigo, nombre, "", 0, 0, 0, "", "", externo))
    escribo("MONEDAS", ["codigo"], "the currency catalog's own 25 currencies; CodExterno from iso-codes iso_4217.json",
            ["codigo", "moneda", "signo", "cod_brou", "mone_fact", "cod_latu", "codigo_dgi", "cod_dna", "CodExterno"],
            filas)

    escribo("TIPO_ENVIOS", ["codigo"], "SAMPLE data for the broker to review (see generar_datos.py)",
            ["codigo", "texto", "tipo", "minimo", "maximo", "desde", "hasta", "codigoDNA", "aplica_cliente"],
            [(c, t, d, lo, hi, TIPO_ENVIOS_DESDE, TIPO_ENVIOS_HASTA, l, a) for c, t, d, lo, hi, l, a in TIPO_ENVIOS])
    escribo("OPER", ["codigo"], "the transmission operation codes", ["codigo", "nombre"], OPER)
    escribo("DOCDNA", ["codigo"], "34 DSMRA as the program knows it; the rest SAMPLE data", ["codigo", "nombre"], DOCDNA)
    escribo("PESO", ["Cod"], "exact unit definitions (1 lb = 0.45359237 kg, 1 oz = 1/16 lb)", ["Cod", "coef"],
            [(c, float(k)) for c, k in PESO])
    escribo("TIPOS_TARJETAS", ["codigo"], "SAMPLE data", ["codigo", "descripcion"], TIPOS_TARJETAS)
    escribo("EMISORES_TARJETAS", ["codigo"], "SAMPLE data", ["codigo", "descripcion"], EMISORES_TARJETAS)
    # No key: a broker's own units, made before the customs code column existed, keep their codes and get
    # no customs code from a sample unit that happens to share one.
    escribo("DUA00023", [], "SAMPLE data for the broker to review", ["codigo", "nombre", "codigodna"], DUA00023)
    escribo("TIPOS_DOCUMENTO", ["codigo"], "SAMPLE data for the broker to review", ["codigo", "nombre"],
            TIPOS_DOCUMENTO)
    escribo("VISTASCONOC", ["id"], "default columns of the bill list",
            ["id", "nombre", "campo", "posicion", "visible", "tipo", "decimales", "ancho"],
            [(i + 1, n, c, i + 1, 1, t, d, a) for i, (n, c, t, d, a) in enumerate(VISTASCONOC)])
    escribo("CONFIGURACION", [], "one row of empty settings",
            ["declarante", "lugar", "garante", "prefijo", "agrega_prefijo", "quitar_espacios", "cliente_msg_imp",
             "cliente_msg_exp", "lugar_guia", "sustituir_especiales", "car_especiales", "email", "userdna",
             "passdna", "tipo_envio_dna", "cantEnvios", "usar_firmador_externo", "Id_firmador_externo",
             "Addr_firmador_externo", "salvar_resp"],
            [("", "", "", "", 0, 0, 0, 0, 0, 0, "", "", "", "", 0, 0, 0, 0, "", 0)])
    escribo("VALIDACIONES", ["campo"], "default checks", ["campo", "validar"], VALIDACIONES)
    # No key: rows of a broker's existing table are never updated from these; only missing ones are added.
    escribo("TIPOS_MERCADERIAS", [], "SAMPLE data for the broker to review (see generar_datos.py)",
            ["codigo", "descripcion"], TIPOS_MERCADERIAS, completar=["codigo"])
    assert len({p for _, _, p in TRANSPORTISTAS}) == len(TRANSPORTISTAS)
    escribo("TRANSPORTISTAS", [], "SAMPLE carriers with their IATA flight prefixes (see generar_datos.py)",
            ["nombre", "ruc", "prefijo"], TRANSPORTISTAS, completar=["nombre", "prefijo"])


if __name__ == "__main__":
    main()
