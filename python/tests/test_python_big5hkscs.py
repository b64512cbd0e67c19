"""Agreement with Python's own big5hkscs (the 2004 edition) wherever the two
editions agree, and the list of where they differ."""

import codecs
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


def decoded(data, encoding, errors):
    """The text, or the span of the first failure."""
    try:
        return data.decode(encoding, errors)
    except UnicodeDecodeError as e:
        return (e.start, e.end)


def byte_by_byte(data, errors):
    dec = codecs.getincrementaldecoder("big5hkscs2008")(errors)
    return "".join(dec.decode(data[i:i + 1]) for i in range(len(data))) + dec.decode(b"", True)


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

    def test_a_lead_byte_before_an_ascii_byte_is_cut_as_python_cuts_it(self):
        # Where a lead byte makes no character with the ASCII byte after it,
        # the lead byte alone fails and the ASCII byte is read again, under
        # every handler, in one call and byte by byte.
        without_character = 0
        for lead in range(0x81, 0xFF):
            for ascii in range(0x80):
                if lead << 8 | ascii in NEW_CODES:
                    continue
                data = b"x" + bytes([lead, ascii]) + b"y"
                with self.subTest(data=data):
                    ours = decoded(data, "big5hkscs2008", "strict")
                    self.assertEqual(ours, decoded(data, "big5hkscs", "strict"))
                    if isinstance(ours, str):
                        continue
                    without_character += 0x40 <= ascii <= 0x7E
                    self.assertEqual(ours, (1, 2))
                    for errors in ["ignore", "replace", "surrogateescape", "backslashreplace"]:
                        self.assertEqual(decoded(data, "big5hkscs2008", errors),
                                         decoded(data, "big5hkscs", errors), errors)
                    self.assertEqual(byte_by_byte(data, "replace"),
                                     "x\ufffd" + chr(ascii) + "y")
        self.assertEqual(without_character, 429)
        self.assertEqual(b"x\x81\x41y".decode("big5hkscs2008", "ignore"), "xAy")

    def test_a_lead_byte_and_a_byte_of_80_to_ff_without_a_character_are_one_unit(self):
        # Python's big5hkscs fails at the lead byte alone and reads the second
        # byte again, as a first byte.
        for data, ours, theirs in [(b"x\x81\xa1y", "xy", "x\u300e"),
                                   (b"x\xa3\xc0y", "xy", "x\u52f5"),
                                   (b"x\xa4\x80y", "xy", "xy")]:
            with self.subTest(data=data):
                self.assertEqual(decoded(data, "big5hkscs2008", "strict"), (1, 3))
                self.assertEqual(decoded(data, "big5hkscs", "strict"), (1, 2))
                self.assertEqual(data.decode("big5hkscs2008", "ignore"), ours)
                self.assertEqual(data.decode("big5hkscs", "ignore"), theirs)

    def test_composed_sequences_agree(self):
        for seq in ["\u00ca\u0304", "\u00ca\u030c", "\u00ea\u0304", "\u00ea\u030c"]:
            self.assertEqual(seq.encode("big5hkscs2008"), seq.encode("big5hkscs"))
            self.assertEqual(seq.encode("big5hkscs2008").decode("big5hkscs2008"), seq)


if __name__ == "__main__":
    unittest.main()
