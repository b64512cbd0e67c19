"""Agreement with Python's own big5hkscs (the 2004 edition) wherever the two
editions agree, and the list of where they differ."""

import unittest

import big5hkscs2008  # noqa: F401

TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
# The codes HKSCS-2008 added.
NEW_CODES = [c for c in range(0x877A, 0x87E0) if (c & 0xFF) in TRAILS]

# Code point -> (big5hkscs2008, big5hkscs), None for no code: every encoding
# difference but the 68 new characters.
ENCODING_DIFFERENCES = {
    0x02CD: (None, b"\xa1\xc5"),  # 0xA1C5 is decode-only here
    0x2574: (None, b"\xa1\x5a"),  # 0xA15A is decode-only here
    0xFFE3: (None, b"\xa1\xc3"),  # 0xA1C3 is decode-only here
    0x255E: (b"\xa2\xa5", b"\xf9\xe9"),  # box drawing with two codes: the other one
    0x2561: (b"\xa2\xa7", b"\xf9\xeb"),
    0x256A: (b"\xa2\xa6", b"\xf9\xea"),
    0x256F: (b"\xa2\xa3", b"\xf9\xfd"),
    0x2570: (b"\xa2\xa2", b"\xf9\xfc"),
    0xF325: (b"\x88\x62", None),  # the private-use keys of the composed codes
    0xF327: (b"\x88\x64", None),
    0xF344: (b"\x88\xa3", None),
    0xF346: (b"\x88\xa5", None),
    0xFEFF: (b"", None),  # a byte-order mark produces nothing
    0xFFFD: (b"\xa1\x5a", None),
}


def outcome(fn):
    try:
        return fn()
    except UnicodeError:
        return None


class AgreesWithPythonsBig5hkscs(unittest.TestCase):
    def test_decoding_differs_only_in_the_codes_added_in_2008(self):
        differing = []
        for lead in range(0x81, 0xFF):
            for trail in TRAILS:
                code = bytes([lead, trail])
                ours = outcome(lambda: code.decode("big5hkscs2008"))
                theirs = outcome(lambda: code.decode("big5hkscs"))
                if ours != theirs:
                    differing.append(lead << 8 | trail)
                    self.assertIsNone(theirs, code.hex())
                    self.assertIsNotNone(ours, code.hex())
        self.assertEqual(differing, NEW_CODES)
        for b in range(0x80):
            self.assertEqual(bytes([b]).decode("big5hkscs2008"), bytes([b]).decode("big5hkscs"))

    def test_encoding_differs_in_the_new_characters_and_the_listed_ones(self):
        added = {}
        for cp in range(0x110000):
            if 0xD800 <= cp <= 0xDFFF:
                continue
            c = chr(cp)
            ours = outcome(lambda: c.encode("big5hkscs2008"))
            theirs = outcome(lambda: c.encode("big5hkscs"))
            if ours == theirs:
                continue
            if cp in ENCODING_DIFFERENCES:
                self.assertEqual((ours, theirs), ENCODING_DIFFERENCES[cp], "U+%04X" % cp)
            else:
                self.assertIsNone(theirs, "U+%04X" % cp)
                added[cp] = int.from_bytes(ours, "big")
        self.assertEqual(sorted(added.values()), NEW_CODES)
        self.assertEqual(sum(cp <= 0xFFFF for cp in added), 48)
        self.assertEqual(added[0x34E6], 0x87BE)

    def test_composed_sequences_agree(self):
        for seq in ["\u00ca\u0304", "\u00ca\u030c", "\u00ea\u0304", "\u00ea\u030c"]:
            self.assertEqual(seq.encode("big5hkscs2008"), seq.encode("big5hkscs"))
            self.assertEqual(seq.encode("big5hkscs2008").decode("big5hkscs2008"), seq)


if __name__ == "__main__":
    unittest.main()
