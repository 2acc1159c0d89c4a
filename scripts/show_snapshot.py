#!/usr/bin/env python3
"""Prints a snapshot file (tab-separated, UTF-8 on stdin) as a readable table."""
import sys

COLUMNS = ["NN", "Alias", "PhoneNum", "UserName", "TarifPlan", "Balance", "BalDelta", "BlockStatus",
           "Min", "SMS", "Internet", "LastQueryTime"]

lines = sys.stdin.read().splitlines()
header_at = next((i for i, l in enumerate(lines) if l.startswith("NN\t")), None)
for l in lines[:header_at or 0]:
    if l:
        print(l)
if header_at is None:
    sys.exit(0)
names = lines[header_at].rstrip("\t").split("\t")
rows = [dict(zip(names, l.rstrip("\n").split("\t"))) for l in lines[header_at + 1:] if l.strip()]
# The file gives an account that was never read the date zero; the table shows nothing there.
for r in rows:
    if r.get("LastQueryTime") == "30.12.1899":
        r["LastQueryTime"] = ""
table = [COLUMNS] + [[r.get(c, "") for c in COLUMNS] for r in rows]
widths = [max(len(row[i]) for row in table) for i in range(len(COLUMNS))]
for k, row in enumerate(table):
    print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
    if k == 0:
        print("  ".join("-" * w for w in widths))
