"""Every Big5 code and every Unicode scalar value, converted by the package and
by the C modules: the same bytes, the same characters, the same failures."""

import unittest

import big5hkscs2008  # noqa: F401

from c_modules import CVB_ILLEGAL_SUBST, CVB_NONID_STOP, Module

MARK_BYTES = b"\xff"  # never written by Big5-HKSCS: no lead or trail byte is FF
MARK_CHAR = "\uffff"  # never decoded from Big5-HKSCS


def mark(exc):
    """The error handler of both sides: one mark for the failing span."""
    if isinstance(exc, UnicodeEncodeError):
        return MARK_BYTES, exc.end
    return MARK_CHAR, exc.end


def every_big5_input():
    """Each single byte and each lead/trail pair, one per line."""
    items = [bytes([b]) for b in range(0x100) if b != 0x0A]
    trails = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
    items += [bytes([lead, trail]) for lead in range(0x81, 0xFF) for trail in trails]
    return items


class ModulesAgree(unittest.TestCase):
    def test_every_unicode_scalar_value_encodes_as_the_module_encodes_it(self):
        module = Module("UTF-32LE%BIG5-HKSCS2008")
        scalars = [c for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF and c != 0x0A]
        text = "\n".join(map(chr, scalars))
        data = text.encode("utf-32-le")

        def skip_unit(data, pos):
            return MARK_BYTES, pos + 4

        expected = module.convert(data, CVB_NONID_STOP, skip_unit)
        actual = text.encode("big5hkscs2008", "test-mark")
        if actual != expected:
            for c, a, e in zip(scalars, actual.split(b"\n"), expected.split(b"\n")):
                self.assertEqual(a, e, "U+%04X" % c)
        self.assertEqual(actual, expected)
        # Sanity: plenty of both outcomes.
        self.assertGreater(actual.count(MARK_BYTES), 1_000_000)
        self.assertGreater(len(scalars) - actual.count(MARK_BYTES), 18_000)

    def test_every_big5_code_decodes_as_the_module_decodes_it(self):
        module = Module("BIG5-HKSCS2008%UTF-32LE")
        items = every_big5_input()
        data = b"\n".join(items)

        def no_stop(data, pos):
            self.fail("the module stopped at byte %d" % pos)

        # The module cuts the illegal units itself and writes U+FFFD for each,
        # which no Big5 code decodes to: the mark, where the package marks.
        expected = module.convert(data, CVB_ILLEGAL_SUBST, no_stop).decode("utf-32-le")
        expected = expected.replace("\ufffd", MARK_CHAR)
        actual = data.decode("big5hkscs2008", "test-mark")
        if actual != expected:
            for item, a, e in zip(items, actual.split("\n"), expected.split("\n")):
                self.assertEqual(a, e, item.hex())
        self.assertEqual(actual, expected)
        self.assertEqual(expected.count("\n"), len(items) - 1)


def setUpModule():
    import codecs

    codecs.register_error("test-mark", mark)


if __name__ == "__main__":
    unittest.main()
