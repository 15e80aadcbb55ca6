#!/usr/bin/env bash
# The installer as a user's Windows runs it, in a Wine prefix of its own:
# a silent install puts the files, the Start-menu shortcut and the
# "Apps & features" entry in place, the installed program starts, and the
# entry's own quiet uninstall command removes all of it but the user's
# profile folder.
# Usage: installer_test.sh <setup.exe> <stage folder> <run_and_answer.exe> <product> <version> <publisher> <identifier>
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-display.sh" "$0" "$@"
fi
setup=$1 stage=$2 run_and_answer=$3 product=$4 version=$5 publisher=$6 identifier=$7

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Every Wine command is bounded; a hang fails the step, not the whole run.
bounded() { timeout 60 "$@"; }
windows_value() { bounded wine cmd /c echo "%$1%" | tr -d '\r'; }

bounded wineboot -i >/dev/null 2>&1
local_windows=$(windows_value LOCALAPPDATA)
appdata_windows=$(windows_value APPDATA)
local_unix=$(bounded winepath -u "$local_windows")
appdata_unix=$(bounded winepath -u "$appdata_windows")
install_windows="$local_windows\\Programs\\$product"
install_unix="$local_unix/Programs/$product"
shortcut="$appdata_unix/Microsoft/Windows/Start Menu/Programs/$product.lnk"
key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$identifier"

# What the web view keeps of the user: never the installer's to remove.
profile="$local_unix/$identifier"
mkdir -p "$profile/EBWebView"
echo "the service's login" >"$profile/EBWebView/Cookies"

grep -q "^Magic[[:space:]]*020b" < <(x86_64-w64-mingw32-objdump -p "$setup") ||
  fail "the installer is not a 64-bit program, which Debian's Wine would run without installing anything"

bounded wine "$setup" /S || fail "the silent install ended with $?"

# The files, each the one the build staged.
expected="QovraChat.exe QovraChat.ico Uninstall.exe WebView2Loader-LICENSE.txt WebView2Loader.dll"
installed=$(cd "$install_unix" 2>/dev/null && ls | tr '\n' ' ' | sed 's/ $//') || true
[ "$installed" = "$expected" ] || fail "installed files: '$installed', expected '$expected'"
for file in QovraChat.exe QovraChat.ico WebView2Loader-LICENSE.txt WebView2Loader.dll; do
  cmp -s "$stage/$file" "$install_unix/$file" || fail "$file differs from the staged one"
done
if x86_64-w64-mingw32-objdump -h "$install_unix/QovraChat.exe" | grep -q '\.debug_'; then
  fail "the installed program still carries its debugging data"
fi

# The shortcut starts the installed program.
if [ -f "$shortcut" ]; then
  grep -qaF "$install_windows\\QovraChat.exe" "$shortcut" || fail "the shortcut does not point at the program"
else
  fail "no Start-menu shortcut at $shortcut"
fi

# The "Apps & features" entry, value by value.
entry=$(bounded wine reg query "$key" | tr -d '\r') || fail "no uninstall entry $key"
# "<type> <data>" of one value of the entry.
value_of() { sed -n "s/^    $1    \(REG_[A-Z_]*\)    \(.*\)\$/\1 \2/p" <<<"$entry"; }
expect_value() {
  local got
  got=$(value_of "$1")
  [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2'"
}
expect_value DisplayName "REG_SZ $product"
expect_value DisplayVersion "REG_SZ $version"
expect_value Publisher "REG_SZ $publisher"
expect_value DisplayIcon "REG_SZ $install_windows\\QovraChat.ico"
expect_value UninstallString "REG_SZ \"$install_windows\\Uninstall.exe\""
expect_value QuietUninstallString "REG_SZ \"$install_windows\\Uninstall.exe\" /S"
expect_value InstallLocation "REG_SZ $install_windows"
expect_value NoModify "REG_DWORD 0x1"
expect_value NoRepair "REG_DWORD 0x1"
# The size Windows shows, in KiB, is what the folder holds.
estimated=$(value_of EstimatedSize | cut -d' ' -f2)
actual=$(du -s --apparent-size --block-size=1024 "$install_unix" 2>/dev/null | cut -f1) || actual=0
if [ -z "$estimated" ] || [ $((estimated)) -lt $((actual - 8)) ] || [ $((estimated)) -gt $((actual + 8)) ]; then
  fail "EstimatedSize is '${estimated}' KiB, the folder holds ${actual} KiB"
fi

# The installed program starts. Without a WebView2 runtime it ends at once
# with the program's fatal text and 101, after telling the user in a box.
set +e
bounded wine "$run_and_answer" "$install_windows\\QovraChat.exe" 30000 >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 101 ] || fail "the installed program ended with $status, expected 101: $(cat "$work/err")"
grep -q "^An error occurred while running the application: ." "$work/err" ||
  fail "the installed program did not write the fatal text: $(cat "$work/err")"
if grep -q "^box: " "$work/out"; then
  grep -q "^box: .*WebView2" "$work/out" || fail "the program's message box does not name WebView2: $(cat "$work/out")"
fi

# Uninstalled the way Windows does it silently: the entry's own command. The
# uninstaller copies itself to a temporary folder and returns at once, so
# wait for every process of the prefix to end.
quiet=$(value_of QuietUninstallString | cut -d' ' -f2-)
uninstaller=${quiet%\" /S}
uninstaller=${uninstaller#\"}
bounded wine "$uninstaller" /S || fail "the silent uninstall ended with $?"
bounded wineserver -w || fail "the uninstaller did not end within 60 s"

[ ! -e "$install_unix" ] || fail "the program's folder is still there: $(ls "$install_unix" | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
if bounded wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
[ -f "$profile/EBWebView/Cookies" ] || fail "the uninstaller removed the user's profile folder"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "installed, started and uninstalled silently; the profile folder stayed"
