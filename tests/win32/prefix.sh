#!/bin/sh
# prefix.sh DIR [null]
# A fresh Wine prefix of a test's own: linked from the one the caller
# runs in (WINEPREFIX, the Windows leg's) when there is one, which takes a
# few MB instead of a whole prefix's 700, else made by wineboot. With
# "null", windows live in Wine's null display driver.
set -e
dir=$(realpath -m "$1")
WINEPREFIX=$dir wineserver -k 2>/dev/null || true
from=${WINEPREFIX:-}
if [ -n "$from" ] && [ -f "$from/system.reg" ] && [ "$(realpath -m "$from")" != "$dir" ]; then
  "$(dirname "$0")/window/fixture.sh" copy-prefix "$dir" "$from"
else
  rm -rf "$dir"
  mkdir -p "$dir"
  # No Mono or Gecko installer: under a display it would ask and wait.
  WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" wineboot -i >/dev/null 2>&1
fi
export WINEPREFIX="$dir" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ "${2:-}" = null ]; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
fi
wineserver -w
