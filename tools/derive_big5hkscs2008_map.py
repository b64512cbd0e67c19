#!/usr/bin/env python3
"""Derives data/BIG5-HKSCS2008.txt, the UCS-4 -> Big5-HKSCS:2008 mapping table.

The rows come from the glibc charmap BIG5-HKSCS as Debian ships it in the
`locales` package (the HKSCS-2008 mapping), with the departures below. The rows
are ordered by key the way the module's binary search needs them; every figure
the table must show is checked before anything is written, and a failed check
leaves the data file untouched.

Run from anywhere (paths default to this tree and the installed charmap):
    python3 tools/derive_big5hkscs2008_map.py
"""

import argparse
import collections
import gzip
import hashlib
import os
import re
import sys

import derive_support

SCRIPT_PATH = "tools/derive_big5hkscs2008_map.py"
REGENERATE_COMMAND = "python3 " + SCRIPT_PATH
DEFAULT_CHARMAP = "/usr/share/i18n/charmaps/BIG5-HKSCS.gz"
TREE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(TREE, "data", "BIG5-HKSCS2008.txt")

# ---------------------------------------------------------------------------
# Departures from the charmap. Each replaces any charmap row for the same Big5
# code, so that every code stays the value of exactly one row.
# ---------------------------------------------------------------------------

# The four codes that stand for a base letter plus a combining mark
# (U+00CA/U+00EA with U+0304/U+030C). The charmap has them only as comment
# lines; a one-code-point table keys them by private-use code points, and the
# sequences themselves reach them through composition and the pinc tables.
COMPOSED_CODE_ROWS = [
    (0xF325, 0x8862),  # U+00CA U+0304
    (0xF327, 0x8864),  # U+00CA U+030C
    (0xF344, 0x88A3),  # U+00EA U+0304
    (0xF346, 0x88A5),  # U+00EA U+030C
]

# Seven Big5 codes that the charmap leaves out. Plain Big5 tables give them
# U+02CD (0xA1C5), U+FFE3 (0xA1C3), U+2574 (0xA15A), or make them duplicates
# of other codes: 0xA2CC and 0xA2CE of the hanzi U+5341 (0xA451) and U+5345
# (0xA4CA), 0xA1FE and 0xA240 of the solidi U+FF0F (0xA241) and U+FF3C
# (0xA242). They keep a row each, keyed by U+FFFD, so that no code is lost.
# Should a charmap give one of them a code point, the U+FFFD row replaces it:
# U+02CD, U+FFE3 and U+2574 then keep no row, and U+5341, U+5345, U+FF0F and
# U+FF3C one row each, as the checks below demand. Listed in stored order.
REPLACEMENT_CHAR_CODES = [0xA1C5, 0xA1C3, 0xA2CC, 0xA2CE, 0xA1FE, 0xA240, 0xA15A]
REPLACEMENT_CHAR = 0xFFFD

DEPARTURE_ROWS = COMPOSED_CODE_ROWS + [(REPLACEMENT_CHAR, c) for c in REPLACEMENT_CHAR_CODES]

# ---------------------------------------------------------------------------
# Stored order of the repeated keys. The lookup returns the first row of a run
# of equal keys that its probes hit, so the order inside each run decides which
# code is written for that code point. These orders give the HKSCS-2008 codes
# checked in EXPECTED_LOOKUPS; neither the charmap's order (a stable sort) nor
# an order by Big5 code gives them all.
# ---------------------------------------------------------------------------
REPEATED_KEY_ORDER = {
    0x2550: [0xF9F9, 0xA2A4],
    0x255E: [0xA2A5, 0xF9E9],
    0x2561: [0xF9EB, 0xA2A7],
    0x256A: [0xA2A6, 0xF9EA],
    0x256D: [0xF9FA, 0xA27E],
    0x256E: [0xA2A1, 0xF9FB],
    0x256F: [0xF9FD, 0xA2A3],
    0x2570: [0xF9FC, 0xA2A2],
    REPLACEMENT_CHAR: REPLACEMENT_CHAR_CODES,
}

# ---------------------------------------------------------------------------
# Figures the finished table must show.
# ---------------------------------------------------------------------------
ROW_COUNT = 18470

