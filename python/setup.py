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
CXXFLAGS = ["-std=c++20", "-fvisibility=hidden", "-fno-exceptions", "-fno-rtti"]


def check_tree():
    missing = [p for p in TREE_SOURCES + [GENERATOR, DATA] if not (ROOT / p).is_file()]
    if missing:
        sys.exit("big5hkscs2008 is built from its source tree (the folder above python/); "
                 "missing: " + ", ".join(missing))


def cxx_command():
    return shlex.split(os.environ.get("CXX", "c++"))


def compile_and_run(sources, program, args):
    subprocess.run(cxx_command() + ["-std=c++20", "-O1", f"-I{ROOT}/include", f"-I{ROOT}"]
                   + [str(s) for s in sources] + ["-o", str(program)], check=True)
    subprocess.run([str(program)] + [str(a) for a in args], check=True)


class BuildExt(build_ext):
    """Generates the tables first: the mapping tables with the tree's
    generator, then the fast path's row indexes from them."""

    def run(self):
        check_tree()
        gen_dir = Path(self.build_temp).resolve() / "generated"
        gen_dir.mkdir(parents=True, exist_ok=True)
        tables = gen_dir / "big5hk2008_tables_decoding.cpp"
        index = gen_dir / "row_index.cpp"
        compile_and_run([ROOT / GENERATOR], gen_dir / "gen_mapping_table",
                        ["--decoding", ROOT / DATA, tables])
        compile_and_run([HERE / "ext/gen_row_index.cpp", tables], gen_dir / "gen_row_index",
                        [index])
        for ext in self.extensions:
            ext.sources = [s for s in ext.sources if Path(s).parent != gen_dir]
            ext.sources += [str(tables), str(index)]
        super().run()


setup(
    ext_modules=[
        Extension(
            "big5hkscs2008._core",
            sources=EXT_SOURCES + [str(ROOT / s) for s in TREE_SOURCES],
            include_dirs=[str(ROOT / "include"), str(ROOT)],
            define_macros=[("ICV_TRANSLIT_MODULE_PATH", '""')],
            extra_compile_args=CXXFLAGS,
            language="c++",
        )
    ],
    cmdclass={"build_ext": BuildExt},
)
