#!/usr/bin/env bash
# The end-to-end tests' line of a CI log: "e2e NAME: N passed, N failed, N
# skipped", for the tests of BUILD labelled exactly LABEL, from the output
# of a ctest run that ran them (LOG). A test of the label that did not run
# counts as failed.
#   scripts/e2e-counts.sh NAME BUILD LABEL LOG
set -euo pipefail
name=$1 build=$2 label=$3 log=$4
ctest --test-dir "$build" -N -L "^$label\$" | sed -nE 's/^ *Test +#[0-9]+: (.*)$/\1/p' |
  awk -v name="$name" '
    NR == FNR { result[$0] = ""; next }
    match($0, /Test +#[0-9]+: [^ ]+ /) {
      test = substr($0, RSTART, RLENGTH); sub(/Test +#[0-9]+: /, "", test); sub(/ $/, "", test)
      if (!(test in result)) next
      if ($0 ~ /\*\*\*Skipped/) result[test] = "skipped"
      else if ($0 ~ / Passed /) result[test] = "passed"
      else result[test] = "failed"
    }
    END {
      for (test in result) {
        if (result[test] == "") result[test] = "failed"
        count[result[test]]++
      }
      printf "e2e %s: %d passed, %d failed, %d skipped\n", name, count["passed"], count["failed"], count["skipped"]
    }' - "$log"
