#!/bin/sh
# wine_prefix.sh <prefix> [null]
# Makes a Wine prefix once for the fakes' tests. With "null", windows live in
# Wine's null display driver: the stub's tests need windows, not a screen.
set -e
prefix=$1
[ -f "$prefix/system.reg" ] && exit 0
mkdir -p "$prefix"
# No Mono or Gecko installer: under a display it would ask and wait.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i
if [ "$2" = null ]; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
fi
wineserver -w
