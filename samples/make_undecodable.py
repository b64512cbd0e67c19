#!/usr/bin/env python3
"""Writes the sample pair undecodable.big5hkscs / undecodable.utf8 beside this script.

undecodable.big5hkscs is Big5-HKSCS:2008 text with codes that do not decode:
codes of the user-defined area (leads 0x81-0x86), codes without a character
(leads 0x87-0xFE), and illegal bytes (0x80, 0xFF, a lead byte before a byte
that is no second byte). Where such a code's second byte is ASCII, the lead
byte alone is illegal and the ASCII byte is read again as itself. undecodable.utf8 is what decoding it to UTF-8 with
the illegal bytes written as IL--XX text gives, written out here piece by
piece, not by the converter. Encoding that text back with the IL-- text
turned into bytes again gives undecodable.big5hkscs exactly.

    python3 samples/make_undecodable.py
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# (Big5-HKSCS bytes, the decoded text)
PIECES = [
    (b"Hong Kong ", "Hong Kong "),
    (bytes.fromhex("ADBB B4E4"), "\u9999\u6e2f"),  # 香港
    (b" ", " "),
    (bytes.fromhex("9C71"), "\U00020021"),  # a plane-2 character
    (b" ", " "),
    (bytes.fromhex("8862"), "\u00ca\u0304"),  # one code, two code points
    (b"\nuser-defined area: ", "\nuser-defined area: "),
    (bytes.fromhex("8140"), "IL--81@"),  # the lead byte alone: the ASCII byte is itself
    (b" ", " "),
    (bytes.fromhex("86FE"), "IL--86IL--FE"),
    (b"\nunassigned: ", "\nunassigned: "),
    (bytes.fromhex("8766"), "IL--87f"),
    (b" ", " "),
    (bytes.fromhex("A3C0"), "IL--A3IL--C0"),
    (b" ", " "),
    (bytes.fromhex("FEDD"), "IL--FEIL--DD"),
    (b"\nillegal bytes: ", "\nillegal bytes: "),
    (bytes.fromhex("80"), "IL--80"),
    (b" ", " "),
    (bytes.fromhex("FF"), "IL--FF"),
    (b" ", " "),
    (bytes.fromhex("A480"), "IL--A4IL--80"),  # a lead byte with a byte that is no second byte
    (b" ", " "),
    (bytes.fromhex("A4"), "IL--A4"),  # a lead byte alone: the newline after it stays
    (b"\nend\n", "\nend\n"),
]


def main():
    (HERE / "undecodable.big5hkscs").write_bytes(b"".join(b for b, _ in PIECES))
    (HERE / "undecodable.utf8").write_bytes("".join(t for _, t in PIECES).encode("utf-8"))


if __name__ == "__main__":
    main()
