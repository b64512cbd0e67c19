"""errors= handlers: what each gives, and the spans and reasons handlers see."""

import codecs
import unittest

import big5hkscs2008  # noqa: F401

# "a", ÿ (no code), "b", a lone surrogate, Ê with no mark, 😀 (no code), 中.
TEXT = "a\u00ffb\udcffc\u00ca\U0001F600\u4e2d"
# "a", 81 40 (no character: the lead alone, "@" read again), "b", 80 (no lead
# byte), "c", 88 30 (lead byte and an ASCII byte: the lead alone), "d", a2 cut
# off.
DATA = b"a\x81\x40b\x80c\x88\x30d\xa2"


def record(exc):
    record.spans.append((type(exc).__name__, exc.start, exc.end, exc.reason))
    return ("<%d:%d>" % (exc.start, exc.end), exc.end)


class Handlers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        codecs.register_error("test-record", record)

    def setUp(self):
        record.spans = []

    def test_encode_handlers(self):
        cases = {
            "replace": b"a?b?c\x88f?\xa4\xa4",
            "ignore": b"abc\x88f\xa4\xa4",
            "backslashreplace": b"a\\xffb\\udcffc\x88f\\U0001f600\xa4\xa4",
            "xmlcharrefreplace": b"a&#255;b&#56575;c\x88f&#128512;\xa4\xa4",
            "namereplace": b"a\\N{LATIN SMALL LETTER Y WITH DIAERESIS}b\\udcffc\x88f"
                           b"\\N{GRINNING FACE}\xa4\xa4",
            "test-record": b"a<1:2>b<3:4>c\x88f<6:7>\xa4\xa4",
        }
        for errors, expected in cases.items():
            with self.subTest(errors=errors):
                self.assertEqual(TEXT.encode("big5hkscs2008", errors), expected)
        self.assertEqual(record.spans, [
            ("UnicodeEncodeError", 1, 2, "character maps to <undefined>"),
            ("UnicodeEncodeError", 3, 4, "surrogates not allowed"),
            ("UnicodeEncodeError", 6, 7, "character maps to <undefined>"),
        ])

    def test_decode_handlers(self):
        cases = {
            "replace": "a\ufffd@b\ufffdc\ufffd0d\ufffd",
            "ignore": "a@bc0d",
            "backslashreplace": "a\\x81@b\\x80c\\x880d\\xa2",
            "surrogateescape": "a\udc81@b\udc80c\udc880d\udca2",
            "test-record": "a<1:2>@b<4:5>c<6:7>0d<9:10>",
        }
        for errors, expected in cases.items():
            with self.subTest(errors=errors):
                self.assertEqual(DATA.decode("big5hkscs2008", errors), expected)
        self.assertEqual(record.spans, [
            ("UnicodeDecodeError", 1, 2, "illegal multibyte sequence"),
            ("UnicodeDecodeError", 4, 5, "illegal multibyte sequence"),
            ("UnicodeDecodeError", 6, 7, "illegal multibyte sequence"),
            ("UnicodeDecodeError", 9, 10, "incomplete multibyte sequence"),
        ])

    def test_strict_raises_at_the_first_failure(self):
        with self.assertRaises(UnicodeEncodeError) as cm:
            TEXT.encode("big5hkscs2008")
        e = cm.exception
        self.assertEqual((e.encoding, e.object, e.start, e.end), ("big5hkscs2008", TEXT, 1, 2))
        for data, span, reason in [(DATA, (1, 2), "illegal"), (b"ab\xa2", (2, 3), "incomplete"),
                                   (b"\xff", (0, 1), "illegal")]:
            with self.subTest(data=data), self.assertRaises(UnicodeDecodeError) as cm:
                data.decode("big5hkscs2008")
            e = cm.exception
            self.assertEqual((e.object, e.start, e.end), (data, *span))
            self.assertIn(reason, e.reason)
        with self.assertRaises(UnicodeDecodeError) as cm:  # a bytes object even from a bytearray
            bytearray(b"x\x80").decode("big5hkscs2008")
        self.assertEqual(cm.exception.object, b"x\x80")

    def test_a_character_cut_short_by_the_end_of_the_input(self):
        # The end of the input ends the text in decode(), the codec's one-shot
        # function and an incremental decoder's final call, wherever the cut
        # character arrives; 20000 bytes put it in a later call of the engine.
        for head in (b"ab", b"a" * 20000 + b"\x88\x62"):
            text = head.decode("big5hkscs2008")
            for cut in (b"\xa4", b"\x88", b"\xfe"):
                data, n = head + cut, len(head) + 1
                cases = {
                    "replace": text + "\ufffd",
                    "ignore": text,
                    "surrogateescape": text + chr(0xDC00 + cut[0]),
                }
                for errors, expected in cases.items():
                    with self.subTest(head=len(head), cut=cut, errors=errors):
                        self.assertEqual(data.decode("big5hkscs2008", errors), expected)
                        self.assertEqual(big5hkscs2008.decode(data, errors), (expected, n))
                        if errors != "surrogateescape":  # Python's own big5hkscs agrees
                            self.assertEqual(data.decode("big5hkscs", errors), expected)
                        new = codecs.getincrementaldecoder("big5hkscs2008")
                        self.assertEqual(new(errors).decode(data, final=True), expected)
                        dec = new(errors)
                        self.assertEqual(dec.decode(data) + dec.decode(b"", final=True), expected)
                        dec = new(errors)
                        self.assertEqual(dec.decode(head) + dec.decode(cut, final=True), expected)
                with self.subTest(head=len(head), cut=cut, errors="test-record"):
                    self.assertEqual(data.decode("big5hkscs2008", "test-record"),
                                     text + "<%d:%d>" % (n - 1, n))
                with self.subTest(head=len(head), cut=cut, errors="strict"):
                    for decode in (lambda: data.decode("big5hkscs2008"),
                                   lambda: codecs.getincrementaldecoder("big5hkscs2008")().decode(
                                       data, final=True)):
                        with self.assertRaises(UnicodeDecodeError) as cm:
                            decode()
                        self.assertEqual((cm.exception.start, cm.exception.end), (n - 1, n))
                        self.assertIn("incomplete", cm.exception.reason)

    def test_surrogateescape_round_trips_undecodable_bytes(self):
        data = DATA + b"\xff\x87\x7a\x88\x62\xfe"
        text = data.decode("big5hkscs2008", "surrogateescape")
        self.assertEqual(text.encode("big5hkscs2008", "surrogateescape"), data)
        with self.assertRaises(UnicodeEncodeError):  # only U+DC80..U+DCFF are bytes
            "\udc7f".encode("big5hkscs2008", "surrogateescape")

    def test_handler_positions_and_results(self):
        def skip_two(exc):
            return ("", exc.start + 2)

        def from_end(exc):
            return ("[", -1)

        def bad_position(exc):
            return ("", 100)

        def bad_result(exc):
            return "x"

        def unencodable(exc):
            return ("\u00ff", exc.end)

        codecs.register_error("test-skip-two", skip_two)
        codecs.register_error("test-from-end", from_end)
        codecs.register_error("test-bad-position", bad_position)
        codecs.register_error("test-bad-result", bad_result)
        codecs.register_error("test-unencodable", unencodable)
        self.assertEqual("a\u00ffxb".encode("big5hkscs2008", "test-skip-two"), b"ab")
        self.assertEqual("a\u00ffxb".encode("big5hkscs2008", "test-from-end"), b"a[b")
        self.assertEqual(b"a\x80xb".decode("big5hkscs2008", "test-skip-two"), "ab")
        self.assertEqual(b"a\x80xb".decode("big5hkscs2008", "test-from-end"), "a[b")
        with self.assertRaises(IndexError):
            "a\u00ff".encode("big5hkscs2008", "test-bad-position")
        with self.assertRaises(IndexError):
            b"a\x80".decode("big5hkscs2008", "test-bad-position")
        with self.assertRaises(TypeError):
            "a\u00ff".encode("big5hkscs2008", "test-bad-result")
        with self.assertRaises(TypeError):
            b"a\x80".decode("big5hkscs2008", "test-bad-result")
        with self.assertRaises(UnicodeEncodeError) as cm:  # the replacement has no code
            "a\u00ff".encode("big5hkscs2008", "test-unencodable")
        self.assertEqual((cm.exception.start, cm.exception.end), (1, 2))
        with self.assertRaises(LookupError):
            "a\u00ff".encode("big5hkscs2008", "no-such-handler")

    def test_handler_errors_propagate(self):
        def fails(exc):
            raise KeyError("from the handler")

        codecs.register_error("test-fails", fails)
        with self.assertRaises(KeyError):
            "\u00ff".encode("big5hkscs2008", "test-fails")
        with self.assertRaises(KeyError):
            b"\x80".decode("big5hkscs2008", "test-fails")

    def test_composition_letter_is_written_before_a_replacement(self):
        self.assertEqual("\u00ca\u00ff\u00ca\u0304".encode("big5hkscs2008", "test-record"),
                         b"\x88f<1:2>\x88b")
        self.assertEqual("\u00ca\udcff".encode("big5hkscs2008", "xmlcharrefreplace"),
                         b"\x88f&#56575;")


if __name__ == "__main__":
    unittest.main()
