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
# The engine and the codecs the extension binds, as module/ and encodings/
# build them; translit_path.cpp gets an empty path, so that no outside module
# is loaded. The fast path is the extension's own (ext/fast_paths.cpp).
TREE_SOURCES = [
    "generic_iconv/generic_iconv.cpp",
    "generic_iconv/end_of_input.cpp",
    "generic_iconv/composition.cpp",
    "generic_iconv/replacement.cpp",
    "generic_iconv/hex_restore.cpp",
    "generic_iconv/output_list.cpp",
    "generic_iconv/translit_path.cpp",
    "encodings/UCS-2.cpp",
    "encodings/UTF-32.cpp",
    "encodings/BIG5-HKSCS2008.cpp",
    "encodings/unicode_comp_hk.cpp",
    "encodings/find_code_pairs.cpp",
    "locale/zh_HK.BIG5HK.cpp",
]
EXT_SOURCES = ["ext/core.cpp", "ext/fast_paths.cpp"]
GENERATOR = "tools/gen_mapping_table.cpp"
DATA = "data/BIG5-HKSCS2008.txt"
INCLUDE_DIRS = [str(ROOT / "include"), str(ROOT)]
DEFINE_MACROS = [("ICV_TRANSLIT_MODULE_PATH", '""')]
CXXFLAGS = ["-std=c++20", "-fvisibility=hidden", "-fno-exceptions", "-fno-rtti"]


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
    missing = [p for p in TREE_SOURCES + [GENERATOR, DATA] if not (ROOT / p).is_file()]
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
    """Writes the mapping tables (the tree's generator) and the fast path's
    row indexes (made from them) into gen_dir; returns the two sources."""
    check_tree()
    gen_dir = Path(gen_dir)
    gen_dir.mkdir(parents=True, exist_ok=True)
    tables = gen_dir / "big5hk2008_tables_decoding.cpp"
    index = gen_dir / "row_index.cpp"
    _compile_and_run([ROOT / GENERATOR], gen_dir / "gen_mapping_table",
                     ["--decoding", ROOT / DATA, tables])
    _compile_and_run([HERE / "ext/gen_row_index.cpp", tables], gen_dir / "gen_row_index",
                     [index])
    return [str(tables), str(index)]
