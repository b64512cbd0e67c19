"""Encodes and decodes about 10 MB of real Traditional Chinese text with
big5hkscs2008 and with Python's own big5hkscs, in the same run, and prints the
times and the ratios.

The text is the translated messages of the zh_TW and zh_HK catalogues in
/usr/share/locale, repeated to the size asked for (--mb). Characters that
either codec cannot encode are left out, so that both convert the same text.

    python bench.py [--mb 10] [--repeat 5]
"""

import argparse
import glob
import gettext
import time

import big5hkscs2008  # noqa: F401  (registers the codec)

CATALOGUES = ["/usr/share/locale/zh_TW/LC_MESSAGES/*.mo",
              "/usr/share/locale/zh_HK/LC_MESSAGES/*.mo"]


def catalogue_text():
    parts = []
    for pattern in CATALOGUES:
        for path in sorted(glob.glob(pattern)):
            with open(path, "rb") as f:
                try:
                    catalog = gettext.GNUTranslations(f)
                except (OSError, UnicodeDecodeError):
                    continue
            for value in catalog._catalog.values():
                parts.append(value)
    if not parts:
        raise SystemExit("no catalogues found in " + " ".join(CATALOGUES))
    text = "\n".join(parts)
    # Only what both codecs encode.
    return "".join(c for c in text if _both(c))


def _both(c):
    try:
        c.encode("big5hkscs")
        c.encode("big5hkscs2008")
        return True
    except UnicodeEncodeError:
        return False


def best_time(fn, arg, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn(arg)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mb", type=float, default=10.0, help="encoded size of the text (MB)")
    parser.add_argument("--repeat", type=int, default=5, help="runs; the best is reported")
    args = parser.parse_args()

    unit = catalogue_text()
    unit_bytes = len(unit.encode("big5hkscs2008"))
    text = unit * max(1, int(args.mb * 1e6 / unit_bytes))
    ours = text.encode("big5hkscs2008")
    theirs = text.encode("big5hkscs")
    assert ours == theirs, "the two codecs disagree on the benchmark text"
    assert ours.decode("big5hkscs2008") == text

    print("text: %d characters, %d bytes of Big5-HKSCS" % (len(text), len(ours)))
    print("%-8s %14s %14s %8s" % ("", "big5hkscs2008", "big5hkscs", "ratio"))
    for label, ours_fn, theirs_fn, arg in [
        ("encode", lambda s: s.encode("big5hkscs2008"), lambda s: s.encode("big5hkscs"), text),
        ("decode", lambda b: b.decode("big5hkscs2008"), lambda b: b.decode("big5hkscs"), ours),
    ]:
        t_ours = best_time(ours_fn, arg, args.repeat)
        t_theirs = best_time(theirs_fn, arg, args.repeat)
        print("%-8s %11.1f ms %11.1f ms %7.2fx" % (label, t_ours * 1e3, t_theirs * 1e3,
                                                  t_theirs / t_ours))
    print("ratio: big5hkscs time / big5hkscs2008 time (above 1: big5hkscs2008 is faster)")


if __name__ == "__main__":
    main()
