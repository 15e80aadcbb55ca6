#!/usr/bin/env python3
"""The end-to-end tests' lines of a CI log, from the JUnit file of a ctest
run (ctest --output-junit):

  e2e NAME: N passed, N failed, N skipped
  skipped CAPABILITY (why): TEST, TEST...

  scripts/e2e-counts.py NAME JUNIT BUILD LABEL

Only the tests of BUILD labelled exactly LABEL count; one of them that did
not run at all counts as failed. A skipped test's reason is the line its
skip printed ("capability: why")."""
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

name, junit, build, label = sys.argv[1:5]
listed = subprocess.run(["ctest", "--test-dir", build, "-N", "-L", "^%s$" % label],
                        capture_output=True, text=True, check=True).stdout
wanted = set(re.findall(r"^\s*Test\s+#\d+: (\S+)", listed, re.M))
counts = {"passed": 0, "failed": 0, "skipped": 0}
reasons = {}
seen = set()
try:
    cases = ElementTree.parse(junit).getroot().iter("testcase")
except (OSError, ElementTree.ParseError):
    cases = []
for case in cases:
    test = case.get("name")
    if test not in wanted:
        continue
    seen.add(test)
    if case.find("skipped") is not None:
        counts["skipped"] += 1
        output = case.findtext("system-out") or ""
        found = re.search(r": Skipped\n(.*)\n", output)
        reasons.setdefault(found.group(1) if found else "no reason given", []).append(test)
    elif case.find("failure") is not None or case.get("status") != "run":
        counts["failed"] += 1
    else:
        counts["passed"] += 1
counts["failed"] += len(wanted - seen)
print("e2e %s: %d passed, %d failed, %d skipped" % (name, counts["passed"], counts["failed"], counts["skipped"]))
for reason, tests in sorted(reasons.items()):
    print("  skipped %s: %s" % (reason, ", ".join(sorted(tests))))
