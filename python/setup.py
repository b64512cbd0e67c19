"""Builds the big5hkscs2008 package with setuptools: a CPython extension that
compiles in the conversion engine, the codecs and the Big5-HKSCS:2008 tables
from this source tree (extension_sources.py says which, and generates the
tables)."""

from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

import extension_sources as ext_src


class BuildExt(build_ext):
    """Generates the tables first, and adds them to the extension's sources."""

    def run(self):
        generated = ext_src.generate_tables(Path(self.build_temp).resolve() / "generated")
        for ext in self.extensions:
            ext.sources = [s for s in ext.sources if s not in generated] + generated
        super().run()


class BuildPy(build_py):
    """Also puts the start-up hook at the top of the build, so that it lands
    in site-packages itself."""

    def run(self):
        super().run()
        self.copy_file(ext_src.STARTUP_PTH, self.build_lib)


setup(
    version=ext_src.version(),
    ext_modules=[
        Extension(
            ext_src.NAME,
            sources=ext_src.sources(),
            include_dirs=ext_src.INCLUDE_DIRS,
            define_macros=ext_src.DEFINE_MACROS,
            extra_compile_args=ext_src.CXXFLAGS,
            language="c++",
        )
    ],
    cmdclass={"build_ext": BuildExt, "build_py": BuildPy},
)
