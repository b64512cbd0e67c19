#!/usr/bin/env python3
"""Derives data/BIG5-HKSCS2008-translit.txt, the transliterations into Big5-HKSCS:2008.

The rules come from glibc's locale sources as Debian ships them in the
`locales` package: the `translit_start` sections of the translit_* files
under /usr/share/i18n/locales, with their `include` lines followed. A rule
names a code point and one or more choices, each a string of code points
(possibly empty); a code point may have rules in several files. Of all the
choices of a code point, in the order of FILES (a file's own rules before
those it includes, in the order it includes them), the first whose every
code point Big5-HKSCS:2008 represents is kept: ASCII, or a key of
data/BIG5-HKSCS2008.txt. Code points that Big5-HKSCS:2008 represents
themselves are left out (they never reach a transliteration), and so are
those with no representable choice. Every figure below is checked before
anything is written; a failed check leaves the data file untouched.

Run from anywhere (paths default to this tree and the installed locale sources):
    python3 tools/derive_translit.py
"""

import argparse
import collections
import hashlib
import os
import re
import sys

import derive_support

SCRIPT_PATH = "tools/derive_translit.py"
REGENERATE_COMMAND = "python3 " + SCRIPT_PATH
DEFAULT_LOCALES = "/usr/share/i18n/locales"
TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_MAPPING = os.path.join(TREE, "data", "BIG5-HKSCS2008.txt")
DEFAULT_OUTPUT = os.path.join(TREE, "data", "BIG5-HKSCS2008-translit.txt")

# Searched in this order. translit_combining first, as glibc's C and ja_JP
# locales list it: it strips accents (c-cedilla -> c); translit_neutral and
# what it includes (compatibility forms, fractions, wide and small forms,
# ...) next; then the CJK variants (U+7232 -> U+70BA). translit_hangul is
# not read: it spells syllables in conjoining jamo, which Big5-HKSCS lacks.
FILES = ["translit_combining", "translit_neutral", "translit_cjk_variants"]

# ---------------------------------------------------------------------------
# Figures the derivation must show (for locales 2.36).
# ---------------------------------------------------------------------------
FILES_READ = 11  # the three above and the eight translit_neutral includes
RULES_READ = 14427
CODE_POINTS_WITH_RULES = 14403
ALREADY_REPRESENTED = 5410  # code points Big5-HKSCS:2008 has: left out
WITHOUT_REPRESENTABLE_CHOICE = 1001
ROW_COUNT = 7992
EMPTY_RESULTS = 801
LONGEST_RESULT = 7
ROWS_FROM = {  # file of the kept choice: rows
    "translit_cjk_variants": 3083,
    "translit_combining": 1553,
    "translit_cjk_compat": 1053,
    "translit_font": 988,
    "translit_compat": 649,
    "translit_neutral": 358,
    "translit_circle": 196,
    "translit_narrow": 65,
    "translit_small": 21,
    "translit_fraction": 20,
    "translit_wide": 6,
}

REQUIRED_ROWS = {
    0x00A0: [0x20],                                    # NO-BREAK SPACE -> space
    0x00A9: [ord(c) for c in "(C)"],                   # COPYRIGHT SIGN
    0x00BD: [ord(c) for c in " 1/2 "],                 # VULGAR FRACTION ONE HALF (U+2044 has no Big5 code)
    0x00E7: [ord("c")],                                # LATIN SMALL LETTER C WITH CEDILLA
    0x20AC: [ord(c) for c in "EUR"],                   # EURO SIGN
    0x7232: [0x70BA],                                  # CJK variant (U+4E3A has no Big5 code)
    0x0300: [],                                        # COMBINING GRAVE ACCENT -> nothing
    0x1E9B: [ord("s")],                                # translit_combining's U+017F has no code: neutral's "s"
}
ABSENT_KEYS = [
    0x00A2,  # CENT SIGN: Big5 has it
    0xAC00,  # HANGUL SYLLABLE GA: jamo have no Big5 codes
]

