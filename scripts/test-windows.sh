#!/usr/bin/env bash
# The Windows leg: one cross build of QovraChat for 64-bit Windows in a
# folder of its own, and its tests under Wine with an X display (the core's
# unit tests, the Win32 layer's window tests, the installer test, and the
# runtime stand-in's tests when there are any). Ends with the line
# "windows: N passed, N failed" and fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's Wine runs x86-64 Windows programs only on amd64 machines.
arch=$(dpkg --print-architecture)
if [ "$arch" != amd64 ]; then
  echo "windows: skipped: this machine is $arch, and Wine runs x86-64 Windows programs only on amd64"
  exit 0
fi

# A leg that cannot get as far as its tests still ends with its line, the
# step that stopped it counted as the one failure.
give_up() {
  echo "windows: $1"
  echo "windows: 0 passed, 1 failed"
  exit 1
}

scripts/install-deps.sh || give_up "installing the build's packages failed"
deps=$(scripts/windows-deps.sh) || give_up "making the Windows build's libraries and SDK failed"
# A folder of its own: the README's build/windows stays the build a user ships.
build=$(realpath -m "${QOVRA_WINDOWS_BUILD_DIR:-build/windows-test}")
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Never the user's own ~/.wine nor their home: Wine links the prefix's user
# folders to $HOME and its menu builder writes launchers and icons below it,
# so the leg runs with a home of its own, and the menu builder never runs.
# The build runs the test programs to list their tests, so it gets a prefix
# of its own, made before anything runs in it in parallel. Mono and Gecko
# are never installed into it.
export HOME=$build/home XDG_CONFIG_HOME=$build/home/.config XDG_DATA_HOME=$build/home/.local/share \
  XDG_CACHE_HOME=$build/home/.cache
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$build" "$HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 120 wineboot -i >/dev/null 2>&1 || give_up "making the build's Wine prefix failed"
fi

if ! { cmake -S . -B "$build" -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DQOVRA_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOVRA_APP_URL="${QOVRA_TEST_APP_URL:-http://127.0.0.1:18765/}" >/dev/null &&
  cmake --build "$build" -j"$(nproc)"; }; then
  give_up "the cross build failed"
fi

# The build's server, started without a display, would serve the tests'
# first programs under theirs.
timeout 60 wineserver -k 2>/dev/null || true

# The tests get an empty home of their own, which must still be empty when
# they end: no test writes below the user's home.
test_home=$build/test-home
rm -rf "$test_home" && mkdir -p "$test_home"
set +e
HOME=$test_home XDG_CONFIG_HOME=$test_home/.config XDG_DATA_HOME=$test_home/.local/share \
  XDG_CACHE_HOME=$test_home/.cache scripts/with-display.sh ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)" \
  -L '^(unit|windows|standin)$' 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

# ctest's summary: "<p>% tests passed, <failed> tests failed out of <total>".
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)
[ -n "$summary" ] || give_up "ctest ended with $status before its summary"
failed=$(sed -E 's/.* passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
if [ -n "$(find "$test_home" -mindepth 1 -print -quit)" ]; then
  echo "windows: the tests wrote below their home ($test_home):"
  find "$test_home" -mindepth 1 | head -n 20
  failed=$((failed + 1)) total=$((total + 1))
fi
echo "windows: $((total - failed)) passed, $failed failed"
# What the unit programs' runner put down to Wine rather than to a test.
hiccups=$(grep -h '^wine_run: ' "$build"/Testing/Temporary/LastTest*.log 2>/dev/null || true)
if [ -n "$hiccups" ]; then
  echo "windows: Wine's own hiccups, told apart from the results:"
  sed 's/^/  /' <<<"$hiccups"
fi

# The end-to-end suite on this build's program under Wine: the tests are
# the Linux ones, built natively in the Linux leg's build (scripts/test.sh),
# told to drive this program instead.
native=${QOVRA_BUILD_DIR:-build/test}
e2e_results=$(mktemp)
trap 'rm -f "$log" "$e2e_results"' EXIT
e2e=0
if cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOVRA_WINDOWS_BUILD="$build" \
  -DQOVRA_APP_URL="${QOVRA_TEST_APP_URL:-http://127.0.0.1:18765/}" >/dev/null &&
  cmake --build "$native" -j"$(nproc)" --target qovra_e2e_tests >/dev/null; then
  HOME=$test_home XDG_CONFIG_HOME=$test_home/.config XDG_DATA_HOME=$test_home/.local/share \
    XDG_CACHE_HOME=$test_home/.cache ctest --test-dir "$native" --output-on-failure --no-tests=error \
    -j"$(nproc)" -L '^e2e_windows$' --output-junit "$e2e_results" || e2e=$?
else
  echo "windows: the end-to-end tests' native build failed"
  e2e=1
fi
scripts/e2e-counts.py windows "$e2e_results" "$native" e2e_windows
if [ -n "$(find "$test_home" -mindepth 1 -print -quit)" ]; then
  echo "windows: the end-to-end tests wrote below their home ($test_home):"
  find "$test_home" -mindepth 1 | head -n 20
  e2e=1
fi
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$e2e" -ne 0 ]; then exit 1; fi
