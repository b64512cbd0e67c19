"""Builds the big5hkscs2008 package: a CPython extension that compiles in the
conversion engine, the codecs and the Big5-HKSCS:2008 tables from this source
tree. The tables are generated at build time by compiling and running the
tree's own generator, as the CMake build does."""

import os
import shlex
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

# The engine and the codecs the extension binds, as module/ and encodings/
# build them; the fast path of the UCS-2BE pair serves str of Latin-1 and BMP
# text; translit_path.cpp gets an empty path, so no outside module is loaded.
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
    "pairs/UCS-2BE%BIG5-HKSCS2008_fast.cpp",
]
GENERATOR = "tools/gen_mapping_table.cpp"
DATA = "data/BIG5-HKSCS2008.txt"
CXXFLAGS = ["-std=c++20", "-fvisibility=hidden", "-fno-exceptions", "-fno-rtti"]


def check_tree():
    missing = [p for p in TREE_SOURCES + [GENERATOR, DATA] if not (ROOT / p).is_file()]
    if missing:
        sys.exit("big5hkscs2008 is built from its source tree (the folder above python/); "
                 "missing: " + ", ".join(missing))


def cxx_command():
    return shlex.split(os.environ.get("CXX", "c++"))


class BuildExt(build_ext):
    """Generates the mapping tables first, with the tree's generator."""

    def run(self):
        check_tree()
        gen_dir = Path(self.build_temp).resolve() / "generated"
        gen_dir.mkdir(parents=True, exist_ok=True)
        generator = gen_dir / "gen_mapping_table"
        tables = gen_dir / "big5hk2008_tables_decoding.cpp"
        subprocess.run(cxx_command() + ["-std=c++20", "-O1", f"-I{ROOT}/include", f"-I{ROOT}",
                                        str(ROOT / GENERATOR), "-o", str(generator)], check=True)
        subprocess.run([str(generator), "--decoding", str(ROOT / DATA), str(tables)], check=True)
        for ext in self.extensions:
            ext.sources = [s for s in ext.sources if Path(s).name != tables.name] + [str(tables)]
        super().run()


setup(
    ext_modules=[
        Extension(
            "big5hkscs2008._core",
            sources=["ext/core.cpp"] + [str(ROOT / s) for s in TREE_SOURCES],
            include_dirs=[str(ROOT / "include"), str(ROOT)],
            define_macros=[("ICV_TRANSLIT_MODULE_PATH", '""')],
            extra_compile_args=CXXFLAGS,
            language="c++",
        )
    ],
    cmdclass={"build_ext": BuildExt},
)
