"""Registration, incremental use at every split point, iterencode/iterdecode,
stream readers and writers, and open()."""

import codecs
import io
import os
import tempfile
import unittest

import big5hkscs2008
from test_python_big5hkscs import outcome

# Composition letters (with and without their mark, one at the very end),
# plane 2, ASCII, hanzi and a character added in 2008.
MIXED_TEXT = "A\u00ca\u0304\u00ca\u4e2d\u00ea\u030c\U00020021\u00ea\u34e6b\u00ca"
MIXED_BYTES = MIXED_TEXT.encode("big5hkscs2008")
# The same with illegal bytes: a lone 80, a lead before an ASCII byte, a code
# without a character, a lead byte cut off at the end.
BAD_BYTES = MIXED_BYTES[:5] + b"\x80" + MIXED_BYTES[5:9] + b"\x88\x30\x81\x40" + \
    MIXED_BYTES[9:] + b"\xa4"


# The names the codec goes by, each in the separators people write it with.
SPELLINGS = ["BIG5-HKSCS2008", "BIG5HKSCS2008", "BIG5-HKSCS:2008", "big5-hkscs-2008",
             "big5_hkscs_2008", "big5hkscs_2008", "big5 hkscs 2008", "Big5.HKSCS-2008"]
CASINGS = [str.lower, str.upper, str.title, str.swapcase,
           lambda s: s.replace("big5", "Big5").replace("BIG5", "Big5")]


class OneByteAtATime(io.RawIOBase):
    """A stream that gives one byte a read, as a pipe may."""

    def __init__(self, data):
        self._data = io.BytesIO(data)

    def readable(self):
        return True

    def readinto(self, buffer):
        chunk = self._data.read(min(1, len(buffer)))
        buffer[:len(chunk)] = chunk
        return len(chunk)


class Registration(unittest.TestCase):
    def test_names(self):
        for spelling in SPELLINGS:
            for casing in CASINGS:
                name = casing(spelling)
                with self.subTest(name=name):
                    info = codecs.lookup(name)
                    self.assertEqual(info.name, "big5hkscs2008")
                    self.assertIs(info.incrementalencoder, big5hkscs2008.IncrementalEncoder)
                    self.assertEqual("\u34e6".encode(name), b"\x87\xbe")
                    # What codecs.lookup hands search functions: lowercased, and
                    # from 3.9 on with separators made underscores; older
                    # versions and other callers may hand it only lowercased.
                    for handed in [name.lower(), name.lower().replace("-", "_").replace(" ", "_")]:
                        self.assertIs(big5hkscs2008._search(handed).streamreader,
                                      big5hkscs2008.StreamReader, handed)

    def test_names_of_other_codecs(self):
        for name in ["big5hkscs", "BIG5-HKSCS", "big5_hkscs", "hkscs", "big5"]:
            with self.subTest(name=name):
                self.assertIsNone(big5hkscs2008._search(name.lower()))
                self.assertNotEqual(codecs.lookup(name).name, "big5hkscs2008")
        for name in ["big5hkscs2009", "big5hkscs20080", "big5hkscs208", "big5-hkscs-2004",
                     "hkscs2008", "big52008"]:
            with self.subTest(name=name), self.assertRaises(LookupError):
                codecs.lookup(name)

    def test_one_shot(self):
        self.assertEqual(MIXED_BYTES, b"A\x88b\x88f\xa4\xa4\x88\xa5\x9c\x71\x88\xa7\x87\xbeb\x88f")
        self.assertEqual(MIXED_BYTES.decode("big5hkscs2008"), MIXED_TEXT)
        self.assertEqual(codecs.encode(MIXED_TEXT, "big5hkscs2008"), MIXED_BYTES)
        self.assertEqual(codecs.decode(memoryview(MIXED_BYTES), "big5hkscs2008"), MIXED_TEXT)
        self.assertEqual(big5hkscs2008.encode(MIXED_TEXT), (MIXED_BYTES, len(MIXED_TEXT)))
        self.assertEqual(big5hkscs2008.decode(bytearray(MIXED_BYTES)),
                         (MIXED_TEXT, len(MIXED_BYTES)))
        self.assertEqual("".encode("big5hkscs2008"), b"")
        self.assertEqual(b"".decode("big5hkscs2008"), "")
        # Latin-1, BMP and wider str take different routes: the same results.
        for text in ["caf\u00e9\u00ca", "\u4e2d\u00ca\u0304", "\U00020021\u00ca\u0304\u00e9"]:
            self.assertEqual(text.encode("big5hkscs2008").decode("big5hkscs2008"), text)


    def test_long_text(self):
        # Long enough for the conversion to go in several slices: characters,
        # compositions and errors at and across every slice boundary nearby.
        for shift in range(4):
            text = "x" * shift + ("\u4e2d\u00ca\u0304a\u00ff" * 9000) + "\U00020021"
            data = text.encode("big5hkscs2008", "replace")
            self.assertEqual(data, b"x" * shift + b"\xa4\xa4\x88ba?" * 9000 + b"\x9c\x71")
            self.assertEqual(data.decode("big5hkscs2008"), text.replace("\u00ff", "?"))
            spans = []

            def record(exc):
                spans.append(exc.start)
                return ("", exc.end)

            codecs.register_error("test-long", record)
            text.encode("big5hkscs2008", "test-long")
            self.assertEqual(spans, [shift + 5 * i + 4 for i in range(9000)])
            spans.clear()
            bad = data.replace(b"?", b"\x80")
            self.assertEqual(bad.decode("big5hkscs2008", "test-long"),
                             text.replace("\u00ff", ""))
            self.assertEqual(spans, [shift + 6 * i + 5 for i in range(9000)])

    def test_narrow_text_at_slice_ends(self):
        # Latin-1 and BMP text is widened a slice at a time for the encoder: a
        # letter that waits, lone surrogates and characters without a code at
        # and next to a slice's end come out as anywhere else, with the same
        # spans. (text after the run, errors, bytes after the run's, spans)
        cases = [
            ("\u00ca", "strict", b"\x88f", []),
            ("\u00caa", "strict", b"\x88fa", []),
            ("\u00ea\u00ff", "record", b"\x88\xa7", [1]),
            ("\u00ea\u030c", "strict", b"\x88\xa5", []),
            ("\u00ca\ufeff\u0304", "replace", b"\x88f?", []),
            ("\udc80\u4e2d", "surrogateescape", b"\x80\xa4\xa4", []),
            ("\ud800\udc00", "record", b"", [0, 1]),
            ("\u00ca\udfff\u0304", "record", b"\x88f", [1, 2]),
        ]
        spans = []

        def record(exc):
            spans.append((exc.start, exc.end, exc.object[exc.start:exc.end]))
            return ("", exc.end)

        codecs.register_error("test-slice-ends", record)
        for run, run_code in (("a", b"a"), ("\u4e2d", b"\xa4\xa4")):
            for before in range(8188, 8197):
                for tail, errors, expected, at in cases:
                    text = run * before + tail
                    with self.subTest(run=ascii(run), before=before, tail=ascii(tail)):
                        spans.clear()
                        errors = "test-slice-ends" if errors == "record" else errors
                        self.assertEqual(text.encode("big5hkscs2008", errors),
                                         run_code * before + expected)
                        self.assertEqual(spans, [(before + i, before + i + 1, text[before + i])
                                                 for i in at])


