"""The built conversion modules, loaded with ctypes: the reference the
package's results are compared with. The folder is $ICV_MODULE_DIR, or
build/default/modules of the source tree."""

import ctypes
import os
import unittest
from pathlib import Path

CVB_ILLEGAL_SUBST = 0x2
CVB_NONID_STOP = 0x10000

MODULE_DIR = Path(os.environ.get("ICV_MODULE_DIR",
                                 Path(__file__).resolve().parents[2] / "build/default/modules"))


class Module:
    """One module: convert() runs a whole input through a fresh handle."""

    def __init__(self, name):
        path = MODULE_DIR / (name + ".so")
        if not path.is_file():
            raise unittest.SkipTest("%s not built (set ICV_MODULE_DIR)" % path)
        self.lib = ctypes.CDLL(str(path))
        self.lib._icv_open_attr.restype = ctypes.c_void_p
        self.lib._icv_open_attr.argtypes = [ctypes.c_int, ctypes.c_void_p]
        self.lib._icv_iconv.restype = ctypes.c_size_t
        self.lib._icv_iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
        self.lib._icv_close.argtypes = [ctypes.c_void_p]

    def convert(self, data, flags, on_stop):
        """Converts data; at each EILSEQ stop calls on_stop(data, offset), which
        returns (bytes to write, offset to go on from). The output buffer always
        has room for the whole result."""
        cd = self.lib._icv_open_attr(flags, None)
        out = bytearray()
        buf = ctypes.create_string_buffer(max(64, 4 * len(data) + 64))
        src = ctypes.create_string_buffer(bytes(data), len(data))
        base = ctypes.addressof(src)
        try:
            pos = 0
            while True:
                inp = ctypes.c_void_p(base + pos)
                left = ctypes.c_size_t(len(data) - pos)
                outp = ctypes.c_void_p(ctypes.addressof(buf))
                room = ctypes.c_size_t(len(buf))
                r = self.lib._icv_iconv(cd, ctypes.byref(inp), ctypes.byref(left),
                                        ctypes.byref(outp), ctypes.byref(room))
                out += ctypes.string_at(buf, len(buf) - room.value)
                pos = inp.value - base
                if r != ctypes.c_size_t(-1).value or left.value == 0:
                    break
                # The output always has room: this is a stop at a character.
                written, pos = on_stop(data, pos)
                out += written
            outp = ctypes.c_void_p(ctypes.addressof(buf))
            room = ctypes.c_size_t(len(buf))
            self.lib._icv_iconv(cd, None, None, ctypes.byref(outp), ctypes.byref(room))
            out += ctypes.string_at(buf, len(buf) - room.value)
        finally:
            self.lib._icv_close(cd)
        return bytes(out)
