"""The package's build backend: setuptools' own when the `wheel` package is
present; otherwise setuptools builds the package (`setup.py build`) and the
wheel is packed here, so that a fresh virtual environment, which has
setuptools but no `wheel`, installs the package without a package index."""

import base64
import configparser
import hashlib
import os
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

from setuptools import build_meta as _setuptools

HERE = os.path.dirname(os.path.abspath(__file__))

build_sdist = _setuptools.build_sdist
get_requires_for_build_sdist = _setuptools.get_requires_for_build_sdist

try:
    import wheel  # noqa: F401  (setuptools' bdist_wheel comes from it)
except ImportError:
    HAVE_WHEEL = False
else:
    HAVE_WHEEL = True

if HAVE_WHEEL:
    build_wheel = _setuptools.build_wheel
    get_requires_for_build_wheel = _setuptools.get_requires_for_build_wheel
    prepare_metadata_for_build_wheel = _setuptools.prepare_metadata_for_build_wheel
else:

    def get_requires_for_build_wheel(config_settings=None):
        return []

    def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
        meta = configparser.ConfigParser()
        meta.read(os.path.join(HERE, "setup.cfg"))
        name = meta["metadata"]["name"]
        version = meta["metadata"]["version"]
        with tempfile.TemporaryDirectory() as tmp:
            lib = os.path.join(tmp, "lib")
            subprocess.run([sys.executable, "setup.py", "-q", "build", "--build-lib", lib,
                            "--build-temp", os.path.join(tmp, "temp")],
                           cwd=HERE, check=True, stdout=sys.stderr)
            return _pack(wheel_directory, lib, name, version, meta["metadata"])


def _tag():
    impl = "cp%d%d" % sys.version_info[:2]
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "%s-%s-%s" % (impl, impl, platform)


def _pack(wheel_directory, lib, name, version, metadata):
    tag = _tag()
    dist_info = "%s-%s.dist-info" % (name, version)
    files = {}
    for root, _, names in os.walk(lib):
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, lib).replace(os.sep, "/")] = f.read()
    files[dist_info + "/METADATA"] = (
        "Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: %s\n"
        % (name, version, metadata["description"], ">=3.9")).encode()
    files[dist_info + "/WHEEL"] = (
        "Wheel-Version: 1.0\nGenerator: build_backend\nRoot-Is-Purelib: false\nTag: %s\n"
        % tag).encode()
    files[dist_info + "/top_level.txt"] = b"big5hkscs2008\n"
    record = []
    for path, data in files.items():
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        record.append("%s,sha256=%s,%d" % (path, digest, len(data)))
    record.append(dist_info + "/RECORD,,")
    files[dist_info + "/RECORD"] = ("\n".join(record) + "\n").encode()
    filename = "%s-%s-%s.whl" % (name, version, tag)
    with zipfile.ZipFile(os.path.join(wheel_directory, filename), "w",
                         zipfile.ZIP_DEFLATED) as whl:
        for path, data in files.items():
            whl.writestr(path, data)
    return filename