ROWS_BY_BIG5_RANGE = [  # (first code, last code, rows)
    (0xA140, 0xA3BF, 408),   # Big5 symbols
    (0xA3C0, 0xA3FE, 0),     # unassigned tail of the symbols
    (0xA440, 0xC67E, 5401),  # Big5 frequently used hanzi
    (0xC940, 0xF9D5, 7652),  # Big5 less frequently used hanzi
    (0x8740, 0xA0FE, 3846),  # HKSCS
    (0xC6A1, 0xC8FE, 359),   # HKSCS
    (0xF9D6, 0xF9FE, 41),    # HKSCS
    (0xFA40, 0xFEFE, 763),   # HKSCS
    (0x877A, 0x87DF, 68),    # added by HKSCS-2008 to the 2004 edition
]

ROWS_BY_KEY_RANGE = [  # (first key, last key, rows)
    (0x0000, 0x007F, 0),
    (0x0080, 0x00FF, 30),
    (0x0080, 0x04FF, 181),
    (0x1E00, 0x27BF, 189),
    (0x2E80, 0x33FF, 302),
    (0x3400, 0x4DBF, 574),
    (0x4E00, 0x9FFF, 15352),
    (0x9FCC, 0x9FFF, 0),  # the unified ideographs stop at U+9FCB
    (0xE000, 0xF8FF, 4),
    (0xF900, 0xFAFF, 3),
    (0xFE30, 0xFFFF, 152),
    (0x20000, 0x2A6DF, 1701),
    (0x2A700, 0x2B73F, 1),
    (0x2F800, 0x2FA1F, 11),
    (0x0000, 0xFFFF, 16757),     # Basic Multilingual Plane
    (0x20000, 0x2FFFF, 1713),    # plane 2
    (0x20000, 0x20020, 0),       # plane 2 starts at U+20021
    (0x10000, 0x1FFFF, 0),
    (0x30000, 0xFFFFFFFF, 0),
]

TELLING_ROWS = [  # (key, value)
    (0x00A2, 0xA246),
    (0x3000, 0xA140),
    (0x4E00, 0xA440),
    (0x9FCB, 0x87DF),
    (0x00CA, 0x8866),
    (0x00EA, 0x88A7),
    (0x20021, 0x9C71),
    (0x2ADFF, 0x87DC),
    (0x2F9D4, 0x8FF0),
    (0x5341, 0xA451),
    (0x5345, 0xA4CA),
    (0xFF0F, 0xA241),
    (0xFF3C, 0xA242),
]

SINGLE_ROW_KEYS = [0x5341, 0x5345, 0xFF0F, 0xFF3C]
ABSENT_KEYS = [0x0080, 0x00A1, 0x00FF, 0x02CD, 0x2574, 0xFFE3]

EXPECTED_LOOKUPS = {
    0x2550: 0xF9F9,
    0x255E: 0xA2A5,
    0x2561: 0xA2A7,
    0x256A: 0xA2A6,
    0x256D: 0xF9FA,
    0x256E: 0xF9FB,
    0x256F: 0xA2A3,
    0x2570: 0xA2A2,
    0xFFFD: 0xA15A,
}

EXPECTED_ROW_INDICES = {  # key: indices of its rows, counting from 0
    0x2550: [287, 288],
    0x2570: [326, 327],
    0xFFFD: list(range(16750, 16757)),
}

# ---------------------------------------------------------------------------
# Reading the charmap
# ---------------------------------------------------------------------------
TWO_BYTE_ROW = re.compile(
    r"^(%IRREVERSIBLE%)?<U([0-9A-Fa-f]{4,8})>\s+/x([0-9A-Fa-f]{2})/x([0-9A-Fa-f]{2})(\s|$)")
ONE_BYTE_ROW = re.compile(r"^(%IRREVERSIBLE%)?<U[0-9A-Fa-f]{4,8}>\s+/x[0-9A-Fa-f]{2}(\s|$)")
SEQUENCE_ROW = re.compile(r"^(<U[0-9A-Fa-f]{4,8}>){2,}\s+/x")


def fail(message):
    sys.exit("derive_big5hkscs2008_map: " + message)


def read_charmap_rows(text):
    """Returns the two-byte rows [(ucs, big5)] in charmap order and how many are %IRREVERSIBLE%."""
    rows = []
    irreversible = 0
    in_charmap = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("CHARMAP"):
            in_charmap = True
            continue
        if line.startswith("END CHARMAP"):
            in_charmap = False
            continue
        if not in_charmap:
            continue
        m = TWO_BYTE_ROW.match(line)
        if m:
            rows.append((int(m.group(2), 16), int(m.group(3), 16) << 8 | int(m.group(4), 16)))
            irreversible += 1 if m.group(1) else 0
            continue
        # A comment such as "%<U00CA><U0304> /x88/x62" is no row: only the
        # %IRREVERSIBLE% marker turns a %-line into one.
        if line.startswith("%") or not line.strip() or ONE_BYTE_ROW.match(line):
            continue
        # Sequence rows: their codes get single keys from COMPOSED_CODE_ROWS.
        if SEQUENCE_ROW.match(line):
            continue
        fail("charmap line %d is not a row this script knows: %r" % (number, line))
    return rows, irreversible


