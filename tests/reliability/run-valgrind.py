#!/usr/bin/env python3
"""Runs the behaviour tests of a build once under valgrind memcheck.

    tests/reliability/run-valgrind.py <build-dir> [ctest selection options...]

The tests are those ctest lists for the build (by default all but the ones
labelled "exhaustive": the sweeps cover value ranges, not memory paths, and
take minutes under valgrind; further ctest options such as -E narrow it).
GoogleTest cases of one executable run in one valgrind process with a filter
that names them all, so that valgrind starts once per executable rather than
once per case; other programs of the build run as ctest would run them.

A test that is a script (bash) runs as such, and each program of this build
that it is given, in its environment or its arguments (icvconv and the tools
of the icvconv tests), is replaced by a launcher that runs it under valgrind:
the test fails when one of those runs reports an error.

Skipped, and counted by reason: tests that run no program of this build
(cmake scripts, scripts given only libraries or folders), tests that run
valgrind themselves, and programs that define malloc themselves or scripts
that preload such a library (allocation-failure tests), whose allocator
valgrind would replace. Runs ICV_JOBS tests at once (default: the CPUs this
process may run on), the largest first.
Exit status 1 when valgrind reports an error or a test fails, else 0.
"""
import collections
import concurrent.futures
import functools
import glob
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time

VALGRIND = [
    "valgrind", "--tool=memcheck", "--error-exitcode=1", "--leak-check=full",
    "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
    "--track-fds=no", "--quiet",
]


# What the launcher of a script's programs runs: the program's own exit status
# stays as it is (the script checks it), the report goes to a file per process
# whose ERROR SUMMARY line says whether there were errors. valgrind by its full
# path: some scripts run programs with another PATH or as another user.
LAUNCHED = [shutil.which("valgrind") or "valgrind"] + [
    a for a in VALGRIND[1:] if a not in ("--error-exitcode=1", "--quiet")]


@functools.lru_cache(maxsize=None)
def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


@functools.lru_cache(maxsize=None)
def is_program(path):
    """An ELF file that runs (it names an interpreter), not a shared library."""
    if not (is_elf(path) and os.access(path, os.X_OK)):
        return False
    with open(path, "rb") as f:
        header = f.read(64)
        if header[4] != 2:  # ELFCLASS64 only: the build is x86-64
            return False
        phoff, = struct.unpack_from("<Q", header, 32)
        phentsize, phnum = struct.unpack_from("<HH", header, 54)
        for i in range(phnum):
            f.seek(phoff + i * phentsize)
            if struct.unpack("<I", f.read(4))[0] == 3:  # PT_INTERP
                return True
    return False


@functools.lru_cache(maxsize=None)  # asked once per program, not once per test
def replaces_allocator(path):
    """Defines malloc itself (an allocation-failure test): valgrind's allocator
    would take the place of its own, so its cases cannot run there."""
    syms = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True,
                          text=True).stdout.split()
    return "malloc" in syms or "calloc" in syms


def preloads(cmd):
    """A script that sets LD_PRELOAD for the programs it runs: the launcher,
    itself a shell script, would get the library too."""
    script = next((a for a in cmd[1:] if os.path.isfile(a)), None)
    if script is None:
        return False
    with open(script, errors="replace") as f:
        return "LD_PRELOAD=" in f.read()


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


def environment(env):
    environ = dict(os.environ)
    for kv in env:
        k, _, v = kv.partition("=")
        environ[k] = v
    return environ


