"""What the data derivation scripts share: the version of Debian's locales
package they read, and writing a data file so that a failed run leaves the
old one in place."""

import os
import subprocess


def locales_version(fail):
    """The installed version of Debian's `locales` package; `fail` reports why there is none."""
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "locales"],
                             check=True, capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError) as e:
        fail("cannot read the version of the locales package: %s" % e)
    if not out:
        fail("the locales package is not installed")
    return out


def write_data_file(path, text):
    """Writes `text` (ASCII, LF line ends) beside `path` and renames it into place."""
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)
