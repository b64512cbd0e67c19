#!/usr/bin/env python3
"""Writes the sample pair hello.ucs2be / hello.big5hkscs beside this script.

hello.ucs2be is the text below in UCS-2BE. hello.big5hkscs is its
Big5-HKSCS:2008 form, worked out here from the committed mapping
data/BIG5-HKSCS2008.txt and the four two-code-point characters, not by the
converter, so that the pair checks the converter. (glibc's
iconv -f UCS-2BE -t BIG5-HKSCS gives the same bytes for this text.)

    python3 samples/make_hello.py
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
MAPPING = HERE.parent / "data" / "BIG5-HKSCS2008.txt"

# ASCII, Traditional Chinese, HKSCS characters (嘅 嘢 咗 of written
# Cantonese), and the letters with macron and caron that Big5-HKSCS writes
# as one character each, beside the plain letters.
TEXT = (
    "Hello, Hong Kong!\n"
    "香港：你好，世界。\n"
    "粵語：佢嘅嘢咗未？\n"
    "Ê\u0304 Ê\u030c ê\u0304 ê\u030c / Ê ê\n"
)

# Base letter + combining mark -> the one Big5-HKSCS character.
COMPOSED = {
    (0x00CA, 0x0304): 0x8862,
    (0x00CA, 0x030C): 0x8864,
    (0x00EA, 0x0304): 0x88A3,
    (0x00EA, 0x030C): 0x88A5,
}


def load_mapping():
    rows = {}
    repeated = set()
    for line in MAPPING.read_text(encoding="ascii").splitlines():
        if not line.startswith("U+"):
            continue
        key, code = line.split()
        key, code = int(key[2:], 16), int(code, 16)
        if key in rows:
            repeated.add(key)
        rows.setdefault(key, code)
    return rows, repeated


def to_big5hkscs(text):
    rows, repeated = load_mapping()
    points = [ord(c) for c in text]
    out = bytearray()
    i = 0
    while i < len(points):
        pair = tuple(points[i:i + 2])
        if pair in COMPOSED:
            code, i = COMPOSED[pair], i + 2
        else:
            cp, i = points[i], i + 1
            if cp < 0x80:
                out.append(cp)
                continue
            if cp in repeated:
                raise SystemExit(f"U+{cp:04X} has several rows; keep it out of the sample")
            code = rows[cp]
        out += bytes([code >> 8, code & 0xFF])
    return bytes(out)


def main():
    (HERE / "hello.ucs2be").write_bytes(TEXT.encode("utf-16-be"))
    (HERE / "hello.big5hkscs").write_bytes(to_big5hkscs(TEXT))


if __name__ == "__main__":
    main()