class Incremental(unittest.TestCase):
    def test_encoder_at_every_split_point(self):
        for i in range(len(MIXED_TEXT) + 1):
            for j in range(i, len(MIXED_TEXT) + 1):
                enc = codecs.getincrementalencoder("big5hkscs2008")()
                out = enc.encode(MIXED_TEXT[:i]) + enc.encode(MIXED_TEXT[i:j])
                out += enc.encode(MIXED_TEXT[j:], final=True)
                self.assertEqual(out, MIXED_BYTES, (i, j))

    def test_byte_order_mark_after_a_letter_ends_the_composition_wherever_cut(self):
        # The letter is written alone and what follows is read on its own, in
        # one go and at every split point, for narrow and wide text, with the
        # engine's replacement and with a handler of Python's own.
        letters = {"\u00ca": b"\x88f", "\u00ea": b"\x88\xa7"}
        for errors in ("replace", "xmlcharrefreplace"):
            marks = {m: b"?" if errors == "replace" else b"&#%d;" % ord(m)
                     for m in ("\u0304", "\u030c")}
            for letter, code in letters.items():
                for after, after_code in {**marks, **letters}.items():
                    for wide in ("", "\U00020021"):
                        text = letter + "\ufeff" + after + wide
                        expected = code + after_code + (b"\x9c\x71" if wide else b"")
                        with self.subTest(errors=errors, text=ascii(text)):
                            self.assertEqual(text.encode("big5hkscs2008", errors), expected)
                            for i in range(len(text) + 1):
                                for j in range(i, len(text) + 1):
                                    enc = codecs.getincrementalencoder("big5hkscs2008")(errors)
                                    out = enc.encode(text[:i]) + enc.encode(text[i:j])
                                    out += enc.encode(text[j:], final=True)
                                    self.assertEqual(out, expected, (i, j))
        # The one-shot encoder converts long text in slices.
        for before in (8191, 8190):  # the letter or U+FEFF ends a slice
            text = "A" * before + "\u00ca\ufeff\u0304"
            self.assertEqual(text.encode("big5hkscs2008", "replace"), b"A" * before + b"\x88f?")

    def test_decoder_at_every_split_point(self):
        for data, errors in [(MIXED_BYTES, "strict"), (BAD_BYTES, "replace"),
                             (BAD_BYTES, "backslashreplace")]:
            expected = data.decode("big5hkscs2008", errors)
            for i in range(len(data) + 1):
                for j in range(i, len(data) + 1):
                    dec = codecs.getincrementaldecoder("big5hkscs2008")(errors)
                    out = dec.decode(data[:i]) + dec.decode(data[i:j])
                    out += dec.decode(data[j:], final=True)
                    self.assertEqual(out, expected, (errors, i, j))

    def test_state(self):
        enc = big5hkscs2008.IncrementalEncoder()
        self.assertEqual(enc.encode("x\u00ca"), b"x")
        state = enc.getstate()
        self.assertNotEqual(state, 0)
        other = big5hkscs2008.IncrementalEncoder()
        other.setstate(state)
        self.assertEqual(other.encode("\u0304", final=True), b"\x88b")
        self.assertEqual(enc.encode("\U00020021", final=True), b"\x88f\x9c\x71")  # a wide chunk
        enc.encode("\u00ea")
        enc.reset()
        self.assertEqual(enc.getstate(), 0)
        self.assertEqual(enc.encode("x", final=True), b"x")  # the letter was dropped
        with self.assertRaises(ValueError):
            enc.setstate(4 * 0x41 + 1)  # "A" begins no composition

        dec = big5hkscs2008.IncrementalDecoder()
        self.assertEqual(dec.decode(b"a\x88"), "a")
        self.assertEqual(dec.getstate(), (b"\x88", 0))
        other = big5hkscs2008.IncrementalDecoder()
        other.setstate((b"\x88", 0))
        self.assertEqual(other.decode(b"\x62"), "\u00ca\u0304")
        dec.reset()
        self.assertEqual((dec.getstate(), dec.decode(b"\x62", final=True)), ((b"", 0), "b"))
        with self.assertRaises(UnicodeDecodeError):
            big5hkscs2008.IncrementalDecoder().decode(b"\xa4", final=True)

    def test_states_of_a_wrong_type(self):
        # What Python's own multibyte decoders and encoders raise for them.
        decoder_states = {TypeError: [5, None, [b"", 0], (b"",), (b"", 0, 0), ("", 0),
                                      (bytearray(), 0), (b"", "0"), (b"", 0.0)],
                          OverflowError: [(b"", -1), (b"", 2**70)]}
        for codec in ["big5hkscs2008", "big5hkscs"]:
            for error, states in decoder_states.items():
                for state in states:
                    with self.subTest(codec=codec, state=state), self.assertRaises(error):
                        codecs.getincrementaldecoder(codec)().setstate(state)
            for state in ["0", 1.0, None, (0,)]:
                with self.subTest(codec=codec, state=state), self.assertRaises(TypeError):
                    codecs.getincrementalencoder(codec)().setstate(state)

    def test_a_failed_chunk_leaves_a_clean_encoder(self):
        enc = big5hkscs2008.IncrementalEncoder()
        with self.assertRaises(UnicodeEncodeError):
            enc.encode("\u00ca\u00ff")
        self.assertEqual(enc.encode("\u00ca\u030c", final=True), b"\x88d")

    def test_iterencode_and_iterdecode(self):
        pieces = list(MIXED_TEXT)
        self.assertEqual(b"".join(codecs.iterencode(pieces, "big5hkscs2008")), MIXED_BYTES)
        chunks = [MIXED_BYTES[i:i + 1] for i in range(len(MIXED_BYTES))]
        self.assertEqual("".join(codecs.iterdecode(chunks, "big5hkscs2008")), MIXED_TEXT)