def run_under_valgrind(run):
    """A program of the build, under valgrind: (status, output)."""
    proc = subprocess.run(VALGRIND + run.cmd, cwd=run.cwd, env=environment(run.env),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace")
    if proc.returncode == 0:
        return "ok", ""
    return "FAILED (exit %d)" % proc.returncode, proc.stdout[-20000:]


def write_launcher(path, program, logs):
    """A program that runs `program` under valgrind with its report in `logs`."""
    q = shlex.quote
    with open(path, "w") as f:
        # The report goes through a descriptor opened here, far above the
        # standard ones: with --log-file valgrind's own file takes the place
        # of a standard descriptor the test closed, so the program would find
        # it open. exec keeps the process, so $$ is the program's pid.
        f.write("#!/bin/bash\n"
                'exec 199>>%s/valgrind.$$.log\n'
                'exec %s --log-fd=199 %s "$@"\n'
                % (q(logs), " ".join(map(q, LAUNCHED)), q(program)))
    os.chmod(path, 0o755)


def run_script(run, work):
    """A script test, the programs it is given launched under valgrind:
    (status, output), and its counts of runs in run.counts."""
    logs = tempfile.mkdtemp(dir=work)
    os.chmod(logs, 0o1777)  # scripts run some programs as another user
    launchers = {}
    for i, program in enumerate(sorted(run.programs)):
        launchers[program] = os.path.join(logs, "%d-%s" % (i, os.path.basename(program)))
        write_launcher(launchers[program], program, logs)
    env = [k + "=" + launchers.get(v, v) for k, _, v in (kv.partition("=") for kv in run.env)]
    cmd = [launchers.get(a, a) for a in run.cmd]
    proc = subprocess.run(cmd, cwd=run.cwd, env=environment(env), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    reports = []
    reports_seen = glob.glob(os.path.join(logs, "valgrind.*.log"))
    for log in reports_seen:
        with open(log, errors="replace") as f:
            text = f.read()
        # A process that forks without exec shares its report.
        if any(int(n) > 0 for n in re.findall(r"ERROR SUMMARY: (\d+) errors", text)):
            reports.append(text)
    run.counts["valgrind"] = len(reports_seen)
    if reports:
        return ("FAILED (valgrind reported errors in %d of %d runs)" % (len(reports), len(reports_seen)),
                "\n".join(reports)[-20000:] + proc.stdout[-5000:])
    if run.skip_code is not None and proc.returncode == run.skip_code:
        lines = proc.stdout.strip().splitlines()
        return "skipped", lines[-1] if lines else ""
    if proc.returncode != 0:
        return "FAILED (exit %d)" % proc.returncode, proc.stdout[-20000:]
    return "ok", ""


class Run:
    def __init__(self, name, cmd, cwd, env, programs=(), skip_code=None):
        self.name, self.cmd, self.cwd, self.env = name, cmd, cwd, env
        self.programs, self.skip_code = set(programs), skip_code
        self.counts = {}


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

    groups = {}  # (program, cwd, env) -> [gtest names]
    plain, scripts, skipped = [], [], []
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
            given = [kv.partition("=")[2] for kv in env] + cmd[1:]
            programs = [p for p in given if in_tree(p, build) and is_program(p)]
            if os.path.basename(cmd[0]) == "valgrind":
                skipped.append((t["name"], "runs valgrind itself"))
            elif programs and preloads(cmd):
                skipped.append((t["name"], "a script that preloads a library of its own (an "
                                "allocator) into the programs it runs: valgrind would replace it"))
            elif not programs and os.path.basename(cmd[0]) == "cmake":
                skipped.append((t["name"], "a cmake script: runs no program of this build"))
            elif not programs:
                skipped.append((t["name"], "a script given no program of this build "
                                "(only libraries, folders or files)"))
            else:
                scripts.append(Run(t["name"], cmd, cwd, env, programs,
                                   props.get("SKIP_RETURN_CODE")))
            continue
        if replaces_allocator(cmd[0]):
            skipped.append((t["name"], "defines malloc itself, which valgrind would replace"))
            continue
        filters = [a for a in cmd[1:] if a.startswith("--gtest_filter=")]
        if filters and len(cmd) <= 3:
            groups.setdefault((cmd[0], cwd, env), []).append(filters[0].split("=", 1)[1])
        else:
            plain.append(Run(t["name"], cmd, cwd, env))

    # The programs with most cases first, so that no long one starts last;
    # the scripts, which start valgrind once per program they run, before them.
    # A filter is one argument, which Linux caps at 128 KiB: a program whose
    # names are longer runs in as many processes as its filter needs.
    def filter_chunks(names, most=100_000):
        chunk, size = [], 0
        for name in names:
            if chunk and size + len(name) + 1 > most:
                yield chunk
                chunk, size = [], 0
            chunk.append(name)
            size += len(name) + 1
        if chunk:
            yield chunk

    runs = scripts + [Run(os.path.basename(p) + " (%d cases)" % len(chunk),
                          [p, "--gtest_filter=" + ":".join(chunk)], cwd, env)
                      for (p, cwd, env), names in sorted(groups.items(), key=lambda g: -len(g[1]))
                      for chunk in filter_chunks(names)]
    runs += plain

    failed = []
    skipped_runs = 0
    start = time.time()
    with tempfile.TemporaryDirectory(prefix="run-valgrind.") as work, \
         concurrent.futures.ThreadPoolExecutor(max_workers=jobs()) as pool:
        os.chmod(work, 0o755)
        def timed(run):
            t0 = time.time()
            status, output = run_script(run, work) if run.programs else run_under_valgrind(run)
            return run, status, output, time.time() - t0
        for run, status, output, seconds in pool.map(timed, runs):
            name = run.name
            if run.programs:
                name += " (script: %d runs under valgrind)" % run.counts["valgrind"]
            if status == "skipped":
                skipped.append((run.name, output))
                skipped_runs += 1
                continue
            print("%-60s %s  %.1fs" % (name, status, seconds), flush=True)
            if status != "ok":
                print(output)
                failed.append(run.name)
    for name, why in skipped:
        print("%-60s skipped: %s" % (name, why))

    print("%d runs, %d failed, %.0fs" % (len(runs) - skipped_runs, len(failed), time.time() - start))
    if scripts:
        launched = sum(r.counts.get("valgrind", 0) for r in scripts)
        print("%d script tests, their programs run %d times under valgrind" % (len(scripts), launched))
    for r in scripts:
        if r.counts.get("valgrind") == 0:
            print("  %s: no run under valgrind (the programs it ran are not the ones given)" % r.name)
    if skipped:
        print("%d tests skipped:" % len(skipped))
        by_reason = collections.defaultdict(list)
        for name, why in skipped:
            by_reason[why].append(name)
        for why, names in sorted(by_reason.items(), key=lambda r: -len(r[1])):
            shown = ", ".join(names[:3]) + (" and %d more" % (len(names) - 3) if len(names) > 3 else "")
            print("  %4d  %s  (%s)" % (len(names), why, shown))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
