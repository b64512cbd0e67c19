"""The package's build backend (PEP 517). Three ways to build, by what the
environment has, so that no package index is ever needed:
- setuptools and `wheel`: setuptools' own backend;
- setuptools alone (a fresh venv of Python 3.11 or older): setuptools builds
  the package (`setup.py build`) and the wheel is packed here;
- no setuptools (venvs of Python 3.12 and later): the extension is compiled
  here with the C++ compiler, with the options setuptools would take from
  sysconfig, and the wheel and the sdist are packed here.
extension_sources.py says what the extension is built from, for all three."""

import base64
import configparser
import hashlib
import io
import os
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile
from concurrent.futures import ThreadPoolExecutor

import extension_sources as ext_src

try:
    from setuptools import build_meta as _setuptools
except ImportError:
    _setuptools = None

try:
    import wheel  # noqa: F401  (setuptools' bdist_wheel comes from it)
except ImportError:
    HAVE_WHEEL = False
else:
    HAVE_WHEEL = True

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = "big5hkscs2008"
# Compiler runs at a time when building without setuptools.
JOBS = min(4, os.cpu_count() or 1)


def _metadata():
    meta = configparser.ConfigParser()
    meta.read(os.path.join(HERE, "setup.cfg"))
    meta["metadata"]["version"] = ext_src.version()
    return meta["metadata"]


def _metadata_text(meta):
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: %s\n"
            % (meta["name"], meta["version"], meta["description"], ">=3.9")).encode()


if _setuptools is not None and HAVE_WHEEL:
    build_wheel = _setuptools.build_wheel
    get_requires_for_build_wheel = _setuptools.get_requires_for_build_wheel
    prepare_metadata_for_build_wheel = _setuptools.prepare_metadata_for_build_wheel
else:

    def get_requires_for_build_wheel(config_settings=None):
        return []

    def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
        meta = _metadata()
        with tempfile.TemporaryDirectory() as tmp:
            lib = os.path.join(tmp, "lib")
            temp = os.path.join(tmp, "temp")
            if _setuptools is not None:
                subprocess.run([sys.executable, "setup.py", "-q", "build", "--build-lib", lib,
                                "--build-temp", temp], cwd=HERE, check=True, stdout=sys.stderr)
            else:
                _build_without_setuptools(lib, temp)
            return _pack(wheel_directory, lib, meta)


if _setuptools is not None:
    build_sdist = _setuptools.build_sdist
    get_requires_for_build_sdist = _setuptools.get_requires_for_build_sdist
else:

    def get_requires_for_build_sdist(config_settings=None):
        return []

    def build_sdist(sdist_directory, config_settings=None):
        """python/ as it is in the tree, less what builds leave in it; like
        the package itself, it builds only inside the source tree."""
        meta = _metadata()
        base = "%s-%s" % (meta["name"], meta["version"])
        filename = base + ".tar.gz"
        with tarfile.open(os.path.join(sdist_directory, filename), "w:gz",
                          format=tarfile.PAX_FORMAT) as tar:
            for path in _source_files():
                tar.add(os.path.join(HERE, path), arcname=base + "/" + path, recursive=False)
            info = tarfile.TarInfo(base + "/PKG-INFO")
            data = _metadata_text(meta)
            info.size = len(data)
            info.mode = 0o644
            tar.addfile(info, io.BytesIO(data))
        return filename


def _source_files():
    skip_dirs = {"build", "__pycache__"}
    for root, dirs, names in os.walk(HERE):
        dirs[:] = sorted(d for d in dirs if d not in skip_dirs and not d.endswith(".egg-info"))
        for n in sorted(names):
            if not n.endswith((".so", ".pyc")):
                yield os.path.relpath(os.path.join(root, n), HERE).replace(os.sep, "/")


def _config_words(name):
    return shlex.split(sysconfig.get_config_var(name) or "")


def _env_words(name):
    return shlex.split(os.environ.get(name, ""))


