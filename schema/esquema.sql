-- The courier database: every table the program expects to find made, with the indexes its lookups use.
-- Portable SQL for SQLite, PostgreSQL and MariaDB. `kalma base crear` applies it; on MariaDB each table
-- also gets the binary no-pad collation (texts compare exactly, trailing blanks included) and the
-- type `timestamp` is written `datetime`.
-- Dates that statements compare as text are kept as "yyyyMMdd" text. Keys reserved by inserting a row
-- that holds only the key leave every other column NULL, so no other column is NOT NULL.
-- Tables the program makes itself at start-up (PAISESR, DEX00001-4, TABLESUPDATE, config01) are left to
-- it; REF_LUGAR, DUA00023 and iclientes are made here with every column their catalogs read.

-- Manifests ------------------------------------------------------------------------------------------

CREATE TABLE MANIFIESTOS (
  id integer NOT NULL PRIMARY KEY,
  tipo_transporte integer,
  tipo_manif integer,
  numero_manif varchar(100),
  recinto varchar(10),
  fecha varchar(8),
  transportista varchar(100),
  partida varchar(100),
  destino varchar(100),
  observacion varchar(250),
  numerado integer,
  estado integer,
  operacion varchar(10),
  archivado integer
);
CREATE INDEX MANIFIESTOSX01 ON MANIFIESTOS (numero_manif, fecha);
CREATE INDEX MANIFIESTOSX02 ON MANIFIESTOS (fecha);

CREATE TABLE MANIFIESTOSDECLARADOS (
  numero varchar(100),
  partida varchar(100),
  destino varchar(100),
  tipo integer
);
CREATE UNIQUE INDEX MANIFIESTOSDECLARADOSPX ON MANIFIESTOSDECLARADOS (numero);

-- Rows are inserted without a column list: the column order is binding.
CREATE TABLE PENDIENTES (
  idtransaccion varchar(100),
  fecha varchar(8),
  hora varchar(8),
  manifiesto integer
);
CREATE UNIQUE INDEX PENDIENTESPX ON PENDIENTES (idtransaccion);

-- Bills and their detail lines -----------------------------------------------------------------------

CREATE TABLE CONOCIMIENTOS (
  id integer NOT NULL,
  manifiesto integer,
  numero varchar(100),
  nombrecons varchar(250),
  CodDocCons integer,
  NumeroCons varchar(100),
  DireccionConsig varchar(250),
  TelefonoCons varchar(100),
  MailConsig varchar(250),
  Numerado integer,
  estado integer,
  NumeroDNA integer,
  Pais integer,
  embarque varchar(100),
  descarga varchar(100),
  master varchar(100),
  operacion varchar(10),
  tipo_registro varchar(10),
  NombreRemitente varchar(250),
  DirRemitente varchar(250),
  TelRemitente varchar(100),
  opera integer,
  PesoBruto double precision,
  TipoBulto varchar(10),
  Bultos double precision,
  Descripcion varchar(250),
  sust_peli varchar(100),
  dnamaster integer,
  MonedaFOB integer,
  ValorFOB double precision,
  MonedaFlete integer,
  TipoEnvio integer,
  ValorFlete double precision,
  obsequio integer,
  noexpresa integer,
  pagoConfirmado integer,
  MailAgente varchar(250),
  TipoDocRemitente integer,
  DocumentoRemitente varchar(100),
  fechaNacimientoCons varchar(50),
  validoFecha integer,
  padre integer,
  cantEncomiendas integer
);
-- The bill record asks for this very index at start-up and finds it made.
CREATE UNIQUE INDEX CONOCIMIENTOSX01 ON CONOCIMIENTOS (id);
CREATE INDEX CONOCIMIENTOSX02 ON CONOCIMIENTOS (manifiesto, numero);
CREATE INDEX CONOCIMIENTOSX03 ON CONOCIMIENTOS (numero);
CREATE INDEX CONOCIMIENTOSX04 ON CONOCIMIENTOS (padre);
CREATE INDEX CONOCIMIENTOSX05 ON CONOCIMIENTOS (NumeroCons);
-- The goods and shipment-type reports reach the bills of one shipment type without reading their rows.
CREATE INDEX CONOCIMIENTOSX06 ON CONOCIMIENTOS (TipoEnvio, manifiesto, id);

-- Detail tables: several lines per bill, so their indexes never refuse a second line. Tables that are
-- filled by inserts without a column list keep their column order.
CREATE TABLE PARTIDAS_ARANC (
  idConoc integer,
  Orden integer,
  partida varchar(20),
  origen integer,
  operacion varchar(10),
  numerado integer,
  estado integer
);
CREATE INDEX PARTIDAS_ARANCX01 ON PARTIDAS_ARANC (idConoc, Orden);

