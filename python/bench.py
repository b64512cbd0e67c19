"""Encodes and decodes with big5hkscs2008 and with Python's own big5hkscs, in
the same run, and prints each one's time and the ratio: real Traditional
Chinese text and Zipf-distributed CJK ideographs (about 10 MB each), both ways,
and one call on a 10-character string.

The real text is the translated messages of the zh_TW and zh_HK catalogues in
/usr/share/locale, repeated to the size asked for (--mb). The Zipf text draws
the CJK unified ideographs that both codecs encode, ranked in an order shuffled
with a fixed seed, the one of rank r with weight 1/r. Characters that either
codec cannot encode are left out, so that both convert the same text. The
short string is 10 characters of the real text, from its first ideograph on.

Each measure is the best of --repeat runs; for the short string a run is as
many calls as take about 0.2 s. Ratio: big5hkscs's time over big5hkscs2008's
(above 1: big5hkscs2008 is faster), beside the goal it is held to.

    taskset -c 13 python3 bench.py [--mb 10] [--repeat 5]
"""

import argparse
import glob
import gettext
import platform
import random
import sys
import time
import timeit

import big5hkscs2008  # noqa: F401  (registers the codec)

CATALOGUES = ["/usr/share/locale/zh_TW/LC_MESSAGES/*.mo",
              "/usr/share/locale/zh_HK/LC_MESSAGES/*.mo"]

# The goals: big5hkscs's time over ours, at least.
BULK_GOAL = 2.0
SHORT_GOAL = 1.0
SHORT_CHARS = 10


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


def zipf_cjk_text(chars, seed=1):
    ranked = [chr(cp) for cp in range(0x4E00, 0xA000) if _both(chr(cp))]
    rng = random.Random(seed)
    rng.shuffle(ranked)
    weights = [1.0 / (r + 1) for r in range(len(ranked))]
    return "".join(rng.choices(ranked, weights=weights, k=chars))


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


def best_call_time(fn, arg, repeat):
    """Seconds per call, the best of `repeat` runs of about 0.2 s each."""
    timer = timeit.Timer(lambda: fn(arg))
    calls, _ = timer.autorange()
    calls = max(1, calls)
    return min(timer.repeat(repeat, calls)) / calls


def codec_calls():
    # Each codec through str.encode and bytes.decode, as programs call it.
    return (lambda s: s.encode("big5hkscs2008"), lambda s: s.encode("big5hkscs"),
            lambda b: b.decode("big5hkscs2008"), lambda b: b.decode("big5hkscs"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mb", type=float, default=10.0, help="encoded size of each text (MB)")
    parser.add_argument("--repeat", type=int, default=5, help="runs; the best is reported")
    args = parser.parse_args()

    unit = catalogue_text()
    unit_bytes = len(unit.encode("big5hkscs2008"))
    real = unit * max(1, int(args.mb * 1e6 / unit_bytes))
    zipf = zipf_cjk_text(int(args.mb * 1e6 / 2))
    first_ideograph = next(i for i, c in enumerate(unit) if "\u4e00" <= c <= "\u9fff")
    short = unit[first_ideograph:first_ideograph + SHORT_CHARS]
    assert len(short) == SHORT_CHARS

    enc_ours, enc_theirs, dec_ours, dec_theirs = codec_calls()
    print("Python %s (%s); best of %d" % (platform.python_version(), sys.executable, args.repeat))
    print("%-10s %-7s %16s %16s %8s %6s" % ("input", "", "big5hkscs2008", "big5hkscs", "ratio",
                                           "goal"))
    for name, text, goal, per_call in [("real text", real, BULK_GOAL, False),
                                       ("Zipf CJK", zipf, BULK_GOAL, False),
                                       ("%d chars" % SHORT_CHARS, short, SHORT_GOAL, True)]:
        ours = enc_ours(text)
        assert ours == enc_theirs(text), "the two codecs disagree on the %s" % name
        assert dec_ours(ours) == text
        measure = best_call_time if per_call else best_time
        for label, ours_fn, theirs_fn, arg in [("encode", enc_ours, enc_theirs, text),
                                               ("decode", dec_ours, dec_theirs, ours)]:
            t_ours = measure(ours_fn, arg, args.repeat)
            t_theirs = measure(theirs_fn, arg, args.repeat)
            shown = ("%11.1f ns  " % (t * 1e9) if per_call else "%11.2f ms  " % (t * 1e3)
                     for t in (t_ours, t_theirs))
            ratio = t_theirs / t_ours
            print("%-10s %-7s %16s %16s %7.2fx %5.1fx%s" % (
                name, label, next(shown), next(shown), ratio, goal,
                "" if ratio >= goal else "  (below the goal)"))
        if not per_call:
            print("%-10s %d characters, %d bytes of Big5-HKSCS" % ("", len(text), len(ours)))
    print("ratio: big5hkscs time / big5hkscs2008 time (above 1: big5hkscs2008 is faster)")


if __name__ == "__main__":
    main()