def _build_without_setuptools(lib, temp):
    """Compiles and links the extension as setuptools' build_ext would on this
    interpreter: its CFLAGS and CCSHARED to compile, its LDSHARED to link
    (with the C++ compiler in front, as for any C++ extension), CFLAGS,
    CPPFLAGS and LDFLAGS from the environment added; then copies the
    package's Python files beside it."""
    generated = ext_src.generate_tables(os.path.join(temp, "generated"))
    sources = [os.path.join(HERE, s) for s in ext_src.sources()] + generated
    cxx = _env_words("CXX") or _config_words("CXX") or ["c++"]
    env_flags = _env_words("CFLAGS") + _env_words("CPPFLAGS")
    paths = sysconfig.get_paths()
    includes = ext_src.INCLUDE_DIRS + [paths["include"]]
    if paths["platinclude"] != paths["include"]:
        includes.append(paths["platinclude"])
    compile_cmd = (cxx + _config_words("CFLAGS") + env_flags + _config_words("CCSHARED")
                   + ["-D%s=%s" % m for m in ext_src.DEFINE_MACROS]
                   + ["-I" + d for d in includes])
    objects = [os.path.join(temp, "obj", "%02d-%s.o" % (i, os.path.basename(s)))
               for i, s in enumerate(sources)]
    os.makedirs(os.path.join(temp, "obj"), exist_ok=True)

    def compile_one(source, obj):
        cmd = compile_cmd + ["-c", source, "-o", obj] + ext_src.CXXFLAGS
        print(shlex.join(cmd), file=sys.stderr)
        subprocess.run(cmd, check=True, stdout=sys.stderr)

    with ThreadPoolExecutor(JOBS) as pool:
        for done in [pool.submit(compile_one, s, o) for s, o in zip(sources, objects)]:
            done.result()

    package_dir = os.path.join(lib, PACKAGE)
    os.makedirs(package_dir)
    ldshared = _env_words("LDSHARED") or _config_words("LDSHARED")
    target = os.path.join(package_dir, "_core" + sysconfig.get_config_var("EXT_SUFFIX"))
    link_cmd = (cxx[:1] + ldshared[1:] + _env_words("LDFLAGS") + env_flags + objects
                + ["-o", target])
    print(shlex.join(link_cmd), file=sys.stderr)
    subprocess.run(link_cmd, check=True, stdout=sys.stderr)

    source_dir = os.path.join(HERE, "src", PACKAGE)
    for n in os.listdir(source_dir):
        if n.endswith((".py", ".pyi")) or n == "py.typed":
            shutil.copy(os.path.join(source_dir, n), package_dir)
    shutil.copy(os.path.join(HERE, ext_src.STARTUP_PTH), lib)


def _tag():
    impl = "cp%d%d" % sys.version_info[:2]
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "%s-%s-%s" % (impl, impl, platform)


def _pack(wheel_directory, lib, meta):
    tag = _tag()
    dist_info = "%s-%s.dist-info" % (meta["name"], meta["version"])
    files = {}
    for root, _, names in os.walk(lib):
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, lib).replace(os.sep, "/")] = f.read()
    files[dist_info + "/METADATA"] = _metadata_text(meta)
    files[dist_info + "/WHEEL"] = (
        "Wheel-Version: 1.0\nGenerator: build_backend\nRoot-Is-Purelib: false\nTag: %s\n"
        % tag).encode()
    files[dist_info + "/top_level.txt"] = (PACKAGE + "\n").encode()
    record = []
    for path, data in files.items():
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        record.append("%s,sha256=%s,%d" % (path, digest, len(data)))
    record.append(dist_info + "/RECORD,,")
    files[dist_info + "/RECORD"] = ("\n".join(record) + "\n").encode()
    filename = "%s-%s-%s.whl" % (meta["name"], meta["version"], tag)
    with zipfile.ZipFile(os.path.join(wheel_directory, filename), "w",
                         zipfile.ZIP_DEFLATED) as whl:
        for path, data in files.items():
            whl.writestr(path, data)
    return filename
