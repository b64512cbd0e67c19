"""Big5-HKSCS:2008, Big5 with the Hong Kong Supplementary Character Set, 2008 edition.

Importing the package registers the codec ``big5hkscs2008`` (aliases
``big5-hkscs-2008``, ``big5_hkscs_2008``, ``big5-hkscs:2008``)::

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
"""Other names that find the codec."""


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
    completed by the next one (with ``final=True`` it is illegal input, which
    ``errors`` handles)."""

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
    letter that may begin a composed character until the next write; ``reset()``
    and ``close()`` write it."""

    def __init__(self, stream, errors: str = "strict") -> None:
        super().__init__(stream, errors)
        self._encoder = _core.Encoder()

    def encode(self, input: str, errors: str = "strict") -> Tuple[bytes, int]:
        return self._encoder.encode(input, errors, False), len(input)

    def reset(self) -> None:
        self.stream.write(self._encoder.encode("", self.errors, True))

    def close(self) -> None:
        self.reset()
        self.stream.close()


class StreamReader(codecs.StreamReader):
    """Reads text from a byte stream; a character cut off at the end of one read
    is completed by the next."""

    def decode(self, input: bytes, errors: str = "strict") -> Tuple[str, int]:
        return _core.decode(input, errors, False)


def getregentry() -> codecs.CodecInfo:
    """The codec's CodecInfo, as the encodings package's modules provide it."""
    return codecs.CodecInfo(
        name=NAME,
        encode=encode,
        decode=decode,
        incrementalencoder=IncrementalEncoder,
        incrementaldecoder=IncrementalDecoder,
        streamwriter=StreamWriter,
        streamreader=StreamReader,
    )


def _normalize(name: str) -> str:
    # codecs.lookup lowercases the name and, depending on the version, turns
    # some punctuation into underscores: compare in one spelling.
    return re.sub(r"[^0-9a-z]+", "_", name.lower())


_NAMES = frozenset(_normalize(n) for n in (NAME,) + ALIASES)


def _search(name: str) -> Optional[codecs.CodecInfo]:
    return getregentry() if _normalize(name) in _NAMES else None


codecs.register(_search)
