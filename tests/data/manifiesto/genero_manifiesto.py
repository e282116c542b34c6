#!/usr/bin/python3
# Writes manifiesto.xlsx, a small courier manifest in the courier's 36-column layout, with openpyxl; then
# LibreOffice (headless) turns it into manifiesto.xls, manifiesto.ods and manifiesto.csv beside it:
#   /usr/bin/python3 genero_manifiesto.py && soffice --headless --convert-to xls manifiesto.xlsx \
#     && soffice --headless --convert-to ods manifiesto.xlsx \
#     && soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' manifiesto.xlsx
# The reading tests expect exactly these rows; change both together.
import datetime
import openpyxl

HEAD = ["HAWB", "HAWB2", "SHIPPER", "SHIPPER PHONE", "SHIPPER CITY", "SHIPPER ADDR1", "SHIPPER ADDR2",
        "SHIPPER ZIP", "ORIGIN", "ORIGIN CITY", "ORIGIN PORT", "CONSIGNEE", "CONSIGNEE PHONE",
        "CONSIGNEE CONTACT", "CONSIGNEE ADDR1", "CONSIGNEE ADDR2", "DEST", "DEST CITY", "ZIP", "SERVICE",
        "PIECES", "DESCRIPTION", "VALUE", "CURRENCY", "WEIGHT", "UNIT", "DOC TYPE", "DOC NUMBER",
        "BIRTH DATE", "CARD", "ISSUER", "PAYMENT", "REF1", "REF2", "LINE", "TYPE"]


def fila(**cells):
    row = [None] * 36
    for k, v in cells.items():
        row[int(k[1:]) - 1] = v
    return row


comun = dict(c3="John Smith", c4="+1 305 555 0100", c6="100  Main St", c7=" Suite 5", c9="US", c11="MIA",
             c12="María Pérez", c13="099 123 456", c15="Av. 18 de Julio", c16="1234  apto 5", c21=5, c24="USD",
             c25=10, c27="C", c28="1234567-8", c23=120.5)
ROWS = [
    fila(c1="KQ1001", c2="1001", c22="BOOKS", c29=datetime.date(1980, 5, 17), c30="ABCDE", c31="VISA",
         c32="TC", c35=1, **comun),
    fila(c1="KQ1001", c2="1001", c22="CLOTHES", c35=2, **comun),
    fila(c1="KQ1001", c2="1001", c22="TOYS", c35=0, **dict(comun, c3="John A. Smith", c23=130)),
    fila(c1="2002", c3="Tienda Ñandú", c14="José Núñez", c9="CN", c21=1, c22="TÉ VERDE", c23=35, c24="USD",
         c25=2.25, c27="o", c32="EF", c35="abc", c36="F"),
    fila(c1=" 3003 ", c2=" 3003 ", c3="  Spaced Sender  ", c9="ZZ", c22="PARTS", c23=700, c24="XXX", c25=4,
         c36="Q"),
    fila(c1="4004", c2="4004", c3="Ana", c9="US", c11="JFK", c21=2, c22="SHOES", c23=700, c24="USD",
         c25=30, c27="O", c35=1),
    fila(c3="after the gap"),
    fila(c1="5005", c2="5005", c3="Never read", c21=1, c23=1, c25=1),
]

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Manifiesto"
ws.append(HEAD)
for r in ROWS:
    ws.append(r)
for row in ws.iter_rows(min_row=2, min_col=29, max_col=29):
    for c in row:
        if isinstance(c.value, datetime.date):
            c.number_format = "yyyy-mm-dd"
wb.create_sheet("Otra").append(["not", "this", "sheet"])
wb.save("manifiesto.xlsx")
