#!/usr/bin/python3
"""Writes a courier-like manifest workbook for the reading benchmark: a heading row and N data rows of 36
columns (about 2.5 rows per guide), with texts in shared strings, numbers, and a date column, as a
spreadsheet program writes them. Usage: make_courier_workbook.py out.xlsx [rows]"""
import random
import sys
import zipfile
from xml.sax.saxutils import escape

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
rnd = random.Random(20240315)

FIRST = ["JUAN", "MARIA", "JOSÉ", "ANA", "LUIS", "CARMEN", "PEDRO", "LUCÍA", "JORGE", "SOFÍA", "JOHN", "MARY"]
LAST = ["GONZÁLEZ", "RODRÍGUEZ", "PÉREZ", "FERNÁNDEZ", "LÓPEZ", "MARTÍNEZ", "SMITH", "JOHNSON", "SILVA", "PEREIRA"]
STREETS = ["AV. 18 DE JULIO", "BV. ARTIGAS", "RAMBLA REP. DEL PERÚ", "MAIN ST", "OCEAN DR", "AV. ITALIA"]
GOODS = ["BOOKS", "CLOTHING", "ELECTRONIC PARTS", "TOYS & GAMES", "COSMETICS", "SHOES", "WATCH", "PHONE CASE",
         "VITAMINS", "AUTO PARTS <USED>", "DOCUMENTS", "PRINTED MATTER"]
COUNTRIES = [("US", "MIA"), ("US", "JFK"), ("CN", "PVG"), ("ES", "MAD"), ("AR", ""), ("BR", "GRU")]

strings, index = [], {}
def sst(text):
    if text not in index:
        index[text] = len(strings)
        strings.append(text)
    return index[text]

def col_name(c):
    name = ""
    while c:
        c, r = divmod(c - 1, 26)
        name = chr(65 + r) + name
    return name
COLS = [col_name(c) for c in range(1, 37)]

def guide_values(n):
    name = f"{rnd.choice(FIRST)} {rnd.choice(LAST)}"
    consignee = f"{rnd.choice(FIRST)} {rnd.choice(LAST)} {rnd.choice(LAST)}"
    country, place = rnd.choice(COUNTRIES)
    return {
        1: ("s", f"KQZ{4400000 + n}"), 2: ("n", 4400000 + n), 3: ("s", name),
        4: ("s", f"+1 305 {rnd.randint(1000000, 9999999)}"), 6: ("s", f"{rnd.randint(1, 9999)} {rnd.choice(STREETS)}"),
        7: ("s", f"MIAMI FL {rnd.randint(33000, 33999)}"), 9: ("s", country), 11: ("s", place) if place else None,
        12: ("s", consignee), 13: ("s", f"09{rnd.randint(1000000, 9999999)}"),
        15: ("s", f"{rnd.choice(STREETS)} {rnd.randint(1, 5000)}"), 16: ("s", f"APTO {rnd.randint(1, 999)}"),
        21: ("n", rnd.randint(1, 4)), 23: ("n", round(rnd.uniform(5, 400), 2)), 24: ("s", "USD"),
        25: ("n", round(rnd.uniform(0.1, 25), 3)), 27: ("s", rnd.choice(["C", "O", "C", "P"])),
        28: ("s", f"{rnd.randint(1000000, 6999999)}-{rnd.randint(0, 9)}"),
        29: ("d", rnd.randint(18000, 38000)), 32: ("s", rnd.choice(["TC", "EF", ""])) , 36: ("s", rnd.choice(["", "", "B", "C"])),
    }

parts = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
         'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><dimension ref="A1:AJ%d"/><sheetData>' % (rows + 1)]
heading = "".join(f'<c r="{COLS[c - 1]}1" t="s"><v>{sst("COLUMNA " + str(c))}</v></c>' for c in range(1, 37))
parts.append(f'<row r="1" spans="1:36">{heading}</row>')
guide, left, line = 0, 0, 0
for r in range(2, rows + 2):
    if left == 0:
        guide += 1
        left = rnd.choice([1, 2, 2, 3, 3, 4])
        base = guide_values(guide)
        line = 0
    left -= 1
    line += 1
    values = dict(base)
    values[22] = ("s", f"{rnd.choice(GOODS)} {rnd.randint(1, 99)}")
    values[35] = ("n", line)
    if values.get(32, ("s", ""))[1]:
        values[30] = ("s", rnd.choice(["VISA", "MAST", "AMEX"]))
        values[31] = ("s", rnd.choice(["BROU", "SANT", "ITAU"]))
    cells = []
    for c in range(1, 37):
        v = values.get(c)
        if v is None or v[1] == "":
            continue
        ref = f"{COLS[c - 1]}{r}"
        kind, value = v
        if kind == "s":
            cells.append(f'<c r="{ref}" t="s"><v>{sst(value)}</v></c>')
        elif kind == "d":
            cells.append(f'<c r="{ref}" s="1"><v>{value}</v></c>')
        else:
            cells.append(f'<c r="{ref}"><v>{value}</v></c>')
    parts.append(f'<row r="{r}" spans="1:36">{"".join(cells)}</row>')
parts.append("</sheetData></worksheet>")

sst_xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
           f'count="{len(strings)}" uniqueCount="{len(strings)}">' + "".join(f"<si><t>{escape(s)}</t></si>" for s in strings) + "</sst>")
NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
files = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>',
    "_rels/.rels": f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{NS}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="{NS}">'
        '<sheets><sheet name="Manifiesto" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{NS}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{NS}/sharedStrings" Target="sharedStrings.xml"/>'
        f'<Relationship Id="rId3" Type="{NS}/styles" Target="styles.xml"/></Relationships>',
    "xl/styles.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        '<numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>',
    "xl/worksheets/sheet1.xml": "".join(parts),
    "xl/sharedStrings.xml": sst_xml,
}
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in files.items():
        z.writestr(name, text.encode("utf-8"))
print(f"{out}: {rows} rows, {guide} guides, {len(strings)} shared strings, sheet XML {len(files['xl/worksheets/sheet1.xml']) / 1e6:.1f} MB")