class Streams(unittest.TestCase):
    def test_stream_writer_and_reader(self):
        raw = io.BytesIO()
        writer = codecs.getwriter("big5hkscs2008")(raw)
        for c in MIXED_TEXT:
            writer.write(c)
        writer.reset()
        self.assertEqual(raw.getvalue(), MIXED_BYTES)
        reader = codecs.getreader("big5hkscs2008")(io.BytesIO(MIXED_BYTES))
        self.assertEqual(reader.read(1) + reader.read(3) + reader.read(), MIXED_TEXT)

    def test_reader_at_the_end_of_the_stream(self):
        # Bytes both editions read alike, each ending in a character cut short
        # (or not), read every way, from a stream that gives all it has or one
        # byte a time: the end of the stream ends the text, as in a one-shot
        # decode and in Python's own big5hkscs reader.
        cases = [b"ab\xa4", b"\xa4", b"ab\x88", b"a\xa4\x40b\n\xa4", b"x\ny\xa4\x40",
                 b"\xa4\x40\xa4\xa4"]
        reads = {
            "read": lambda r, n: r.read(),
            "read(1)": lambda r, n: "".join(r.read(1) for _ in range(4 * n + 2)),
            "readline": lambda r, n: "".join(iter(r.readline, "")),
            "readlines": lambda r, n: "".join(r.readlines()),
            "iteration": lambda r, n: "".join(r),
        }
        for data in cases:
            for errors in ["strict", "replace", "ignore", "surrogateescape", "backslashreplace"]:
                expected = outcome(lambda: data.decode("big5hkscs2008", errors))
                self.assertEqual(expected, outcome(lambda: data.decode("big5hkscs", errors)))
                for how, read in reads.items():
                    for stream in [io.BytesIO, OneByteAtATime]:
                        for codec in ["big5hkscs2008", "big5hkscs"]:
                            reader = codecs.getreader(codec)(stream(data), errors)
                            self.assertEqual(outcome(lambda: read(reader, len(data))), expected,
                                             (codec, data, errors, how, stream.__name__))

    def test_reader_gives_the_lines_before_an_error(self):
        def lines(reader):
            got = []
            while True:
                try:
                    line = reader.readline()
                except UnicodeDecodeError:
                    return got + [UnicodeDecodeError]
                if not line:
                    return got
                got.append(line)

        for data, expected in [(b"ab\n\xa4", ["ab\n", UnicodeDecodeError]),
                               (b"ab\r\ncd\n\x80ef\n", ["ab\r\n", "cd\n", UnicodeDecodeError]),
                               (b"ab\x80\ncd\n", [UnicodeDecodeError]),
                               (b"\xa4\x40\n\xa4\x40\n", ["\u4e00\n", "\u4e00\n"])]:
            for stream in [io.BytesIO, OneByteAtATime]:
                for codec in ["big5hkscs2008", "big5hkscs"]:
                    reader = codecs.getreader(codec)(stream(data))
                    self.assertEqual(lines(reader), expected, (codec, data, stream.__name__))

    def test_a_letter_at_the_end_is_written(self):
        def writer_close(path, text):
            w = codecs.getwriter("big5hkscs2008")(open(path, "wb"))
            w.write(text)
            w.close()

        def writer_with(path, text):
            with codecs.getwriter("big5hkscs2008")(open(path, "wb")) as w:
                w.write(text)

        def writer_reset(path, text):
            with open(path, "wb") as f:
                w = codecs.getwriter("big5hkscs2008")(f)
                w.write(text)
                w.reset()

        def codecs_open_reset(path, text):
            with codecs.open(path, "w", "big5hkscs2008") as f:
                f.write(text)
                f.reset()

        def codecs_open_alone(path, text):
            # Closes the file itself, never the writer: the letter is lost,
            # as with Python's big5hkscs (docs/python.md says what keeps it).
            with codecs.open(path, "w", "big5hkscs2008") as f:
                f.write(text)

        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "text.big5hk")
            for write, kept in [(writer_close, True), (writer_with, True), (writer_reset, True),
                                (codecs_open_reset, True), (codecs_open_alone, False)]:
                for text in ["a\u00ca", "\u00ca\u0304\u00ea"]:
                    write(path, text)
                    with open(path, "rb") as f:
                        expected = text.encode("big5hkscs2008") if kept else \
                            text[:-1].encode("big5hkscs2008")
                        self.assertEqual(f.read(), expected, (write.__name__, text))
        with codecs.getwriter("big5hkscs2008")(io.BytesIO()) as w:
            w.write("a")
            w.stream.close()  # nothing waits: the end of the block has nothing to write

    def test_open_round_trip(self):
        text = "".join("%d %s\n" % (i, MIXED_TEXT) for i in range(3000)) + "\u00ca\u0304 end\n"
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "text.big5hk")
            with open(path, "w", encoding="big5hkscs2008") as f:
                for line in text.splitlines(keepends=True):
                    f.write(line)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), text.encode("big5hkscs2008"))
            with open(path, encoding="big5-hkscs:2008") as f:
                self.assertEqual(f.read(), text)
            with open(path, encoding="big5hkscs2008") as f:  # tell/seek use the decoder state
                f.readline()
                mark = f.tell()
                second = f.readline()
                f.seek(mark)
                self.assertEqual(f.readline(), second)
            with open(path, "w", encoding="big5hkscs2008", errors="xmlcharrefreplace") as f:
                f.write("\u00ff\n")
            with open(path, encoding="big5hkscs2008") as f:
                self.assertEqual(f.read(), "&#255;\n")


if __name__ == "__main__":
    unittest.main()
