#!/usr/bin/env bash
# Builds QovraChat and runs every test of both platforms: on Linux the unit
# tests, the page scripts in headless Chromium and the real window under
# Xvfb; then the Windows leg (scripts/test-windows.sh), the cross build and
# its tests under Wine. Arguments go to the Linux ctest. Fails when either
# platform fails; QOVRA_SKIP_WINDOWS=1 leaves the Windows leg out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${QOVRA_BUILD_DIR:-build/test}
# The tests point the program at a local server instead of the service.
# The end-to-end tests' Windows runs are the Windows leg's (test-windows.sh).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOVRA_WINDOWS_BUILD= \
  -DQOVRA_APP_URL="${QOVRA_TEST_APP_URL:-http://127.0.0.1:18765/}" >/dev/null
cmake --build "$build" -j"$(nproc)"
# No test may write below the user's home: the tests run with an empty home
# of their own, which must still be empty when they end.
home=$(realpath -m "$build/home")
rm -rf "$home" && mkdir -p "$home"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
linux=0
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
  scripts/with-display.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --output-junit "$results" \
  "$@" || linux=$?
scripts/e2e-counts.py linux "$results" "$build" e2e
if [ -n "$(find "$home" -mindepth 1 -print -quit)" ]; then
  echo "test.sh: the tests wrote below their home ($home):" >&2
  find "$home" -mindepth 1 | head -n 20 >&2
  linux=1
fi
windows=0
if [ "${QOVRA_SKIP_WINDOWS:-0}" != 1 ]; then scripts/test-windows.sh || windows=$?; fi
[ "$linux" -eq 0 ] && [ "$windows" -eq 0 ]
