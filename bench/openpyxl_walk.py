#!/usr/bin/python3
"""Walks every cell of the first sheet with openpyxl in read-only mode (the comparison for the reading
benchmark). Usage: openpyxl_walk.py book.xlsx"""
import sys
import time

import openpyxl

start = time.monotonic()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
ws = wb.worksheets[0]
cells = 0
for row in ws.iter_rows(min_col=1, max_col=36, values_only=True):
    for value in row:
        if value is not None:
            cells += 1
print(f"openpyxl: {cells} non-empty cells in {time.monotonic() - start:.2f} s")
