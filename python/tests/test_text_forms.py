"""Decoded text written straight into its str, in the narrowest form (ASCII,
Latin-1, UCS-2, UCS-4) wherever the character that needs a wider one comes;
encoded text written on the stack or into its bytes object, and moved when
handlers' replacements outgrow it; the codec functions' arguments."""

import codecs
import sys
import unittest

import big5hkscs2008  # noqa: F401
from big5hkscs2008 import _core

NAME = "big5hkscs2008"
# Bytes converted per engine call when decoding: the places where a wider
# form's first character is most likely to be mishandled are around it.
SLICE = 4096
# One character of each form, with its code: U+20021 lies beyond the BMP.
CHARS = {"ascii": ("a", b"a"), "latin-1": ("\u00e0", b"\x88j"),
         "ucs-2": ("\u4e2d", b"\xa4\xa4"), "ucs-4": ("\U00020021", b"\x9cq")}


def supplementary(exc):
    return ("\U0001F600", exc.end)


class DecodedForms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        codecs.register_error("test-supplementary", supplementary)

    def check(self, data, expected, errors="strict"):
        text = data.decode(NAME, errors)
        # A str of a wider form than its characters need compares unequal
        # and is larger.
        self.assertEqual(text, expected)
        self.assertEqual(sys.getsizeof(text), sys.getsizeof(expected[:0] + expected))

    def test_wider_character_at_every_place_around_a_slice_end(self):
        forms = list(CHARS)
        for lower in range(len(forms) - 1):
            for wider in range(lower + 1, len(forms)):
                run_char, run_code = CHARS[forms[lower]]
                char, code = CHARS[forms[wider]]
                for end in range(SLICE - 4, SLICE + 4):
                    # `end` bytes of the narrower form (an ASCII byte first
                    # when the codes are two bytes and `end` is odd).
                    pad = end % len(run_code)
                    head = b"b" * pad + run_code * (end // len(run_code))
                    text = "b" * pad + run_char * (end // len(run_code))
                    with self.subTest(run=forms[lower], char=forms[wider], end=end):
                        self.check(head + code + run_code * 3, text + char + run_char * 3)

    def test_text_that_outgrows_its_first_size(self):
        # Two-byte codes first, then ASCII: more characters than bytes / 2.
        for codes, ascii_bytes in [(SLICE, 3 * SLICE), (10, 1000), (3 * SLICE, SLICE + 1)]:
            with self.subTest(codes=codes, ascii_bytes=ascii_bytes):
                self.check(b"\xa4\xa4" * codes + b"z" * ascii_bytes,
                           "\u4e2d" * codes + "z" * ascii_bytes)

    def test_handlers_replacements_widen_the_text(self):
        cases = [
            (b"abc\x80", "surrogateescape", "abc\udc80"),
            (b"abc\x80" + b"d" * SLICE, "surrogateescape", "abc\udc80" + "d" * SLICE),
            (b"abc\x80", "replace", "abc\ufffd"),
            (b"abc\x80def", "backslashreplace", "abc\\x80def"),
            (b"a" * SLICE + b"\x80", "test-supplementary", "a" * SLICE + "\U0001F600"),
            (b"\x80" * 100, "backslashreplace", "\\x80" * 100),
            (b"\xa4\xa4\x80" * 2000, "backslashreplace", "\u4e2d\\x80" * 2000),
        ]
        for data, errors, expected in cases:
            with self.subTest(data=data[:8], errors=errors):
                self.check(data, expected, errors)

    def test_incremental_decoding_across_wider_characters(self):
        data = b"a" * 10 + b"\x88j" + b"\xa4\xa4" * 10 + b"\x9cq" + b"a"
        expected = "a" * 10 + "\u00e0" + "\u4e2d" * 10 + "\U00020021a"
        for size in range(1, 6):
            decoder = codecs.getincrementaldecoder(NAME)()
            with self.subTest(chunk=size):
                text = "".join(decoder.decode(data[i:i + size]) for i in range(0, len(data), size))
                self.assertEqual(text + decoder.decode(b"", final=True), expected)


class EncodedForms(unittest.TestCase):
    """Each kind of str is read by its own route (ASCII in place, Latin-1
    widened, BMP text in place or, with surrogates, widened a slice at a time,
    the rest in place): the same characters give the same bytes and errors."""

    def test_a_character_without_a_code_at_every_place_around_a_slice_end(self):
        runs = {"ascii": ("a", b"a"), "latin-1": ("\u00e0", b"\x88j"),
                "ucs-2": ("\u4e2d", b"\xa4\xa4"), "ucs-2 with a surrogate": ("\u4e2d", b"\xa4\xa4"),
                "ucs-4": ("\U00020021", b"\x9cq")}
        for form, (char, code) in runs.items():
            first = "\udcff" if "surrogate" in form else ""
            for at in range(SLICE - 3, SLICE + 3):
                text = first + char * at + "\u00ff" + char * 3
                with self.subTest(form=form, at=at):
                    with self.assertRaises(UnicodeEncodeError) as caught:
                        text.encode(NAME, "surrogateescape")
                    self.assertEqual(caught.exception.start, len(first) + at)
                    self.assertEqual(text.encode(NAME, "replace"),
                                     b"?" * len(first) + code * at + b"?" + code * 3)

    def test_surrogates_stay_apart(self):
        # Two lone surrogates of a str that UTF-16 would read as U+20021.
        for text in ["\ud840\udc21", "\u4e2d" * 40 + "\ud840\udc21" + "\u4e2d"]:
            with self.subTest(length=len(text)):
                self.assertEqual(text.encode(NAME, "backslashreplace"),
                                 text.encode("ascii", "backslashreplace").replace(
                                     b"\\u4e2d", b"\xa4\xa4"))

    def test_composition_across_a_slice_end(self):
        # Ê and its macron on either side of the end of a widened slice.
        for at in range(SLICE - 3, SLICE + 1):
            text = "\udc80" + "\u4e2d" * at + "\u00ca\u0304a"
            with self.subTest(at=at):
                self.assertEqual(text.encode(NAME, "surrogateescape"),
                                 b"\x80" + b"\xa4\xa4" * at + b"\x88ba")

    def test_ascii_with_nul(self):
        self.assertEqual("a\x00b\x7f".encode(NAME), b"a\x00b\x7f")


class EncodedOutput(unittest.TestCase):
    def test_replacements_that_outgrow_the_output(self):
        # From the stack or from the bytes object to the heap.
        for count in [1, 30, 100, 1000, 5000]:
            for text in ["\U0001F600" * count, "\u4e2d" * count + "\U0001F600" * count]:
                with self.subTest(count=count, first=hex(ord(text[0]))):
                    expected = text.replace("\u4e2d", "?").replace("\U0001F600", "&#128512;")
                    got = text.encode(NAME, "xmlcharrefreplace")
                    self.assertEqual(got, expected.encode("ascii").replace(b"?", b"\xa4\xa4"))

    def test_short_strings_with_each_handler(self):
        # Ten characters, one of them without a code.
        text = "\u4e2d\u6587abc\u00ff\u00ca\u0304de"
        cases = {"strict": None, "ignore": b"\xa4\xa4\xa4\xe5abc\x88bde",
                 "replace": b"\xa4\xa4\xa4\xe5abc?\x88bde",
                 "xmlcharrefreplace": b"\xa4\xa4\xa4\xe5abc&#255;\x88bde",
                 "backslashreplace": b"\xa4\xa4\xa4\xe5abc\\xff\x88bde"}
        for errors, expected in cases.items():
            with self.subTest(errors=errors):
                if expected is None:
                    with self.assertRaises(UnicodeEncodeError) as caught:
                        text.encode(NAME, errors)
                    self.assertEqual((caught.exception.start, caught.exception.end), (5, 6))
                else:
                    self.assertEqual(text.encode(NAME, errors), expected)

    def test_short_bytes_with_each_handler(self):
        # Ten bytes, 80 among them no character.
        data = b"\xa4\xa4\xa4\xe5ab\x80\x88bd"
        cases = {"strict": None, "ignore": "\u4e2d\u6587ab\u00ca\u0304d",
                 "replace": "\u4e2d\u6587ab\ufffd\u00ca\u0304d",
                 "surrogateescape": "\u4e2d\u6587ab\udc80\u00ca\u0304d",
                 "backslashreplace": "\u4e2d\u6587ab\\x80\u00ca\u0304d"}
        for errors, expected in cases.items():
            with self.subTest(errors=errors):
                if expected is None:
                    with self.assertRaises(UnicodeDecodeError) as caught:
                        data.decode(NAME, errors)
                    self.assertEqual((caught.exception.start, caught.exception.end), (6, 7))
                else:
                    self.assertEqual(data.decode(NAME, errors), expected)


class Arguments(unittest.TestCase):
    def test_keywords_and_defaults(self):
        self.assertEqual(_core.encode("a\u4e2d"), (b"a\xa4\xa4", 2))
        self.assertEqual(_core.encode(input="\u00ff", errors="replace"), (b"?", 1))
        self.assertEqual(_core.encode("a", None), (b"a", 1))
        self.assertEqual(_core.decode(b"a\xa4", "strict", False), ("a", 1))
        self.assertEqual(_core.decode(memoryview(b"a\xa4"), final=0), ("a", 1))
        self.assertEqual(_core.decode(bytearray(b"a\xa4"), errors="replace"), ("a\ufffd", 2))
        self.assertEqual(_core.decode(b"", errors=None, final=True), ("", 0))

    def test_wrong_arguments(self):
        cases = [
            (_core.encode, (), {}),
            (_core.encode, (b"a",), {}),
            (_core.encode, ("a", "strict", True), {}),
            (_core.encode, ("a",), {"final": True}),
            (_core.encode, ("a",), {"input": "b"}),
            (_core.encode, ("a",), {"errors": 1}),
            (_core.decode, ("a",), {}),
            (_core.decode, (b"a", "strict", True, 1), {}),
            (_core.decode, (b"a",), {"bogus": 1}),
            (_core.decode, (), {"errors": "strict"}),
        ]
        for function, args, kwargs in cases:
            with self.subTest(function=function.__name__, args=args, kwargs=kwargs):
                with self.assertRaises(TypeError):
                    function(*args, **kwargs)


if __name__ == "__main__":
    unittest.main()