-- The import writes a goods description as the reader cut it (200 characters).
CREATE TABLE CONOC_MERCADERIAS (
  idCono integer,
  orden integer,
  IdMercaderia varchar(20),
  descripcion varchar(200),
  tipo_registro varchar(10),
  estado integer,
  numerado integer,
  moneda integer,
  uc integer,
  valor double precision,
  cantidad integer
);
CREATE INDEX CONOC_MERCADERIASX01 ON CONOC_MERCADERIAS (idCono, orden);
CREATE INDEX CONOC_MERCADERIASX02 ON CONOC_MERCADERIAS (IdMercaderia);

CREATE TABLE CONOC_PAGOS (
  idCono integer,
  orden integer,
  formaPago varchar(100),
  emisor varchar(20),
  tarjeta varchar(20),
  tipo_registro varchar(10),
  estado integer,
  numerado integer
);
CREATE INDEX CONOC_PAGOSX01 ON CONOC_PAGOS (idCono, orden);

CREATE TABLE CONOC_ASOC (
  idcono integer,
  orden integer,
  tipo_doc integer,
  cantidad double precision,
  num_doc varchar(100),
  aduana integer,
  ano integer,
  serie integer,
  estado integer,
  numerado integer,
  operacion varchar(10)
);
CREATE INDEX CONOC_ASOCX01 ON CONOC_ASOC (idcono, orden);

CREATE TABLE CONOC_IMAGENES (
  idCono integer,
  secuencial integer,
  numero integer,
  tipo_registro varchar(10),
  estado integer,
  numerado integer
);
CREATE INDEX CONOC_IMAGENESX01 ON CONOC_IMAGENES (idCono, secuencial);

CREATE TABLE CONOC_VUCE (
  idCono integer,
  codigo varchar(20),
  numero varchar(100),
  linea integer,
  cantidad double precision,
  valor double precision,
  peso double precision,
  tipo_registro varchar(10),
  estado integer,
  numerado integer
);
CREATE INDEX CONOC_VUCEX01 ON CONOC_VUCE (idCono);

CREATE TABLE TIPOS_MERCADERIAS (
  codigo varchar(20),
  descripcion varchar(200)
);
CREATE UNIQUE INDEX TIPOS_MERCADERIASPX ON TIPOS_MERCADERIAS (codigo);

-- Columns of the bill list.
CREATE TABLE VISTASCONOC (
  id integer NOT NULL PRIMARY KEY,
  nombre varchar(100),
  campo varchar(100),
  posicion integer,
  visible integer,
  tipo varchar(3),
  decimales integer,
  ancho integer
);

-- Catalogs -------------------------------------------------------------------------------------------

-- All the columns the currency catalog reads and writes, cod_dna and CodExterno included.
CREATE TABLE MONEDAS (
  codigo integer,
  moneda varchar(240),
  signo varchar(3),
  cod_brou integer,
  mone_fact integer,
  cod_latu integer,
  codigo_dgi varchar(10),
  cod_dna varchar(10),
  CodExterno varchar(10)
);
CREATE UNIQUE INDEX MONEDASPX ON MONEDAS (codigo);

-- Exchange rates; `fecha` is compared with the engine's date literal.
CREATE TABLE D0000008 (
  fecha timestamp,
  moneda varchar(240),
  valor double precision
);
CREATE UNIQUE INDEX D0000008PX ON D0000008 (fecha, moneda);
CREATE INDEX D0000008X01 ON D0000008 (moneda, fecha);

CREATE TABLE PAISES (
  codigo integer,
  nombre varchar(100),
  codigo_latu integer,
  codigo_pais varchar(10),
  prefijo varchar(10),
  region integer,
  tipo integer
);
CREATE UNIQUE INDEX PAISESPX ON PAISES (codigo);
CREATE INDEX PAISESX01 ON PAISES (nombre);

CREATE TABLE pais_iso_cod (
  pais varchar(2),
  codpais integer
);
CREATE UNIQUE INDEX pais_iso_codPX ON pais_iso_cod (pais);

-- One row per shipment type and validity period. The weight range columns (minpeso, maxpeso) are left
-- to the shipment-type catalog, whose start-up adds them with their values.
CREATE TABLE TIPO_ENVIOS (
  codigo integer,
  texto varchar(100),
  tipo integer,
  minimo double precision,
  maximo double precision,
  desde varchar(8),
  hasta varchar(8),
  codigoDNA varchar(3),
  aplica_cliente integer
);
CREATE INDEX TIPO_ENVIOSX01 ON TIPO_ENVIOS (codigo);
CREATE INDEX TIPO_ENVIOSX02 ON TIPO_ENVIOS (codigoDNA);