def build_rows(charmap_rows):
    """Applies the departures and orders the rows; returns [(ucs, big5)]."""
    by_code = {}
    for ucs, big5 in charmap_rows:
        if big5 in by_code:
            fail("charmap gives 0x%04X twice (U+%04X, U+%04X)" % (big5, by_code[big5], ucs))
        by_code[big5] = ucs
    replaced = [c for _, c in DEPARTURE_ROWS if c in by_code]
    for ucs, big5 in DEPARTURE_ROWS:
        by_code[big5] = ucs

    runs = {}
    for big5, ucs in by_code.items():
        runs.setdefault(ucs, []).append(big5)
    for ucs, codes in runs.items():
        if len(codes) > 1 and ucs not in REPEATED_KEY_ORDER:
            fail("U+%04X has %d rows but no stored order: %s"
                 % (ucs, len(codes), ", ".join("0x%04X" % c for c in sorted(codes))))
    for ucs, order in REPEATED_KEY_ORDER.items():
        if sorted(runs.get(ucs, [])) != sorted(order):
            fail("rows of U+%04X are %s, stored order lists %s"
                 % (ucs, sorted(runs.get(ucs, [])), sorted(order)))

    def position(row):
        ucs, big5 = row
        return (ucs, REPEATED_KEY_ORDER[ucs].index(big5) if ucs in REPEATED_KEY_ORDER else 0)

    return sorted(((ucs, big5) for big5, ucs in by_code.items()), key=position), replaced


# ---------------------------------------------------------------------------
# Checks
# ---------------------------------------------------------------------------
def find_code_pair(rows, last, key):
    """The module's row search, probe for probe; returns the row index or None."""
    lo, hi = 0, last
    while lo <= hi:
        mid = lo + (hi - lo) // 2
        if key < rows[mid][0]:
            hi = mid - 1
        elif key > rows[mid][0]:
            lo = mid + 1
        else:
            return mid
    return None


def shown(x):
    """Codes and code points in hexadecimal, for the failure messages."""
    if isinstance(x, bool) or x is None:
        return str(x)
    if isinstance(x, int):
        return "0x%04X" % x
    if isinstance(x, (list, tuple)):
        return "[" + ", ".join(shown(e) for e in x) + "]"
    return str(x)


def well_formed_code(code):
    lead, trail = code >> 8, code & 0xFF
    return code <= 0xFFFF and 0x87 <= lead <= 0xFE and (0x40 <= trail <= 0x7E or 0xA1 <= trail <= 0xFE)


