#!/usr/bin/env python3
"""Writes general-1033.txt from the General (legacy) index code lists that
Jackcess publishes, so that the table can be derived again and checked.

    python3 derive.py BASE EXT > general-1033.txt

BASE and EXT are Jackcess's index_codes_genleg.txt (U+0000-U+00FF) and
index_codes_ext_genleg.txt (U+0100-U+FFFF without the surrogates), one line
per character, a class letter and comma-separated hex fields.
"""
import sys

SOURCE_COMMIT = "7a3433dc34cfb8d68b2530215b1027b4dec4bdde"


def hexbytes(field):
    # Their fields drop a leading zero digit; we always write whole bytes.
    return field.upper().rjust(len(field) + len(field) % 2, "0")


def entry(line):
    kind, fields = line[0], line[1:].split(",") if len(line) > 1 else []
    if kind == "X":
        return "-"
    if kind == "S":
        return hexbytes(fields[0])
    if kind == "I":
        return hexbytes(fields[0]) + "/" + hexbytes(fields[1])
    if kind == "U":
        return "!" + hexbytes(fields[0])
    if kind == "P":
        return "+" + hexbytes(fields[0])
    if kind == "Z":
        flag = "2" if fields[2] == "1" else "3"
        return hexbytes(fields[0]) + "/" + (hexbytes(fields[1]) if fields[1] else "") + ":" + flag
    raise SystemExit("unknown class in line: " + line)


def main():
    base = open(sys.argv[1], encoding="ascii").read().splitlines()
    ext = open(sys.argv[2], encoding="ascii").read().splitlines()
    codes = {}
    for c, line in zip(range(0x100), base):
        codes[c] = entry(line)
    points = [c for c in range(0x100, 0x10000) if not 0xD800 <= c <= 0xDFFF]
    if len(base) != 0x100 or len(ext) != len(points):
        raise SystemExit("unexpected line counts")
    for c, line in zip(points, ext):
        codes[c] = entry(line)

    out = sys.stdout
    out.write(HEADER.format(commit=SOURCE_COMMIT))
    for row in range(0, 0x10000, 16):
        if 0xD800 <= row <= 0xDFFF:
            continue
        cells = [codes[c] for c in range(row, row + 16)]
        if all(cell == "-" for cell in cells):
            continue
        out.write("%04X " % row + " ".join(cells) + "\n")


HEADER = """\
# Text index codes of the General sort order (sort order 1033) as Access 2000
# to 2003 (Jet 4) write them, for every character of the Basic Multilingual
# Plane but the surrogates, whose codes are computed.
#
# Derived from the public index code lists of Jackcess
# (github.com/jahlborn/jackcess, commit {commit}):
#   src/main/resources/com/healthmarketscience/jackcess/index_codes_genleg.txt
#   src/main/resources/com/healthmarketscience/jackcess/index_codes_ext_genleg.txt
# Jackcess is Copyright (c) Health Market Science, Inc. and James Ahlborn,
# licensed under the Apache License, Version 2.0
# (www.apache.org/licenses/LICENSE-2.0). The codes are rewritten here in a
# form of our own by sortorder/derive.py; GenerateSortTable turns this file
# into the engine's table at build time.
#
# Each line: a code point (hex) and the entries of the sixteen characters
# from it on. A line left out means sixteen ignored characters.
#   -          ignored: adds nothing to the key
#   HH..       first-pass bytes only
#   HH../EE..  first-pass bytes, and extra bytes (accents, ligatures) for
#              the second part of the key
#   !HH..      unprintable: not in the first pass; its code goes in the
#              key's unprintable part with the character's position
#   +HH        adds HH to the extra byte of the character before (combining
#              marks)
#   HH../EE..:F  kana: first-pass bytes, extra bytes (maybe none) and a
#              two-bit flag F (2 or 3) for the key's kana part
"""

if __name__ == "__main__":
    main()
