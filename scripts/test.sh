#!/usr/bin/env bash
# Builds QovraChat and runs every test: unit tests, the page scripts in
# headless Chromium, and the real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${QOVRA_BUILD_DIR:-build/test}
# The tests point the program at a local server instead of the service.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOVRA_APP_URL="${QOVRA_TEST_APP_URL:-http://127.0.0.1:18765/}" >/dev/null
cmake --build "$build" -j"$(nproc)"
exec scripts/with-display.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
