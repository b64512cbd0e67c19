#!/usr/bin/env python3
"""Runs the behaviour tests of a build once under valgrind memcheck.

    tests/reliability/run-valgrind.py <build-dir> [ctest selection options...]

The tests are those ctest lists for the build (by default all but the ones
labelled "exhaustive": the sweeps cover value ranges, not memory paths, and
take minutes under valgrind; further ctest options such as -E narrow it).
GoogleTest cases of one executable run in one valgrind process with a filter
that names them all, so that valgrind starts once per executable rather than
once per case; other tests run as ctest would run them. Skipped, and listed:
tests whose program is not built in the build tree (a shell script, cmake or
valgrind itself), and programs that define malloc themselves (allocation-
failure tests), whose allocator valgrind would replace. Runs ICV_JOBS programs
at once (default: the CPUs this process may run on), the largest first.
Exit status 1 when valgrind reports an error or a test fails, else 0.
"""
import concurrent.futures
import functools
import json
import os
import subprocess
import sys
import time

VALGRIND = [
    "valgrind", "--tool=memcheck", "--error-exitcode=1", "--leak-check=full",
    "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
    "--track-fds=no", "--quiet",
]


@functools.lru_cache(maxsize=None)
def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


@functools.lru_cache(maxsize=None)  # asked once per program, not once per test
def replaces_allocator(path):
    """Defines malloc itself (an allocation-failure test): valgrind's allocator
    would take the place of its own, so its cases cannot run there."""
    syms = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True,
                          text=True).stdout.split()
    return "malloc" in syms or "calloc" in syms


def in_tree(path, build):
    """A program of this build, not a tool that a test drives (a shell, cmake, valgrind)."""
    return os.path.realpath(path).startswith(os.path.realpath(build) + os.sep)


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def jobs():
    value = os.environ.get("ICV_JOBS", "")
    if value:
        if not value.isdigit() or int(value) < 1:
            sys.exit("ICV_JOBS=%r is not a whole number >= 1" % value)
        return int(value)
    return len(os.sched_getaffinity(0))


def run_under_valgrind(run):
    name, cmd, cwd, env = run
    environ = dict(os.environ)
    for kv in env:
        k, _, v = kv.partition("=")
        environ[k] = v
    t0 = time.time()
    proc = subprocess.run(VALGRIND + cmd, cwd=cwd, env=environ,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace")
    return name, proc, time.time() - t0


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build, selection = argv[1], argv[2:]
    if not any(a in ("-L", "-LE", "--label-regex", "--label-exclude") for a in selection):
        selection = ["-LE", "exhaustive"] + selection
    listing = subprocess.run(
        ["ctest", "--test-dir", build, "--show-only=json-v1"] + selection,
        check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]

    groups = {}  # (program, cwd, env) -> [gtest names], or None for a plain test
    plain, skipped = [], []
    for t in tests:
        cmd = t.get("command")
        if not cmd:
            continue
        props = properties(t)
        if props.get("DISABLED"):
            continue
        env = tuple(props.get("ENVIRONMENT", []))
        cwd = props.get("WORKING_DIRECTORY", build)
        if not (is_elf(cmd[0]) and in_tree(cmd[0], build)):
            skipped.append((t["name"], "not a program of this build"))
            continue
        if replaces_allocator(cmd[0]):
            skipped.append((t["name"], "replaces the allocator"))
            continue
        filters = [a for a in cmd[1:] if a.startswith("--gtest_filter=")]
        if filters and len(cmd) <= 3:
            groups.setdefault((cmd[0], cwd, env), []).append(filters[0].split("=", 1)[1])
        else:
            plain.append((t["name"], cmd, cwd, env))

    # The programs with most cases first, so that no long one starts last.
    runs = [(os.path.basename(p) + " (%d cases)" % len(names),
             [p, "--gtest_filter=" + ":".join(names)], cwd, env)
            for (p, cwd, env), names in sorted(groups.items(), key=lambda g: -len(g[1]))]
    runs += plain

    failed = []
    start = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs()) as pool:
        for name, proc, seconds in pool.map(run_under_valgrind, runs):
            status = "ok" if proc.returncode == 0 else "FAILED (exit %d)" % proc.returncode
            print("%-60s %s  %.1fs" % (name, status, seconds), flush=True)
            if proc.returncode != 0:
                print(proc.stdout[-20000:])
                failed.append(name)
    for name, why in skipped:
        print("%-60s skipped: %s" % (name, why))
    print("%d runs, %d failed, %.0fs" % (len(runs), len(failed), time.time() - start))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
