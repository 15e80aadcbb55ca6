#!/usr/bin/env python3
"""wine_run.py PROGRAM [ARGUMENT ...]

Runs a GoogleTest program of the Windows build under Wine, as its test
runner. Two things Wine does now and then under a full parallel leg are
Wine's, not the program's, and are told apart from the program's own
results:

- Wine gives up before the program runs (no line of it printed, a failing
  exit): it is started again, twice at most.
- The program has printed its last result line and Wine does not end the
  process: it is ended after a grace period and its exit is the result the
  program printed.
- The program has printed that every test passed, and Wine's own Linux
  side then fails its exit in the C library's loader ("Inconsistency
  detected by ld.so: dl-fini.c", glibc racing a library still being loaded
  by another of Wine's threads): the results stand.

Each is said on standard error, so the leg's log shows it.
"""

import subprocess
import sys
import threading

STARTS = 3
# Wine ends a finished test program in well under a second.
EXIT_GRACE = 30

# gtest_main's first line, printed before any test.
STARTED = "Running main() from"
# gtest's summary: the last lines of a run, the second only with failures.
SUMMARY_PASSED = "[  PASSED  ]"
SUMMARY_FAILED = "[  FAILED  ]"
RAN = "[==========]"
# glibc's loader, never the Windows program's: only Wine's Linux side has it.
LOADER_EXIT_FAULT = "Inconsistency detected by ld.so: dl-fini.c"


def run_once(command):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
    lines = []
    finished = threading.Event()  # the program printed its summary
    failed = False

    def read():
        nonlocal failed
        for raw in process.stdout:
            line = raw.decode("utf-8", "replace")
            lines.append(line)
            sys.stdout.write(line)
            sys.stdout.flush()
            if line.startswith(SUMMARY_FAILED):
                failed = True
            # "[==========] N tests from M test suites ran." comes just before
            # the summary lines.
            if line.startswith(RAN) and line.rstrip().endswith("ran.") or line.startswith(SUMMARY_PASSED):
                finished.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    while True:
        try:
            code = process.wait(timeout=1)
            break
        except subprocess.TimeoutExpired:
            pass
        if finished.is_set():
            try:
                code = process.wait(timeout=EXIT_GRACE)
                break
            except subprocess.TimeoutExpired:
                reader.join(timeout=2)
                process.kill()
                process.wait()
                code = 1 if failed else 0
                print(f"wine_run: Wine did not end the program {EXIT_GRACE} s after its results; "
                      f"ended it, and its results stand", file=sys.stderr, flush=True)
                return code, lines
    reader.join(timeout=5)
    passed = finished.is_set() and not failed and any(line.startswith(SUMMARY_PASSED) for line in lines)
    if code != 0 and passed and any(line.startswith(LOADER_EXIT_FAULT) for line in lines):
        print(f"wine_run: Wine's exit failed in glibc's loader ({code}) after every test passed; "
              f"the results stand", file=sys.stderr, flush=True)
        return 0, lines
    return code, lines


def main():
    command = ["wine"] + sys.argv[1:]
    for start in range(1, STARTS + 1):
        code, lines = run_once(command)
        started = any(line.startswith(STARTED) for line in lines)
        if code == 0 or started or start == STARTS:
            return code
        print(f"wine_run: Wine ended with {code} before the program printed anything; starting it again",
              file=sys.stderr, flush=True)
    return 1


if __name__ == "__main__":
    sys.exit(main())
