"""Big5-HKSCS:2008, Big5 with the Hong Kong Supplementary Character Set, 2008 edition.

Importing the package registers the codec ``big5hkscs2008`` (aliases
``big5-hkscs-2008``, ``big5_hkscs_2008``, ``big5-hkscs:2008``; case and the
separators between the name's parts do not matter: ``BIG5-HKSCS2008`` too)::

    >>> import big5hkscs2008
    >>> "\\u34e6".encode("big5hkscs2008")      # added in 2008; big5hkscs lacks it
    b'\\x87\\xbe'
    >>> b"\\x88\\x62".decode("big5-hkscs:2008")  # a composed character
    '\\xca\\u0304'

Conversion is done by the engine and codecs of the Big5-HKSCS:2008 conversion
modules, compiled into the extension ``big5hkscs2008._core`` with their tables.
Every ``errors=`` handler works: strict, ignore, replace ("?" when encoding,
U+FFFD when decoding), backslashreplace, xmlcharrefreplace, namereplace,
surrogateescape and any handler given to ``codecs.register_error``.
"""

from __future__ import annotations

import codecs
import re
from typing import Optional, Tuple

from . import _core

__all__ = [
    "__version__",
    "NAME",
    "ALIASES",
    "encode",
    "decode",
    "IncrementalEncoder",
    "IncrementalDecoder",
    "StreamWriter",
    "StreamReader",
    "getregentry",
]

NAME = "big5hkscs2008"
"""The codec's registered name."""

ALIASES = ("big5-hkscs-2008", "big5_hkscs_2008", "big5-hkscs:2008")
"""Other names that find the codec; any case, and any separators (hyphens,
underscores, colons, dots, spaces or none) between big5, hkscs and 2008."""


def encode(input: str, errors: str = "strict") -> Tuple[bytes, int]:
    """Encodes a str; returns the bytes and the number of characters consumed (all)."""
    return _core.encode(input, errors)


def decode(input: bytes, errors: str = "strict") -> Tuple[str, int]:
    """Decodes bytes-like Big5-HKSCS:2008 text; returns the str and the bytes consumed (all)."""
    return _core.decode(input, errors, True)


class IncrementalEncoder(codecs.IncrementalEncoder):
    """Encodes chunk by chunk. Ê or ê at the end of a chunk waits for the next one,
    which may begin with the combining macron or caron of a composed character;
    ``final=True`` (or ``reset()``'s caller writing nothing more) ends the text."""

    def __init__(self, errors: str = "strict") -> None:
        super().__init__(errors)
        self._encoder = _core.Encoder()

    def encode(self, input: str, final: bool = False) -> bytes:
        return self._encoder.encode(input, self.errors, final)

    def reset(self) -> None:
        self._encoder.reset()

    def getstate(self) -> int:
        return self._encoder.getstate()

    def setstate(self, state: int) -> None:
        self._encoder.setstate(state)


class IncrementalDecoder(codecs.IncrementalDecoder):
    """Decodes chunk by chunk; a character cut off at the end of a chunk is
    completed by the next one (with ``final=True`` it is illegal input, for
    ``errors=`` to handle)."""

    def __init__(self, errors: str = "strict") -> None:
        super().__init__(errors)
        self._decoder = _core.Decoder()

    def decode(self, input: bytes, final: bool = False) -> str:
        return self._decoder.decode(input, self.errors, final)

    def reset(self) -> None:
        self._decoder.reset()

    def getstate(self) -> Tuple[bytes, int]:
        return self._decoder.getstate()

    def setstate(self, state: Tuple[bytes, int]) -> None:
        self._decoder.setstate(state)


