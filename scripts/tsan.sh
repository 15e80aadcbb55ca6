#!/usr/bin/env bash
# Builds the unit tests and the platform layer's GLib-level tests with
# ThreadSanitizer (clang) and runs them. Fails on any report: the first one
# ends its test process.
#
#   scripts/tsan.sh                      every unit and GLib-level test
#   scripts/tsan.sh -R RouterStress      only the tests ctest selects
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${QOVRA_TSAN_BUILD_DIR:-build/tsan}

# -O1 keeps the reports' stacks readable without the cost of -O0.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DQOVRA_TSAN=ON -DQOVRA_BUILD_BENCHMARKS=OFF >/dev/null
# The catalogues' template, for the unit test that every text is translated.
targets=(qovra_gtk_tests qovra_translations)
for dir in tests/unit/*/; do targets+=("qovra_$(basename "$dir")_tests"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=4"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -L '^(unit|gtk)$' "$@"