def check_rows(rows):
    """Returns the list of failed checks (empty when the table is right)."""
    failures = []

    def expect(what, actual, expected, show=shown):
        if actual != expected:
            failures.append("%s: got %s, want %s" % (what, show(actual), show(expected)))

    def expect_count(what, actual, expected):
        expect(what, actual, expected, show=str)

    keys = [k for k, _ in rows]
    values = [v for _, v in rows]
    rows_per_key = collections.Counter(keys)
    last = len(rows) - 1
    expect_count("row count", len(rows), ROW_COUNT)
    expect("keys in non-decreasing order", all(a <= b for a, b in zip(keys, keys[1:])), True)
    expect_count("distinct values", len(set(values)), len(values))
    expect("ill-formed values", [hex(v) for v in values if not well_formed_code(v)], [])
    all_codes = [lead << 8 | trail for lead in range(0x87, 0xFF)
                 for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))]
    expect_count("possible codes with lead bytes 0x87-0xFE", len(all_codes), 18840)
    expect_count("possible codes without a row", len(set(all_codes) - set(values)), 370)

    for lo, hi, count in ROWS_BY_BIG5_RANGE:
        expect_count("rows with values 0x%04X-0x%04X" % (lo, hi), sum(lo <= v <= hi for v in values), count)
    for lo, hi, count in ROWS_BY_KEY_RANGE:
        expect_count("rows with keys U+%04X-U+%04X" % (lo, hi), sum(lo <= k <= hi for k in keys), count)

    expect("first row", rows[0], (0x00A2, 0xA246))
    expect("last row", rows[-1], (0x2F9D4, 0x8FF0))
    expect("first plane-2 row", next(r for r in rows if r[0] >= 0x10000), (0x20021, 0x9C71))
    expect("largest BMP ideograph", max(k for k in keys if 0x4E00 <= k <= 0x9FFF), 0x9FCB)

    def lookup(key):
        i = find_code_pair(rows, last, key)
        return None if i is None else rows[i][1]

    for key, value in TELLING_ROWS + DEPARTURE_ROWS[:len(COMPOSED_CODE_ROWS)]:
        expect("lookup of U+%04X" % key, lookup(key), value)
    for key in SINGLE_ROW_KEYS:
        expect_count("rows with key U+%04X" % key, rows_per_key[key], 1)
    for key in ABSENT_KEYS:
        expect("lookup of U+%04X" % key, lookup(key), None)
    for key, value in EXPECTED_LOOKUPS.items():
        expect("lookup of repeated key U+%04X" % key, lookup(key), value)
        expect("stored order of U+%04X" % key, [v for k, v in rows if k == key], REPEATED_KEY_ORDER[key])
    expect("repeated keys", sorted(k for k, n in rows_per_key.items() if n > 1), sorted(REPEATED_KEY_ORDER))
    for key, indices in EXPECTED_ROW_INDICES.items():
        expect_count("row indices of U+%04X" % key, [i for i, k in enumerate(keys) if k == key], indices)

    # Every key with one row must be found at that row.
    for i, key in enumerate(keys):
        if rows_per_key[key] == 1 and find_code_pair(rows, last, key) != i:
            failures.append("U+%04X (row %d) is not found at its row" % (key, i))
    return failures


# ---------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------
def render(rows, version, charmap_path, charmap_sha256, charmap_counts):
    regular, irreversible = charmap_counts
    lines = [
        "# BIG5-HKSCS2008.txt: the UCS-4 -> Big5-HKSCS:2008 mapping table.",
        "# One row per line, \"U+<key> 0x<Big5 code>\", in table order: by key, the",
        "# rows of a repeated key in the order the lookup needs. Do not edit by hand.",
        "#",
        "# Source: Debian package locales %s, charmap BIG5-HKSCS" % version,
        "#   (%s, sha256 of the uncompressed text %s)." % (charmap_path, charmap_sha256),
        "#   It gives %d two-byte rows, %d of them %%IRREVERSIBLE%%." % (regular + irreversible, irreversible),
        "# Generator: %s, which adds %d rows:" % (SCRIPT_PATH, len(DEPARTURE_ROWS)),
        "#   U+F325 0x8862, U+F327 0x8864, U+F344 0x88A3, U+F346 0x88A5 (codes that",
        "#   stand for two code points) and U+FFFD for 0xA1C5, 0xA1C3, 0xA2CC, 0xA2CE,",
        "#   0xA1FE, 0xA240, 0xA15A (codes the charmap leaves out).",
        "# Regenerate (with that locales package installed):",
        "#   %s" % REGENERATE_COMMAND,
        "#",
        "# Rows: %d" % len(rows),
    ]
    lines += ["U+%04X 0x%04X" % row for row in rows]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--charmap", default=DEFAULT_CHARMAP, help="gzipped glibc charmap BIG5-HKSCS")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="data file to write")
    args = parser.parse_args()

    version = derive_support.locales_version(fail)
    try:
        with gzip.open(args.charmap, "rb") as f:
            raw = f.read()
    except OSError as e:
        fail("cannot read %s: %s" % (args.charmap, e))
    charmap_rows, irreversible = read_charmap_rows(raw.decode("utf-8"))
    rows, replaced = build_rows(charmap_rows)

    failures = check_rows(rows)
    if failures:
        fail("the table fails %d check(s), nothing written:\n  " % len(failures) + "\n  ".join(failures))

    text = render(rows, version, args.charmap, hashlib.sha256(raw).hexdigest(),
                  (len(charmap_rows) - irreversible, irreversible))
    derive_support.write_data_file(args.output, text)
    print("%s: %d rows (%d from the charmap, %d %%IRREVERSIBLE%%; %d added, %d charmap rows replaced)"
          % (args.output, len(rows), len(charmap_rows), irreversible, len(DEPARTURE_ROWS), len(replaced)))


if __name__ == "__main__":
    main()