-- Countries ("000" rows) and places: two-letter country, three-letter location.
CREATE TABLE LUGARES (
  pais varchar(2),
  lugar varchar(3),
  nombre varchar(100),
  CodPais integer,
  codigo integer
);
CREATE UNIQUE INDEX LUGARESPX ON LUGARES (pais, lugar);
CREATE INDEX LUGARESX01 ON LUGARES (lugar);
CREATE INDEX LUGARESX02 ON LUGARES (nombre);

-- References under which places arrive from outside; the name is copied from LUGARES, so it is as wide.
CREATE TABLE REF_LUGAR (
  codigo varchar(6),
  lugar varchar(6),
  nombre varchar(100)
);
CREATE INDEX REF_LUGARX01 ON REF_LUGAR (codigo);
CREATE INDEX REF_LUGARX02 ON REF_LUGAR (lugar);

CREATE TABLE TRANSPORTISTAS (
  nombre varchar(100),
  ruc varchar(20),
  prefijo varchar(10)
);
CREATE UNIQUE INDEX TRANSPORTISTASPX ON TRANSPORTISTAS (nombre);
CREATE INDEX TRANSPORTISTASX01 ON TRANSPORTISTAS (ruc);

CREATE TABLE OPER (
  codigo varchar(3),
  nombre varchar(50)
);
CREATE UNIQUE INDEX OPERPX ON OPER (codigo);

CREATE TABLE TIPOS_TARJETAS (
  codigo varchar(10),
  descripcion varchar(100)
);
CREATE UNIQUE INDEX TIPOS_TARJETASPX ON TIPOS_TARJETAS (codigo);

CREATE TABLE EMISORES_TARJETAS (
  codigo varchar(10),
  descripcion varchar(100)
);
CREATE UNIQUE INDEX EMISORES_TARJETASPX ON EMISORES_TARJETAS (codigo);

CREATE TABLE DOCDNA (
  codigo integer,
  nombre varchar(100)
);
CREATE UNIQUE INDEX DOCDNAPX ON DOCDNA (codigo);

CREATE TABLE PESO (
  Cod varchar(5),
  coef double precision
);
CREATE UNIQUE INDEX PESOPX ON PESO (Cod);

-- Commercial units, with the unit's code before the customs service.
CREATE TABLE DUA00023 (
  codigo integer,
  nombre varchar(200),
  codigodna varchar(10)
);
CREATE UNIQUE INDEX DUA00023PX ON DUA00023 (codigo);

-- Identity document types of clients and consignees, by code.
CREATE TABLE TIPOS_DOCUMENTO (
  codigo integer,
  nombre varchar(100)
);
CREATE UNIQUE INDEX TIPOS_DOCUMENTOPX ON TIPOS_DOCUMENTO (codigo);

-- The broker's clients; razonSocial, tipo and anulado are read by the list and combo fills.
CREATE TABLE iclientes (
  codigo integer,
  nombre varchar(240),
  direccion varchar(240),
  tipodocumento integer,
  tipodocumentoDGI integer,
  numerodocumento varchar(100),
  numerodocumentoefact varchar(100),
  pais integer,
  inactivo integer,
  telefono varchar(200),
  razonSocial varchar(240),
  tipo integer,
  anulado integer
);
CREATE UNIQUE INDEX iclientesPX ON iclientes (codigo);
CREATE INDEX iclientesX01 ON iclientes (nombre);
CREATE INDEX iclientesX02 ON iclientes (numerodocumento);

-- The courier's private clients.
CREATE TABLE CLIENTES (
  codigo integer NOT NULL PRIMARY KEY,
  nombre varchar(250),
  direccion varchar(250),
  numero varchar(100),
  tipodoc integer,
  telefono varchar(100),
  mail varchar(250),
  fechaNacimiento varchar(8),
  validoCedula integer
);
CREATE INDEX CLIENTESX01 ON CLIENTES (numero, tipodoc);
CREATE INDEX CLIENTESX02 ON CLIENTES (nombre);

-- Configuration ----------------------------------------------------------------------------------------

-- One row: the broker's settings.
CREATE TABLE CONFIGURACION (
  declarante varchar(100),
  lugar varchar(100),
  garante varchar(20),
  prefijo varchar(20),
  agrega_prefijo integer,
  quitar_espacios integer,
  cliente_msg_imp integer,
  cliente_msg_exp integer,
  lugar_guia integer,
  sustituir_especiales integer,
  car_especiales varchar(100),
  email varchar(240),
  userdna varchar(100),
  passdna varchar(100),
  tipo_envio_dna integer,
  cantEnvios integer,
  usar_firmador_externo integer,
  Id_firmador_externo integer,
  Addr_firmador_externo varchar(250),
  salvar_resp integer
);

CREATE TABLE VALIDACIONES (
  campo varchar(50),
  validar integer
);