class StreamWriter(codecs.StreamWriter):
    """Writes text to a byte stream. Like the incremental encoder it keeps a
    letter that may begin a composed character until the next write; ``reset()``,
    ``close()`` and the end of a ``with`` block write it. (A StreamReaderWriter,
    what ``codecs.open`` returns, closes its file without the writer: call its
    ``reset()`` before ``close()``.)"""

    def __init__(self, stream, errors: str = "strict") -> None:
        super().__init__(stream, errors)
        self._encoder = _core.Encoder()

    def encode(self, input: str, errors: str = "strict") -> Tuple[bytes, int]:
        return self._encoder.encode(input, errors, False), len(input)

    def reset(self) -> None:
        # Writes only a waiting letter: a stream closed with nothing waiting
        # can still be closed through the writer.
        waiting = self._encoder.encode("", self.errors, True)
        if waiting:
            self.stream.write(waiting)

    def close(self) -> None:
        self.reset()
        self.stream.close()

    def __exit__(self, *exc_info) -> None:
        # The base class closes the stream without the letter still waiting.
        self.close()


class StreamReader(codecs.StreamReader):
    """Reads text from a byte stream; a character cut off at the end of one read
    is completed by the next. The end of the stream (a read that gives nothing)
    ends the text: a character cut short there is an error for ``errors=``."""

    def decode(self, input: bytes, errors: str = "strict",
               final: bool = False) -> Tuple[str, int]:
        return _core.decode(input, errors, final)

    def read(self, size: int = -1, chars: int = -1, firstline: bool = False) -> str:
        # codecs.StreamReader.read, but its last decode, of the bytes left when
        # the stream has ended, is final: the base class keeps those bytes
        # waiting for more and returns without them.
        if self.linebuffer:
            self.charbuffer = "".join(self.linebuffer)
            self.linebuffer = None
        if chars < 0:
            chars = size
        while chars < 0 or len(self.charbuffer) < chars:
            newdata = self.stream.read() if size < 0 else self.stream.read(size)
            data = self.bytebuffer + newdata
            if not data:
                break
            last = not newdata
            try:
                newchars, decodedbytes = self.decode(data, self.errors, last)
            except UnicodeDecodeError as exc:
                # readline() asks for the first line: when the text before the
                # error holds a whole line, return that text; the error comes
                # with the line it is in.
                if not firstline:
                    raise
                newchars, decodedbytes = self.decode(data[:exc.start], self.errors)
                if len((self.charbuffer + newchars + "x").splitlines()) < 2:
                    raise
                last = True
            self.bytebuffer = data[decodedbytes:]
            self.charbuffer += newchars
            if last:
                break
        if chars < 0:
            result, self.charbuffer = self.charbuffer, ""
        else:
            result, self.charbuffer = self.charbuffer[:chars], self.charbuffer[chars:]
        return result


def __getattr__(name: str) -> str:
    # The installed distribution's version, read when asked for: the project
    # declares it once (the top-level CMakeLists.txt), the build writes it
    # into the package's metadata.
    if name == "__version__":
        from importlib.metadata import version

        return version("big5hkscs2008")
    raise AttributeError("module %r has no attribute %r" % (__name__, name))


def getregentry() -> codecs.CodecInfo:
    """The codec's CodecInfo, as the encodings package's modules provide it."""
    return codecs.CodecInfo(
        name=NAME,
        # The extension's functions themselves: a Python function called
        # from str.encode and bytes.decode costs more than converting a short
        # string.
        encode=_core.encode,
        decode=_core.decode,
        incrementalencoder=IncrementalEncoder,
        incrementaldecoder=IncrementalDecoder,
        streamwriter=StreamWriter,
        streamreader=StreamReader,
    )


def _letters_and_digits(name: str) -> str:
    # codecs.lookup lowercases the name and, depending on the version, turns
    # runs of punctuation and spaces into an underscore: people write the name
    # with hyphens, a colon, underscores or nothing between its parts, so
    # compare the letters and digits alone.
    return re.sub(r"[^0-9a-z]", "", name.lower())


def _search(name: str) -> Optional[codecs.CodecInfo]:
    return getregentry() if _letters_and_digits(name) == NAME else None


codecs.register(_search)
