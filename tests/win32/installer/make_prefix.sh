#!/usr/bin/env bash
# Makes the Wine prefix every installer test starts from a copy of, once
# per build: wineboot takes far longer than a copy.
# Usage: make_prefix.sh <folder>
set -euo pipefail
template=$1
[ -f "$template/done" ] && exit 0
rm -rf "$template"
mkdir -p "$template/home"
# Wine links the prefix's user folders to these, never the user's own.
export HOME=$template/home XDG_DATA_HOME=$template/home/.local/share XDG_CONFIG_HOME=$template/home/.config
export WINEPREFIX=$template/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
timeout 120 wineboot -i >/dev/null 2>&1
timeout 60 wineserver -w
# A prefix saved half (a full disk, say) lacks the folders' variables.
if ! grep -q '"ProgramData"' "$WINEPREFIX/system.reg"; then
  echo "the template prefix in $template was not made completely"
  exit 1
fi
touch "$template/done"
