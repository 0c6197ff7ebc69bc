#!/usr/bin/env python3
"""Differential test of the interpreter's fast paths.

Generates scripts (script_gen.py) from fixed seeds and runs each through two
builds of the plugin that differ only in VELK_FAST_PATHS, fed Nushell's
request bytes on standard input. Fails on any difference in exit status,
standard output (announcement, printed text and answer bytes) or standard
error, on any sanitizer report, and on a run that does not end in time.

  python3 tests/differential/run.py FAST_PLUGIN GENERAL_PLUGIN
      [--seed S] [--count N] [--jobs J] [--timeout SECONDS] [--show K]
  python3 tests/differential/run.py --print SEED

scripts/test.sh runs it on the two ASan+UBSan builds with the defaults, the
3,000 scripts of seeds 1 to 3000; by hand, e.g. `--seed 100000 --count
20000` runs 20,000 others. Script i of a run is generated from seed S + i,
so `--print S+i` shows it. Standard library only.
"""

import argparse
import concurrent.futures
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True   # leave the source tree as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import plugin_io  # noqa: E402
import script_gen  # noqa: E402

RSS_LIMIT_MB = 3000
SANITIZER_REPORT = re.compile(
    rb"==\d+==ERROR: |runtime error: |SUMMARY: \w+Sanitizer|WARNING: \w+Sanitizer")


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("fast", nargs="?", help="nu_plugin_velk built with its fast paths")
    p.add_argument("general", nargs="?", help="nu_plugin_velk built with VELK_FAST_PATHS=OFF")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--count", type=int, default=3000)
    # Three runs per CPU: a run that awaits a thread still running sleeps in
    # steps of 100 ms, so runs are idle for much of their time.
    p.add_argument("--jobs", type=int, default=3 * len(os.sched_getaffinity(0)))
    p.add_argument("--timeout", type=float, default=60.0, help="for one run of one script")
    p.add_argument("--show", type=int, default=5, help="failures printed in full")
    p.add_argument("--print", type=int, metavar="SEED", help="print the script of SEED and end")
    a = p.parse_args()
    if a.print is None:
        for binary in (a.fast, a.general):
            if not binary or not os.access(binary, os.X_OK):
                p.error("not an executable plugin: %s" % binary)
    return a


def environment():
    env = dict(os.environ)
    env.pop("VELK_LIB_DIR", None)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:halt_on_error=1")
    env.setdefault("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1")
    # A script whose values grow without bound stops with a report instead of
    # taking the machine's memory.
    env["ASAN_OPTIONS"] += ":hard_rss_limit_mb=%d" % RSS_LIMIT_MB
    return env


class Result:
    def __init__(self, seed, source, fast, general):
        self.seed = seed
        self.source = source
        self.fast = fast          # (status, stdout, stderr)
        self.general = general
        self.problems = []
        for name, run in (("fast paths", fast), ("general paths", general)):
            if run[0] is None:
                self.problems.append("the run with %s did not end in time" % name)
            if SANITIZER_REPORT.search(run[2]):
                self.problems.append("sanitizer report in the run with %s" % name)
        for i, what in enumerate(("exit status", "standard output", "standard error")):
            if fast[i] != general[i]:
                self.problems.append("%s differs" % what)
        self.outcome = plugin_io.outcome(fast[0], fast[1])


def check(seed, binaries, env, timeout):
    source = script_gen.generate(seed)
    request = plugin_io.velk_execute_request(source)
    runs = [plugin_io.run_plugin(b, request, env, timeout) for b in binaries]
    return Result(seed, source, *runs)


def shown(data, limit=4000):
    text = data.decode("utf-8", "replace")
    return text if len(text) <= limit else text[:limit] + "\n... (%d more bytes)" % (
        len(text) - limit)


def report(r):
    print("=" * 72)
    print("seed %d: %s" % (r.seed, "; ".join(r.problems)))
    print("--- script")
    print(r.source, end="")
    for name, run in (("fast paths", r.fast), ("general paths", r.general)):
        print("--- with %s: exit status %s, %s" % (name, run[0], plugin_io.outcome(run[0], run[1])))
        print("stdout: %r" % run[1][:2000])
        print("stderr:")
        print(shown(run[2]))


def main():
    a = parse_args()
    if a.print is not None:
        print(script_gen.generate(a.print), end="")
        return 0
    env = environment()
    binaries = [os.path.abspath(a.fast), os.path.abspath(a.general)]
    counts = {}
    failures = []
    with tempfile.TemporaryDirectory() as cwd:
        os.chdir(cwd)   # the scripts touch no files; whatever they leave goes with it
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            futures = [pool.submit(check, a.seed + i, binaries, env, a.timeout)
                       for i in range(a.count)]
            for f in concurrent.futures.as_completed(futures):
                r = f.result()
                counts[r.outcome] = counts.get(r.outcome, 0) + 1
                if r.problems:
                    failures.append(r)
    failures.sort(key=lambda r: r.seed)
    for r in failures[:a.show]:
        report(r)
    compiled = a.count - counts.get("compile error", 0)
    print("differential: %d scripts (seeds %d to %d): %d compiled, %d ran to a value, "
          "%d stopped; %d with problems"
          % (a.count, a.seed, a.seed + a.count - 1, compiled, counts.get("value", 0),
             counts.get("stopped", 0), len(failures)))
    odd = {k: v for k, v in counts.items() if k not in ("value", "stopped", "compile error")}
    if odd:
        print("other outcomes: %s" % odd)
    if failures:
        print("failing seeds: %s" % " ".join(str(r.seed) for r in failures))
        return 1
    if compiled * 2 < a.count:
        # Scripts that do not compile test nothing: the generator has drifted
        # away from the language.
        print("fewer than half the scripts compiled")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
