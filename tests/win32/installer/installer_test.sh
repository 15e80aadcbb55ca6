#!/usr/bin/env bash
# The installer as a user's Windows runs it silently: it puts the files, the
# Start-menu shortcut and the "Apps & features" entry in place and ends with
# 0, the installed program starts, and the entry's own quiet uninstall
# command removes all of it but the user's profile folder.
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-display.sh" "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
setup=$QOVRA_SETUP stage=$QOVRA_STAGE

mkdir -p "$profile/EBWebView"
echo "the service's login" >"$profile/EBWebView/Cookies"

grep -q "^Magic[[:space:]]*020b" < <(x86_64-w64-mingw32-objdump -p "$setup") ||
  fail "the installer is not a 64-bit program, which Debian's Wine would run without installing anything"

run bounded wine "$setup" /S
[ "$status" -eq 0 ] || fail "the silent install ended with $status, expected 0"

# The files, each the one the build staged.
expected="QovraChat.exe QovraChat.ico Uninstall.exe WebView2Loader-LICENSE.txt WebView2Loader.dll"
installed=$(cd "$user_dir" 2>/dev/null && ls | tr '\n' ' ' | sed 's/ $//') || true
[ "$installed" = "$expected" ] || fail "installed files: '$installed', expected '$expected'"
for file in QovraChat.exe QovraChat.ico WebView2Loader-LICENSE.txt WebView2Loader.dll; do
  cmp -s "$stage/$file" "$user_dir/$file" || fail "$file differs from the staged one"
done
# Explorer names the maker in the properties of the installer and the
# uninstaller as in those of the program.
for exe in "$setup" "$user_dir/Uninstall.exe"; do
  company=$(x86_64-w64-mingw32-windres -J coff -O rc -i "$exe" 2>/dev/null | sed -n 's/.*VALUE "CompanyName", "\(.*\)"/\1/p')
  [ "$company" = "$QOVRA_MAKER" ] || fail "$(basename "$exe") names the company '$company', expected '$QOVRA_MAKER'"
done
if x86_64-w64-mingw32-objdump -h "$user_dir/QovraChat.exe" | grep -q '\.debug_'; then
  fail "the installed program still carries its debugging data"
fi

if [ -f "$user_shortcut" ]; then
  grep -qaF "$user_dir_windows\\QovraChat.exe" "$user_shortcut" || fail "the shortcut does not point at the program"
else
  fail "no Start-menu shortcut at $user_shortcut"
fi
# Wine's menu builder is off: nothing of the shortcut reaches a home.
if [ -n "$(find "$HOME" -name '*QovraChat*' -print -quit)" ]; then
  fail "something of the install reached the home folder: $(find "$HOME" -name '*QovraChat*')"
fi

# The "Apps & features" entry, value by value.
entry=$(bounded wine reg query "$user_key" | tr -d '\r') || fail "no uninstall entry $user_key"
value_of() { sed -n "s/^    $1    \(REG_[A-Z_]*\)    \(.*\)\$/\1 \2/p" <<<"$entry"; }
expect_value() {
  local got
  got=$(value_of "$1")
  [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2'"
}
expect_value DisplayName "REG_SZ $product"
expect_value DisplayVersion "REG_SZ $version"
expect_value Publisher "REG_SZ $QOVRA_MAKER"
expect_value DisplayIcon "REG_SZ $user_dir_windows\\QovraChat.ico"
expect_value UninstallString "REG_SZ \"$user_dir_windows\\Uninstall.exe\""
expect_value QuietUninstallString "REG_SZ \"$user_dir_windows\\Uninstall.exe\" /S"
expect_value InstallLocation "REG_SZ $user_dir_windows"
expect_value NoModify "REG_DWORD 0x1"
expect_value NoRepair "REG_DWORD 0x1"
# The size Windows shows, in KiB, is what the folder holds.
estimated=$(value_of EstimatedSize | cut -d' ' -f2)
actual=$(du -s --apparent-size --block-size=1024 "$user_dir" 2>/dev/null | cut -f1) || actual=0
if [ -z "$estimated" ] || [ $((estimated)) -lt $((actual - 8)) ] || [ $((estimated)) -gt $((actual + 8)) ]; then
  fail "EstimatedSize is '${estimated}' KiB, the folder holds ${actual} KiB"
fi

# The installed program starts. Without a WebView2 runtime it ends at once
# with the program's fatal text and 101, after telling the user in a box.
run bounded wine "$QOVRA_RUN_AND_ANSWER" "$user_dir_windows\\QovraChat.exe" 30000 >"$work/out" 2>"$work/err"
[ "$status" -eq 101 ] || fail "the installed program ended with $status, expected 101: $(cat "$work/err")"
grep -q "^An error occurred while running the application: ." "$work/err" ||
  fail "the installed program did not write the fatal text: $(cat "$work/err")"
if grep -q "^box: " "$work/out"; then
  grep -q "^box: .*WebView2" "$work/out" || fail "the program's message box does not name WebView2: $(cat "$work/out")"
fi

# Uninstalled the way Windows does it silently: the entry's own command.
quiet=$(value_of QuietUninstallString | cut -d' ' -f2-)
uninstaller=${quiet%\" /S}
uninstaller=${uninstaller#\"}
bounded wine "$uninstaller" /S || fail "the silent uninstall ended with $?"
settle

[ ! -e "$user_dir" ] || fail "the program's folder is still there: $(ls "$user_dir" | tr '\n' ' ')"
[ ! -e "$user_shortcut" ] || fail "the Start-menu shortcut is still there"
if bounded wine reg query "$user_key" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
[ -f "$profile/EBWebView/Cookies" ] || fail "the silent uninstaller removed the user's profile folder"

finish "installed, started and uninstalled silently; the profile folder stayed"
