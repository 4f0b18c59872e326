#!/usr/bin/env python3
"""Writes default-dadodo.dat: the settings file of a program that has never been changed,
built by hand from the table of built-in corrections (not by the program's own writer).

The state it describes: version 0.3, four empty recent-file entries, the built-in correction
tables, map number "11110000", no mkgmap.jar, no main folder, no region chosen ("-" and -1),
the IMG folder "/opt/gridwell", the woodland text "Forest (0x50)", nine reserved 56s.

Run from anywhere:  python3 tests/grid/data/make-default-dadodo.py
"""
import os

# Region index -> (default tile, latitude text, longitude text), in the settings number form.
COMMON = (" .0002 ", "-.0014 ")
DEFTILE = {
    "HP": 50, "HT": 93, "HU": 45, "HW": 73, "HX": 51, "HY": 42, "HZ": 16, "NA": 91, "NB": 33,
    "NC": 43, "ND": 15, "NF": 85, "NG": 54, "NH": 55, "NJ": 53, "NK": 4, "NL": 84, "NM": 55,
    "NN": 55, "NO": 45, "NR": 64, "NS": 54, "NT": 45, "NU": 12, "NW": 96, "NX": 46, "NY": 55,
    "NZ": 24, "OV": 0, "SD": 55, "SE": 55, "SH": 55, "SJ": 55, "SK": 55, "SM": 82, "SN": 55,
    "SO": 55, "SP": 55, "SR": 89, "SS": 54, "ST": 55, "SU": 55, "SV": 81, "SW": 64, "SX": 55,
    "SY": 68, "SZ": 58, "TA": 0,
}
OWN = {
    "SH": (" .0003 ", "-.004 "),
    "SN": (" .00037 ", "-.00116 "),
    "SR": (" .0002 ", "-.0014 "),
    "SS": (" .00048 ", "-.00112 "),
    "ST": (" .00048 ", "-.0013 "),
    "SU": (" .00052 ", "-.00146 "),
    "SV": (" .0002 ", "-.0014 "),
    "SW": (" .0006 ", "-.001 "),
    "SX": (" .00056 ", "-.0012 "),
    "SY": (" .0006 ", "-.0014 "),
    "SZ": (" .0006 ", "-.0015 "),
    "TA": (" .0006 ", "-.0016 "),
}
CODES = ("HP HT HU HW HX HY HZ NA NB NC ND NF NG NH NJ NK NL NM NN NO NR NS NT NU NW NX NY NZ "
         "OV SD SE SH SJ SK SM SN SO SP SR SS ST SU SV SW SX SY SZ TA TF TG TL TM TQ TR TV").split()

lines = [" .3 ", "", "", "", ""]
for r in range(56):
    code = CODES[r - 1] if r >= 1 else None
    for t in range(101):
        lat, lon = " 0 ", " 0 "
        if code in DEFTILE and DEFTILE[code] == t:
            lat, lon = OWN.get(code, COMMON)
        lines += [lon, lat]
lines += ["11110000", "", "", "-", "-1 ", "/opt/gridwell", "Forest (0x50)"]
lines += [" 56 "] * 9
assert len(lines) == 11333

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "default-dadodo.dat")
with open(out, "wb") as f:
    f.write("".join(l + "\r\n" for l in lines).encode("ascii"))
