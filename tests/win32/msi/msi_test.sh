#!/usr/bin/env bash
# The MSI as an administrator deploys it, in a Wine prefix of its own:
# refused while the setup program's install for all users is there, an
# older version installed silently, this one over it (replacing it), the
# older one again (refused), then this one removed, leaving the prefix's
# files and registry as they were before.
# Usage: msi_test.sh <msi> <wixl> <wxs> <wixl arguments, ;-separated> <stage folder> <product> <version> <maker>
#                    <identifier>
set -euo pipefail
msi=$1 wixl=$2 wxs=$3 wixl_arguments=$4 stage=$5 product=$6 version=$7 maker=$8 identifier=$9
IFS=';' read -r -a wixl_arguments <<<"$wixl_arguments"

work=$(mktemp -d)
# Silent installs show no window: off the shared display, where they could
# take the foreground from a test that asks for it.
unset DISPLAY WAYLAND_DISPLAY
# Wine's menu builder would write the shortcut's launcher under $HOME.
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Every Wine command is bounded; a hang fails the step, not the whole run.
bounded() { timeout 60 "$@"; }
# msiexec returns before the installer service is done with the prefix.
msiexec() {
  local status=0
  bounded wine msiexec "$@" || status=$?
  bounded wineserver -w
  return "$status"
}

# The older version: the same files and upgrade code, its own product code.
older=0.0.1
(cd "$stage" && "$wixl" "${wixl_arguments[@]}" -D Version=$older -D ProductCode="$(cat /proc/sys/kernel/random/uuid)" \
  -o "$work/older.msi" "$wxs")

bounded wineboot -i >/dev/null 2>&1
bounded wineserver -w
drive=$WINEPREFIX/drive_c
# What the prefix holds before: files and the registry's software keys,
# the temporary folders aside.
snapshot() {
  (cd "$drive" && find . -path ./windows/temp -prune -o -path './users/*/AppData/Local/Temp' -prune -o -print | sort)
  for hive in HKLM HKCU; do
    bounded wine reg export "$hive\\Software" "C:\\snapshot.reg" /y >/dev/null
    iconv -f UTF-16LE -t UTF-8 "$drive/snapshot.reg" | tr -d '\r' | grep -v '^$'
    rm -f "$drive/snapshot.reg"
  done
}
# A fresh prefix may still be registering Wine's own parts after wineboot
# returns: the snapshot is taken once two in a row agree.
snapshot >"$work/before"
settled=0
for _ in 1 2 3 4 5 6 7 8 9 10; do
  snapshot >"$work/again"
  if cmp -s "$work/before" "$work/again"; then settled=1; break; fi
  mv "$work/again" "$work/before"
done
[ "$settled" = 1 ] || { echo "the fresh prefix never settled"; exit 1; }

uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# "<key>" of every uninstall entry named after the product.
entries_of_product() {
  bounded wine reg query "$uninstall_root" /s | tr -d '\r' |
    awk -v name="$product" '/^HKEY_/ { key = $0 } $1 == "DisplayName" && $3 == name { print key }'
}

# The setup program's entry, as its install for all users leaves it: the
# MSI would share its folder.
setup_key="$uninstall_root\\$identifier"
bounded wine reg add "$setup_key" /v UninstallString /d "\"C:\\Program Files\\$product\\Uninstall.exe\"" /f >/dev/null
if msiexec /i "Z:$(tr / '\\' <<<"$msi")" /qn; then
  fail "the MSI installed over the setup program's install for all users"
fi
[ -z "$(entries_of_product)" ] || fail "the refused install left an uninstall entry"
bounded wine reg delete "$setup_key" /f >/dev/null

msiexec /i "Z:$(tr / '\\' <<<"$work/older.msi")" /qn || fail "installing version $older ended with $?"
[ "$(entries_of_product | wc -l)" = 1 ] || fail "version $older has no uninstall entry"

