"""The installed package's start-up hook: a fresh interpreter finds the codec
without importing the package, in worker processes too, unless
BIG5HKSCS2008_NO_STARTUP is set; and the package tells its version."""

import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


def run_python(code, **env):
    environ = dict(os.environ)
    environ.pop("BIG5HKSCS2008_NO_STARTUP", None)
    environ.update(env)
    return subprocess.run([sys.executable, "-c", code], env=environ, capture_output=True,
                          text=True, timeout=120)


class StartupHook(unittest.TestCase):
    def test_codec_known_without_an_import(self):
        r = run_python('import sys; print("\\u4e00".encode("big5hkscs2008").hex(), '
                       '"big5hkscs2008" in sys.modules)')
        self.assertEqual(r.stdout.split(), ["a440", "True"], r.stderr)

    def test_package_not_loaded_until_the_name_is_looked_up(self):
        r = run_python('import sys; print("big5hkscs2008" in sys.modules)')
        self.assertEqual(r.stdout.strip(), "False", r.stderr)

    def test_spawned_worker_needs_no_import(self):
        r = run_python(
            "import multiprocessing as mp\n"
            "if __name__ == '__main__':\n"
            "    with mp.get_context('spawn').Pool(1) as pool:\n"
            "        print(pool.starmap(bytes.decode, [(b'\\xa4\\x40', 'big5-hkscs:2008')])"
            "[0] == '\\u4e00')\n")
        self.assertEqual(r.stdout.strip(), "True", r.stderr)

    def test_environment_variable_turns_it_off(self):
        r = run_python('import codecs\n'
                       'try:\n    codecs.lookup("big5hkscs2008")\n'
                       'except LookupError:\n    print("unknown")\n',
                       BIG5HKSCS2008_NO_STARTUP="1")
        self.assertEqual(r.stdout.strip(), "unknown", r.stderr)

    def test_version_is_the_projects(self):
        import big5hkscs2008

        cmake = (ROOT / "CMakeLists.txt").read_text()
        want = re.search(r"^project\(\S+ VERSION ([0-9.]+)", cmake, re.MULTILINE).group(1)
        self.assertEqual(big5hkscs2008.__version__, want)


if __name__ == "__main__":
    unittest.main()
