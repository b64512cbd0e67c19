"""What the extension big5hkscs2008._core is built from, for both ways of
building it (setup.py with setuptools, build_backend.py without): the tree's
sources, the compile options, and the tables generated at build time by
compiling and running the tree's own generator, as the CMake build does."""

import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

NAME = "big5hkscs2008._core"
# The engine, the codecs and the fast paths the extension binds, as module/,
# encodings/ and pairs/ build them; translit_path.cpp gets an empty path, so
# that no outside module is loaded. The fast-path sources, compiled without a
# module's descriptors, link the entries of all their pairs, and the engine
# picks a handle's by its two codecs, as in a module. The extension encodes
# from UTF-32 alone, so UCS-2BE's own fast path is not linked (the decoding
# fast paths name UCS-2BE among their targets, so its codec is).
TREE_SOURCES = [
    "generic_iconv/generic_iconv.cpp",
    "generic_iconv/end_of_input.cpp",
    "generic_iconv/composition.cpp",
    "generic_iconv/replacement.cpp",
    "generic_iconv/hex_restore.cpp",
    "generic_iconv/output_list.cpp",
    "generic_iconv/waiting.cpp",
    "generic_iconv/translit_path.cpp",
    "pairs/pair_handle.cpp",
    "encodings/UCS-2.cpp",
    "encodings/UTF-8.cpp",
    "encodings/UTF-16.cpp",
    "encodings/UTF-32.cpp",
    "encodings/BIG5-HKSCS2008.cpp",
    "encodings/unicode_comp_hk.cpp",
    "locale/zh_HK.BIG5HK.cpp",
    "pairs/fast_path_list.cpp",
    "pairs/fast_kernel.cpp",
    "pairs/find_code_pairs.cpp",
    "pairs/utf8_transcode.cpp",
    "pairs/unicode_forms_to_big5hkscs2008_fast.cpp",
    "pairs/big5hkscs2008_to_unicode_forms_fast.cpp",
]
EXT_SOURCES = ["ext/core.cpp"]
MAPPING_GENERATOR = "tools/gen_mapping_table.cpp"
FAST_TABLES_GENERATOR = "tools/gen_fast_tables.cpp"
# What the fast tables' generator asks: the Big5-HKSCS:2008 codec.
FAST_TABLES_CODEC = ["encodings/BIG5-HKSCS2008.cpp", "encodings/unicode_comp_hk.cpp",
                     "locale/zh_HK.BIG5HK.cpp"]
DATA = "data/BIG5-HKSCS2008.txt"
INCLUDE_DIRS = [str(ROOT / "include"), str(ROOT)]
DEFINE_MACROS = [("ICV_TRANSLIT_MODULE_PATH", '""')]
# -O3 after the interpreter's flags: many build extensions at -O2 (Debian's
# python3 among them), at which the engine's block passes decode at about half
# the speed.
CXXFLAGS = ["-std=c++20", "-O3", "-fvisibility=hidden", "-fno-exceptions", "-fno-rtti"]


# The start-up hook, installed beside the package in site-packages: the
# interpreter's site module runs it at start (see big5hkscs2008.pth).
STARTUP_PTH = "src/big5hkscs2008.pth"


def version():
    """The project's one version, from the top-level CMakeLists.txt."""
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"^project\(\S+ VERSION ([0-9.]+)", text, re.MULTILINE)
    if not found:
        sys.exit("big5hkscs2008: no project VERSION in " + str(ROOT / "CMakeLists.txt"))
    return found.group(1)


def sources():
    """The hand-written sources: the extension's own relative to python/ (as
    setuptools likes them), the tree's absolute."""
    return EXT_SOURCES + [str(ROOT / s) for s in TREE_SOURCES]


def check_tree():
    missing = [p for p in TREE_SOURCES + [MAPPING_GENERATOR, FAST_TABLES_GENERATOR, DATA]
               if not (ROOT / p).is_file()]
    if missing:
        sys.exit("big5hkscs2008 is built from its source tree (the folder above python/); "
                 "missing: " + ", ".join(missing))


def cxx_command():
    return shlex.split(os.environ.get("CXX", "c++"))


def _compile_and_run(sources, program, args):
    subprocess.run(cxx_command() + ["-std=c++20", "-O1", f"-I{ROOT}/include", f"-I{ROOT}"]
                   + [str(s) for s in sources] + ["-o", str(program)], check=True)
    subprocess.run([str(program)] + [str(a) for a in args], check=True)


def generate_tables(gen_dir):
    """Writes the mapping tables and the fast paths' lookup tables (the tree's
    generators) into gen_dir; returns the three sources."""
    check_tree()
    gen_dir = Path(gen_dir)
    gen_dir.mkdir(parents=True, exist_ok=True)
    tables = gen_dir / "big5hk2008_tables_decoding.cpp"
    fast = [gen_dir / "fast_encoding_tables.cpp", gen_dir / "fast_decoding_tables.cpp"]
    _compile_and_run([ROOT / MAPPING_GENERATOR], gen_dir / "gen_mapping_table",
                     ["--decoding", ROOT / DATA, tables])
    _compile_and_run([ROOT / FAST_TABLES_GENERATOR, tables]
                     + [ROOT / s for s in FAST_TABLES_CODEC], gen_dir / "gen_fast_tables", fast)
    return [str(tables)] + [str(f) for f in fast]