log_windows="C:\\install.log"
msiexec /i "Z:$(tr / '\\' <<<"$msi")" /qn /l*v "$log_windows" || fail "installing over version $older ended with $?"
# Wine writes the log in ANSI, Windows may write UTF-16: its text is ASCII.
log=$(tr -d '\r\0' <"$drive/install.log")
# Where this Windows keeps what the MSI asks for.
property() { sed -n "s/^Property(S): $1 = \\(.*\\)\$/\\1/p" <<<"$log" | tail -n1; }
install_windows="$(property ProgramFiles64Folder)$product"
install_unix=$(bounded winepath -u "$install_windows")
shortcut=$(bounded winepath -u "$(property ProgramMenuFolder)$product.lnk")
[ -n "$(property ProgramFiles64Folder)" ] || fail "the install log names no ProgramFiles64Folder"

# The files, each the staged one.
expected="QovraChat.exe QovraChat.ico WebView2Loader-LICENSE.txt WebView2Loader.dll"
installed=$(cd "$install_unix" 2>/dev/null && ls | tr '\n' ' ' | sed 's/ $//') || true
[ "$installed" = "$expected" ] || fail "installed files: '$installed', expected '$expected'"
for file in $expected; do
  cmp -s "$stage/$file" "$install_unix/$file" || fail "$file differs from the staged one"
done

if [ -f "$shortcut" ]; then
  grep -qaF "$install_windows\\QovraChat.exe" "$shortcut" || fail "the shortcut does not point at the program"
else
  fail "no Start-menu shortcut at $shortcut"
fi

# One entry, this version's, replacing the older one's.
keys=$(entries_of_product)
[ "$(wc -l <<<"$keys")" = 1 ] || fail "uninstall entries after the upgrade: $(tr '\n' ' ' <<<"$keys")"
key=$(head -n1 <<<"$keys")
product_code=${key##*\\}
entry=$(bounded wine reg query "$key" | tr -d '\r')
value_of() { sed -n "s/^    $1    \(REG_[A-Z_]*\)    \(.*\)\$/\1 \2/p" <<<"$entry"; }
expect_value() {
  local got
  got=$(value_of "$1")
  [ "$got" = "$2" ] || fail "$1 is '$got', expected '$2'"
}
expect_value DisplayName "REG_SZ $product"
expect_value DisplayVersion "REG_SZ $version"
expect_value Publisher "REG_SZ $maker"
expect_value InstallLocation "REG_SZ $install_windows\\"
expect_value UninstallString "REG_EXPAND_SZ MsiExec.exe /X$product_code"
expect_value NoModify "REG_DWORD 0x1"
expect_value NoRepair "REG_DWORD 0x1"
# Apps & features shows an MSI's icon from the installer's own record.
icon=$(bounded wine reg query 'HKLM\Software\Classes\Installer\Products' /s | tr -d '\r' |
  sed -n 's/^    ProductIcon    REG_SZ    //p' | head -n1)
if [ -z "$icon" ]; then
  fail "no ProductIcon for Apps & features"
else
  [ -s "$(bounded winepath -u "$icon")" ] || fail "the ProductIcon $icon is not there"
fi

# A downgrade is refused and changes nothing.
if msiexec /i "Z:$(tr / '\\' <<<"$work/older.msi")" /qn; then
  fail "version $older installed over $version"
fi
[ "$(entries_of_product)" = "$key" ] || fail "the refused downgrade changed the uninstall entries"
cmp -s "$stage/QovraChat.exe" "$install_unix/QovraChat.exe" || fail "the refused downgrade changed the program"

# Removed as an administrator does it silently, by product code.
msiexec /x "$product_code" /qn || fail "the silent uninstall ended with $?"
rm -f "$drive/install.log"
snapshot >"$work/after"
# Windows Installer's own folder and empty keys, made when it first runs,
# are the system's; anything of the product's in them would still show.
skeleton='^\+(\./windows/Installer|\[HKEY_LOCAL_MACHINE\\Software\\(Classes\\Installer(\\(Features|Products|UpgradeCodes))?|Microsoft\\Windows\\CurrentVersion\\Installer\\(UpgradeCodes|UserData(\\S-1-5-18(\\(Components|Products))?)?))\])$'
left=$(diff "$work/before" "$work/after" | sed -n 's/^> /+/p; s/^< /-/p' | grep -Ev "$skeleton" || true)
[ -z "$left" ] || fail "the uninstall left the prefix changed:
$left"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "version $older replaced by $version, the downgrade refused, and the uninstall left nothing"
