# What the installer tests share; sourced. The build passes the facts in the
# environment (tests/win32/installer/CMakeLists.txt). Each test gets a copy
# of the template prefix and a home of its own: nothing reaches the user's.
set -euo pipefail

work=$(mktemp -d)
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's own DLLs, nine tenths of a prefix and never changed by a test, are
# hard links to the template's; everything else is a copy.
mkdir -p "$WINEPREFIX"
tar -C "$QOVRA_PREFIX_TEMPLATE/prefix" --exclude=./drive_c/windows/system32 -cf - . | tar -C "$WINEPREFIX" -xf -
cp -al "$QOVRA_PREFIX_TEMPLATE/prefix/drive_c/windows/system32" "$WINEPREFIX/drive_c/windows/"
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

product=$QOVRA_PRODUCT version=$QOVRA_VERSION identifier=$QOVRA_IDENTIFIER
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  if [ "$failures" -gt 0 ]; then exit 1; fi
  echo "$1"
}
# Every Wine command is bounded; a hang fails the step, not the whole run.
bounded() { timeout 90 "$@"; }
# Runs a command and puts its exit code in $status, whatever it is.
run() {
  set +e
  "$@"
  status=$?
  set -e
}
windows_value() { bounded wine cmd /c echo "%$1%" | tr -d '\r'; }
unix_path() { bounded winepath -u "$1"; }

local_windows=$(windows_value LOCALAPPDATA)
local_unix=$(unix_path "$local_windows")
appdata_unix=$(unix_path "$(windows_value APPDATA)")
programdata_unix=$(unix_path "$(windows_value ProgramData)")
program_files_windows=$(windows_value ProgramW6432)
user_dir_windows="$local_windows\\Programs\\$product"
user_dir=$(unix_path "$user_dir_windows")
user_shortcut="$appdata_unix/Microsoft/Windows/Start Menu/Programs/$product.lnk"
user_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$identifier"
machine_dir_windows="$program_files_windows\\$product"
machine_dir=$(unix_path "$machine_dir_windows")
machine_shortcut="$programdata_unix/Microsoft/Windows/Start Menu/Programs/$product.lnk"
machine_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$identifier"
# What the web view keeps of the user: never removed unless the user says.
profile="$local_unix/$identifier"

driver() { bounded wine "$QOVRA_DRIVER" "$@"; }

# One value of a registry key as "<type> <data>", or nothing.
reg_value() {
  local out attempt
  # reg says why when a key or value is missing; a failing exit without a
  # word is Wine giving up before reg ran, now and then under a full
  # parallel leg, and is asked again.
  for attempt in 1 2 3; do
    out=$(bounded wine reg query "$1" /v "$2" 2>&1) && break
    [ -z "$out" ] || break
  done
  tr -d '\r' <<<"$out" | sed -n "s/^    $2    \(REG_[A-Z_]*\)    \(.*\)\$/\1 \2/p" || true
}
installed_version() { reg_value "$1" DisplayVersion | cut -d' ' -f2-; }

# An installer of another version from the same staged files, as cheap as
# one run of makensis. Usage: make_installer <version> <output>
make_installer() {
  local defines
  IFS='|' read -r -a defines <<<"$QOVRA_NSIS_DEFINES"
  "$QOVRA_MAKENSIS" -V1 -WX "${defines[@]}" "-DVERSION=$1" "-DVERSION_QUAD=$1.0" "-DOUTFILE=$2" "$QOVRA_NSI" >/dev/null
}

# Waits for every process of the prefix to end (the uninstaller returns at
# once and goes on from a copy of itself).
settle() { bounded wineserver -w || fail "the prefix's programs did not end"; }

# The installed program, running with the test's stand-in loader so that it
# opens its window without a web view runtime. Usage: start_program <folder (Unix)> <folder (Windows)>
start_program() {
  cp "$QOVRA_STUB_LOADER" "$1/WebView2Loader.dll"
  wine "$2\\$product.exe" >"$work/program.out" 2>&1 &
  program_pid=$!
  driver window="$QOVRA_WINDOW_CLASS" || fail "the program's window did not open"
}

# The runtime as the installer looks for it, installed for this user.
fake_runtime() {
  bounded wine reg add 'HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' \
    /v pv /t REG_SZ /d 120.0.2210.91 /f >/dev/null
}