# ---------------------------------------------------------------------------
# Reading the locale sources
# ---------------------------------------------------------------------------
CODE = r"<U([0-9A-Fa-f]{4,8})>"
RULE = re.compile(r"^((?:%s)+)\s+(.*)$" % CODE)
INCLUDE = re.compile(r'^include\s+"([^"]+)"\s*;\s*""$')
CHOICE = re.compile(r'^(?:"((?:%s)*)"|((?:%s)+))$' % (CODE, CODE))


def fail(message):
    sys.exit("derive_translit: " + message)


def code_points(text):
    return [int(h, 16) for h in re.findall(CODE, text)]


def strip_comment(line):
    """The line without a trailing '%' comment (outside quotes) and blanks."""
    quoted = False
    for i, c in enumerate(line):
        if c == '"':
            quoted = not quoted
        elif c == "%" and not quoted:
            return line[:i].strip()
    return line.strip()


def split_choices(text):
    """The ';'-separated choices of a rule, each a list of code points."""
    choices = []
    for part in re.findall(r'"[^"]*"|[^;]+', text):
        m = CHOICE.match(part.strip())
        if not m:
            return None
        choices.append(code_points(part))
    return choices


def read_file(locales, name, rules, files_read, sources):
    """Appends the rules of `name` and of what it includes (after its own)."""
    if name in files_read:
        return
    path = os.path.join(locales, name)
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        fail("cannot read %s: %s" % (path, e))
    files_read.append(name)
    sources.append((name, hashlib.sha256(raw).hexdigest()))
    includes = []
    in_section = False
    for number, line in enumerate(raw.decode("utf-8").splitlines(), 1):
        if line.rstrip().endswith("/") and in_section:
            fail("%s:%d: continued lines are not read by this script" % (name, number))
        text = line.strip()
        if text == "translit_start":
            in_section = True
            continue
        if text == "translit_end":
            in_section = False
            continue
        if not in_section:
            continue
        text = strip_comment(text)
        if not text:
            continue
        m = INCLUDE.match(text)
        if m:
            includes.append(m.group(1))
            continue
        m = RULE.match(text)
        choices = split_choices(m.group(len(m.groups()))) if m else None
        if not m or choices is None:
            fail("%s:%d: not a rule this script knows: %r" % (name, number, line))
        rules.append((code_points(m.group(1)), choices, name))
    for inc in includes:
        read_file(locales, inc, rules, files_read, sources)


def read_mapping_keys(path):
    keys = set()
    try:
        with open(path, encoding="ascii") as f:
            for line in f:
                if line.startswith("U+"):
                    keys.add(int(line.split()[0][2:], 16))
    except OSError as e:
        fail("cannot read %s: %s" % (path, e))
    return keys


def derive(rules, mapping_keys):
    """Returns (rows {code point: result}, figures)."""
    def representable(seq):
        return all(cp < 0x80 or cp in mapping_keys for cp in seq)

    choices_of = {}
    for source, choices, name in rules:
        if len(source) != 1:
            fail("rule for a sequence %s: the module transliterates single code points"
                 % " ".join("U+%04X" % c for c in source))
        choices_of.setdefault(source[0], []).extend((c, name) for c in choices)

    rows = {}
    rows_from = collections.Counter()
    represented = unrepresentable = 0
    for cp, choices in choices_of.items():
        if representable([cp]):
            represented += 1
            continue
        chosen = next(((c, name) for c, name in choices if representable(c)), None)
        if chosen is None:
            unrepresentable += 1
        else:
            rows[cp] = chosen[0]
            rows_from[chosen[1]] += 1
    figures = {
        "code points with rules": len(choices_of),
        "already represented": represented,
        "without a representable choice": unrepresentable,
        "rows from": rows_from,
    }
    return rows, figures


