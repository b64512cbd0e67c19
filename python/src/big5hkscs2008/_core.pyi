"""Big5-HKSCS:2008 conversion through the engine and codecs of the conversion modules."""

from typing import Optional, Tuple, Union

_Buffer = Union[bytes, bytearray, memoryview]

def encode(input: str, errors: Optional[str] = ...) -> Tuple[bytes, int]:
    """Encodes a str; returns the bytes and the characters consumed."""

def decode(input: _Buffer, errors: Optional[str] = ..., final: bool = ...) -> Tuple[str, int]:
    """Decodes bytes; returns the str and the bytes consumed (less than all only
    without final, when a character is cut off at the end)."""

class Encoder:
    """The state of an incremental encoder."""

    def encode(self, input: str, errors: Optional[str] = ..., final: bool = ...) -> bytes: ...
    def reset(self) -> None: ...
    def getstate(self) -> int: ...
    def setstate(self, state: int) -> None: ...

class Decoder:
    """The state of an incremental decoder."""

    def decode(self, input: _Buffer, errors: Optional[str] = ..., final: bool = ...) -> str: ...
    def reset(self) -> None: ...
    def getstate(self) -> Tuple[bytes, int]: ...
    def setstate(self, state: Tuple[bytes, int]) -> None: ...
