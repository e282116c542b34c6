#!/usr/bin/python3
"""Writes manifiesto_muestra.xlsx: a courier manifest workbook of 48 airway bills in the courier's
36-column layout (heading row, one row per piece). Deterministic: the same file every run.

Usage: generar_muestra.py [SALIDA.xlsx]
"""
import datetime
import random
import sys

from openpyxl import Workbook

ENCABEZADOS = [
    "AWB", "HAWB", "Shipper Name", "Shipper Phone", "Shipper City", "Shipper Address 1", "Shipper Address 2",
    "Shipper Zip", "Origin Country", "Origin State", "Origin Port", "Consignee Name", "Consignee Phone",
    "Consignee Contact", "Consignee Address 1", "Consignee Address 2", "Consignee City", "Consignee State",
    "Consignee Zip", "Consignee Country", "Total Pieces", "Description", "Declared Value", "Currency",
    "Gross Weight", "Weight Unit", "ID Type", "ID Number", "Date of Birth", "Card Number", "Card Issuer",
    "Payment Type", "Flight", "Bag", "Line Id", "Service Type",
]

REMITENTES = [
    ("Amazon.com Services LLC", "+1 206 266 1000", "Seattle", "410 Terry Ave N", "", "US", "MIA"),
    ("Best Buy Co.", "+1 612 291 1000", "Richfield", "7601 Penn Ave S", "Suite  200", "US", "MIA"),
    ("Shenzhen Yuhua Electronics", "+86 755 8888 1234", "Shenzhen", "Nanshan District", "Bldg 5", "CN", "PVG"),
    ("El Corte Inglés S.A.", "+34 901 122 122", "Madrid", "Calle Hermosilla 112", "", "ES", "MAD"),
    ("Livraria Cultura", "+55 11 3170 4033", "São Paulo", "Av. Paulista 2073", "", "BR", "GRU"),
    ("Sephora France", "+33 1 53 93 22 50", "Paris", "70 Av. des Champs-Élysées", "", "FR", "CDG"),
    ("Mercado Libre SRL", "+54 11 4640 8000", "Buenos Aires", "Av. Caseros 3039", "", "AR", ""),
    ("B&H Photo Video", "+1 212 444 6615", "New York", "420 9th Ave", "", "US", "JFK"),
]

CONSIGNATARIOS = [
    ("José Rodríguez", "099 123 456", "Av. 18 de Julio 1234", "apto 5"),
    ("María O'Neil", "098 555 010", "Bvar. Artigas 1100", ""),
    ("Lucía Núñez", "094 321 987", "Rambla República de México", "5500"),
    ("Martín D'Alessandro", "2900 1234", "Colonia   1012", "piso 3"),
    ("Ana Pérez", "2707 0000", "Av. Italia 2020", ""),
    ("Sebastián Güelfi", "099 888 777", "Ellauri 350", "esq. Pereira"),
    ("Florencia Muñoz", "091 234 567", "Canelones 1495", ""),
    ("Juan Pablo Acuña", "092 765 432", "Luis A. de Herrera 1290", "local 14"),
    ("Valentina Ibáñez", "093 111 222", "Dr. Martín C. Martínez 1960", ""),
    ("Diego Fernández", "095 444 333", "Gral. Flores 2401", ""),
]

MERCADERIAS = [
    "Libros", "Auriculares inalámbricos", "Zapatillas deportivas", "Perfume 100 ml", "Repuestos de bicicleta",
    "Funda de celular", "Cámara fotográfica", "Ropa de algodón", "Juguete didáctico", "Documentos",
    "Reloj de pulsera", "Cargador USB-C", "Crema facial", "Disco duro externo 2 TB", "Mochila escolar",
]

TARJETAS = [("VISA", "4111111111111111"), ("MASTERCARD", "5500000000000004"), ("AMEX", "340000000000009"),
            ("OCA", "5894000000000000")]
