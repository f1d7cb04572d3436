#!/usr/bin/env python3
"""Builds samples/world.sqlite from samples/world-pop.tsv and samples/world-gdp.tsv.

One table, countries (name TEXT PRIMARY KEY, pop INTEGER, gdp INTEGER): the names of the
two files (Windows-1252, as the map's feature names) stored as SQLite's UTF-8 text, the
population and the GDP (millions of US dollars) as integers. Run from anywhere:

    python3 scripts/make-world-sqlite.py [OUT.sqlite]
"""
import os
import sqlite3
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "samples", "world.sqlite")


def read_tsv(name):
    rows = {}
    with open(os.path.join(root, "samples", name), encoding="cp1252", newline="") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line:
                continue
            feature, value = line.split("\t")
            rows[feature] = int(value)
    return rows


pop = read_tsv("world-pop.tsv")
gdp = read_tsv("world-gdp.tsv")
if os.path.exists(out):
    os.remove(out)
db = sqlite3.connect(out)
db.execute("CREATE TABLE countries (name TEXT PRIMARY KEY, pop INTEGER, gdp INTEGER)")
db.executemany(
    "INSERT INTO countries (name, pop, gdp) VALUES (?, ?, ?)",
    [(name, pop[name], gdp.get(name)) for name in pop],
)
db.commit()
db.execute("VACUUM")
db.close()
print(f"make-world-sqlite: {len(pop)} countries in {out}")
