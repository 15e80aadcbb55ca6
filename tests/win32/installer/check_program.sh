#!/usr/bin/env bash
# What Windows and Explorer read from QovraChat.exe without running it: a
# 64-bit GUI program with the loader's hardening flags, importing only
# Windows' own DLLs (the WebView2 loader is loaded at run time), carrying
# its icon, its version and its manifest.
# Usage: check_program.sh <QovraChat.exe> <objdump> <windres> <product> <version> <maker>
set -euo pipefail
exe=$1 objdump=$2 windres=$3 product=$4 version=$5 maker=$6

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headers=$("$objdump" -p "$exe")
grep -q "^Magic[[:space:]]*020b" <<<"$headers" || fail "not a PE32+ image"
grep -q "^Subsystem.*(Windows GUI)" <<<"$headers" || fail "not of the GUI subsystem"
for flag in DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA; do
  grep -qw "$flag" <<<"$headers" || fail "DllCharacteristics lack $flag"
done

# DLLs that come with every Windows this program supports.
windows_dlls=(kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll comctl32.dll
  comdlg32.dll shlwapi.dll dwmapi.dll shcore.dll uxtheme.dll bcrypt.dll crypt32.dll msvcrt.dll ucrtbase.dll
  version.dll ws2_32.dll imm32.dll winmm.dll ntdll.dll iphlpapi.dll)
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]')
[ -n "$imports" ] || fail "no import table found"
for dll in $imports; do
  case $dll in api-ms-win-*) continue ;; esac
  [[ " ${windows_dlls[*]} " == *" $dll "* ]] || fail "imports $dll, which is not part of Windows"
done

resources=$("$windres" -J coff -O rc -i "$exe") || fail "no resources can be read"
expect_resource() { grep -qF -- "$1" <<<"$resources" || fail "resources lack: $1"; }
expect_resource "1 14 /* RT_GROUP_ICON */"
# The icon group lists 16, 24, 32, 48, 64 and 256 (written as 0) pixels.
for side in '\020' '\030' '\040' '\060' '\100' '\000'; do
  expect_resource "\"$side$side\\000\\000\", 1, 32,"
done
expect_resource "FILEVERSION ${version//./, }, 0"
expect_resource "FILETYPE 0x1"
for pair in "CompanyName:$maker" "FileDescription:$product" "FileVersion:$version" \
  "ProductName:$product" "ProductVersion:$version" "OriginalFilename:$product.exe"; do
  expect_resource "VALUE \"${pair%%:*}\", \"${pair#*:}\""
done
expect_resource "1 24 /* RT_MANIFEST */"
manifest=$(sed -n '/RT_MANIFEST/,/^END/p' <<<"$resources")
for id in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
  1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  grep -qF "{$id}" <<<"$manifest" || fail "the manifest lacks supportedOS {$id}"
done
grep -qF 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' <<<"$manifest" ||
  fail "the manifest lacks the Common Controls 6 dependency"
grep -qF 'level=""asInvoker""' <<<"$manifest" || fail "the manifest does not run the program asInvoker"
# The program makes its own DPI awareness call; a manifest entry would win.
if grep -qiE '<dpiAware|<dpiAwareness' <<<"$manifest"; then fail "the manifest sets DPI awareness"; fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "QovraChat.exe: PE32+ GUI, hardened, Windows imports only, icon, version $version and manifest"
