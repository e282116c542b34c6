#!/usr/bin/python3
"""Writes a courier manifest workbook with openpyxl (write-only mode), as a second, independently written
workbook for the reading benchmark: a heading row and N data rows of 36 columns, two rows a guide, texts as
openpyxl writes them (inline strings), numbers and a date column.
Usage: make_openpyxl_workbook.py out.xlsx [rows]"""
import datetime
import random
import sys

import openpyxl
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import NamedStyle

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
rnd = random.Random(7)

NAMES = ["ANA SUÁREZ", "JOHN DOE", "MARÍA O'NEILL", "LI WEI", "JOÃO SILVA", "PETER & SONS"]
GOODS = ["LIBROS", "ROPA", "REPUESTOS <USADOS>", "CELULAR", "JUGUETES", "COSMÉTICOS"]

wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Hoja1")
date_style = NamedStyle(name="fecha", number_format="DD/MM/YYYY")
wb.add_named_style(date_style)
ws.append([f"COL{c}" for c in range(1, 37)])
birth = datetime.datetime(1980, 1, 1)
for r in range(rows):
    guide = r // 2
    row = [None] * 36
    row[0] = f"G{9100000 + guide}"
    row[1] = f"{9100000 + guide}"
    row[2] = rnd.choice(NAMES)
    row[3] = f"+1 212 {rnd.randint(1000000, 9999999)}"
    row[5] = f"{rnd.randint(1, 999)} BROADWAY"
    row[6] = "NEW YORK NY"
    row[8] = "US"
    row[10] = "JFK"
    row[11] = rnd.choice(NAMES)
    row[12] = f"09{rnd.randint(1000000, 9999999)}"
    row[14] = f"AV. ITALIA {rnd.randint(1, 9000)}"
    row[20] = 2
    row[21] = f"{rnd.choice(GOODS)} {rnd.randint(1, 50)}"
    row[22] = round(rnd.uniform(1, 500), 2)
    row[23] = "USD"
    row[24] = round(rnd.uniform(0.1, 30), 3)
    row[26] = "C"
    row[27] = f"{rnd.randint(1000000, 5999999)}"
    cell = WriteOnlyCell(ws, value=birth + datetime.timedelta(days=rnd.randint(0, 9000)))
    cell.style = "fecha"
    row[28] = cell
    row[34] = r % 2 + 1
    ws.append(row)
wb.save(out)
print(f"{out}: {rows} rows, {(rows + 1) // 2} guides")
