#!/usr/bin/env python3
"""What a ctest run's JUnit file (Testing/results.xml) tells, for test.sh.

    scripts/ctest-report.py failed <results.xml>    each failed test with its whole output
    scripts/ctest-report.py skipped <results.xml>   how many tests were skipped, by reason

A skipped test's reason is the message of its GTEST_SKIP, else the last line
the test printed (scripts that exit with their skip code say why), else what
ctest says (a test disabled, a skip regular expression matched).
"""
import collections
import re
import sys
import xml.etree.ElementTree as ET

GTEST_SKIP = re.compile(r": Skipped\n(.*?)\n?\[  SKIPPED \]", re.S)


def skip_reason(case):
    out = case.findtext("system-out") or ""
    m = GTEST_SKIP.search(out)
    if m:
        return " ".join(m.group(1).split()) or "GTEST_SKIP without a message"
    lines = [line.strip() for line in out.splitlines() if line.strip()]
    if lines:
        return lines[-1]
    if case.get("status") == "disabled":
        return "disabled"
    skipped = case.find("skipped")
    return (skipped.get("message") if skipped is not None else "") or "no reason given"


def is_skipped(case):
    return case.get("status") in ("notrun", "disabled") or case.find("skipped") is not None


def failed(cases):
    for case in cases:
        if case.get("status") in ("fail", "failed") or case.find("failure") is not None:
            failure = case.find("failure")
            why = failure.get("message", "") if failure is not None else ""
            print("--- %s (%s)" % (case.get("name"), why or "failed"))
            print((case.findtext("system-out") or "").rstrip())


def test_of(case):
    """The test a case belongs to: its name without gtest's parameter."""
    name = case.get("name").split("  # GetParam()")[0]
    return name.rsplit("/", 1)[0] if name.count("/") > 1 else name


def skipped(cases):
    reasons = collections.defaultdict(collections.Counter)  # reason -> test -> cases
    for case in cases:
        if is_skipped(case):
            reasons[skip_reason(case)][test_of(case)] += 1
    total = sum(sum(tests.values()) for tests in reasons.values())
    print("%d tests skipped%s" % (total, ":" if total else ""))
    for why, tests in sorted(reasons.items(), key=lambda r: -sum(r[1].values())):
        first = next(iter(tests))
        where = first if len(tests) == 1 else "%d tests, e.g. %s" % (len(tests), first)
        print("  %4d  %s  (%s)" % (sum(tests.values()), why, where))


def main(argv):
    if len(argv) != 3 or argv[1] not in ("failed", "skipped"):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        cases = list(ET.parse(argv[2]).getroot().iter("testcase"))
    except (OSError, ET.ParseError):
        return 0  # no run to report on: the build or the configuration failed
    {"failed": failed, "skipped": skipped}[argv[1]](cases)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