# ---------------------------------------------------------------------------
# Checks
# ---------------------------------------------------------------------------
def check(rows, figures, files_read, rule_count):
    failures = []

    def expect(what, actual, expected):
        if actual != expected:
            failures.append("%s: got %s, want %s" % (what, actual, expected))

    expect("files read", len(files_read), FILES_READ)
    expect("rules read", rule_count, RULES_READ)
    expect("code points with rules", figures["code points with rules"], CODE_POINTS_WITH_RULES)
    expect("code points Big5-HKSCS:2008 has", figures["already represented"], ALREADY_REPRESENTED)
    expect("code points without a representable choice",
           figures["without a representable choice"], WITHOUT_REPRESENTABLE_CHOICE)
    expect("rows", len(rows), ROW_COUNT)
    expect("empty results", sum(1 for r in rows.values() if not r), EMPTY_RESULTS)
    expect("longest result", max(len(r) for r in rows.values()), LONGEST_RESULT)
    expect("rows by file", dict(figures["rows from"]), ROWS_FROM)
    for cp, want in REQUIRED_ROWS.items():
        expect("result of U+%04X" % cp, rows.get(cp), want)
    for cp in ABSENT_KEYS:
        expect("row of U+%04X" % cp, rows.get(cp), None)
    return failures


# ---------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------
def render(rows, version, locales, sources, figures, rule_count, mapping_sha256):
    lines = [
        "# BIG5-HKSCS2008-translit.txt: transliterations into Big5-HKSCS:2008.",
        "# One row per line, \"U+<code point>\" and the code points of its",
        "# transliteration (none: the character is left out), ordered by code point;",
        "# every code point of a result is ASCII or has a row in BIG5-HKSCS2008.txt.",
        "# Do not edit by hand.",
        "#",
        "# Source: Debian package locales %s, the translit_start sections of" % version,
        "#   %s/ (sha256):" % locales,
    ]
    lines += ["#     %-22s %s" % s for s in sources]
    lines += [
        "#   %d rules for %d code points." % (rule_count, figures["code points with rules"]),
        "# Generator: %s, which keeps for each code point the first" % SCRIPT_PATH,
        "#   choice that Big5-HKSCS:2008 represents (as BIG5-HKSCS2008.txt, sha256",
        "#   %s, says)," % mapping_sha256,
        "#   searching the files in the order above (a file's own rules before those",
        "#   it includes). Left out: %d code points Big5-HKSCS:2008 has, %d without"
        % (figures["already represented"], figures["without a representable choice"]),
        "#   a choice it represents. Rows by the file of their choice:",
    ]
    by_file = sorted(figures["rows from"].items(), key=lambda kv: (-kv[1], kv[0]))
    lines += ["#     %-22s %d" % kv for kv in by_file]
    lines += [
        "# Regenerate (with that locales package installed):",
        "#   %s" % REGENERATE_COMMAND,
        "#",
        "# Rows: %d" % len(rows),
    ]
    for cp in sorted(rows):
        lines.append(" ".join(["U+%04X" % cp] + ["U+%04X" % c for c in rows[cp]]))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--locales", default=DEFAULT_LOCALES, help="glibc locale sources folder")
    parser.add_argument("--mapping", default=DEFAULT_MAPPING, help="the mapping data file")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="data file to write")
    args = parser.parse_args()

    version = derive_support.locales_version(fail)
    rules, files_read, sources = [], [], []
    for name in FILES:
        read_file(args.locales, name, rules, files_read, sources)
    with open(args.mapping, "rb") as f:
        mapping_sha256 = hashlib.sha256(f.read()).hexdigest()
    rows, figures = derive(rules, read_mapping_keys(args.mapping))

    failures = check(rows, figures, files_read, len(rules))
    if failures:
        fail("the derivation fails %d check(s), nothing written:\n  " % len(failures)
             + "\n  ".join(failures))

    text = render(rows, version, args.locales, sources, figures, len(rules), mapping_sha256)
    derive_support.write_data_file(args.output, text)
    print("%s: %d rows from %d rules in %d files (%d code points left out as represented, "
          "%d without a representable choice)"
          % (args.output, len(rows), len(rules), len(files_read), figures["already represented"],
             figures["without a representable choice"]))


if __name__ == "__main__":
    main()
