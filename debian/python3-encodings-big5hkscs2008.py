"""The codec big5hkscs2008 for the interpreter's start-up: the encodings
package finds it by name (PYTHONIOENCODING=big5hkscs2008 is looked up before
the site module has put dist-packages on sys.path or run any .pth file).
BIG5HKSCS2008_NO_STARTUP=1 leaves the name unknown until the program imports
big5hkscs2008 itself, as the start-up hook does."""

import os
import sys

_DIST_PACKAGES = "/usr/lib/python3/dist-packages"

if not os.environ.get("BIG5HKSCS2008_NO_STARTUP"):

    def getregentry():
        if _DIST_PACKAGES not in sys.path:
            sys.path.append(_DIST_PACKAGES)
            try:
                import big5hkscs2008
            finally:
                sys.path.remove(_DIST_PACKAGES)
        else:
            import big5hkscs2008
        return big5hkscs2008.getregentry()