MONEDAS = {"US": "USD", "CN": "USD", "ES": "EUR", "BR": "USD", "FR": "EUR", "AR": "USD"}


def main():
    salida = sys.argv[1] if len(sys.argv) > 1 else "manifiesto_muestra.xlsx"
    azar = random.Random(20240315)
    libro = Workbook()
    hoja = libro.active
    hoja.title = "Manifest"
    hoja.append(ENCABEZADOS)
    fila = 2
    for n in range(48):
        clave = str(4820011000 + n * 7)
        rem = REMITENTES[n % len(REMITENTES)]
        con = CONSIGNATARIOS[(n * 3) % len(CONSIGNATARIOS)]
        piezas = 1 + azar.randrange(4) if n % 5 else 1
        peso = round(0.2 + azar.random() * 9, 2) * piezas
        valor = round(5 + azar.random() * (180 if n % 4 else 600), 2)
        documento = n % 7 == 3
        # The courier's letter: documents, franchise up to 200 dollars, small parcels above, now and then a
        # commercial shipment; some bills come without one and are classified on reading.
        if documento:
            letra = "D"
        elif n % 6 == 1:
            letra = ""
        elif n % 9 == 5:
            letra = "B"
        else:
            letra = "F" if valor <= 200 else "I"
        tipo_doc = "" if n % 9 == 4 else ("O" if n % 8 == 5 else "C")
        cedula = f"{azar.randrange(1000000, 6000000)}{azar.randrange(10)}"
        nacimiento = None if n % 5 == 2 else datetime.date(1960 + n % 40, 1 + n % 12, 1 + n % 28)
        pago = None
        if not documento and n % 3 != 2:
            emisor, tarjeta = TARJETAS[n % len(TARJETAS)]
            pago = ("TC", emisor, tarjeta)
        elif n % 3 == 2:
            pago = ("PREPAGO", "", "")
        for p in range(piezas):
            celdas = [None] * 36
            # A few bills carry their number only in the first column.
            celdas[0] = clave
            celdas[1] = None if n % 11 == 10 else (f"  {clave} " if n == 13 else clave)
            celdas[2] = rem[0]
            celdas[3] = rem[1]
            celdas[4] = rem[2]
            celdas[5] = rem[3]
            celdas[6] = rem[4]
            celdas[7] = f"{azar.randrange(10000, 99999)}"
            celdas[8] = rem[5]
            celdas[10] = rem[6] or None
            # Some consignees come in the contact column only.
            if n % 10 == 7:
                celdas[13] = con[0]
            else:
                celdas[11] = con[0]
                celdas[13] = con[0].split()[0]
            celdas[12] = con[1]
            celdas[14] = con[2]
            celdas[15] = con[3] or None
            celdas[16] = "Montevideo"
            celdas[18] = "11200"
            celdas[19] = "UY"
            celdas[20] = piezas
            celdas[21] = "Documentos" if documento else MERCADERIAS[(n + p) % len(MERCADERIAS)]
            celdas[22] = 0 if documento else valor
            celdas[23] = MONEDAS[rem[5]]
            celdas[24] = round(peso, 2)
            celdas[25] = "KG"
            celdas[26] = tipo_doc or None
            celdas[27] = cedula if tipo_doc == "C" else (f"P{cedula}" if tipo_doc == "O" else None)
            celdas[28] = nacimiento if p == 0 else None
            celdas[32] = "UX 1234"
            celdas[33] = f"BAG{n // 10 + 1:03d}"
            if not documento:
                celdas[34] = p + 1
            if p == 0 and pago:
                celdas[29], celdas[30], celdas[31] = pago[2] or None, pago[1] or None, pago[0]
            celdas[35] = letra or None
            for c, v in enumerate(celdas, start=1):
                if v is None:
                    continue
                celda = hoja.cell(row=fila, column=c, value=v)
                if isinstance(v, datetime.date):
                    celda.number_format = "dd/mm/yyyy"
            fila += 1
    libro.save(salida)


if __name__ == "__main__":
    main()
