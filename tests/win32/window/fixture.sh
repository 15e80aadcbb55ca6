#!/usr/bin/env bash
# Fixtures of the window tests: a private X display with a window manager,
# and Wine prefixes made for them.
#   fixture.sh start-display DIR | stop-display DIR
#   fixture.sh make-prefix DIR DPI | end-prefix DIR
#   fixture.sh make-template DIR DPI: a prefix made once and kept, for
#   tests that each make their own from it
#   fixture.sh copy-prefix DIR TEMPLATE: a prefix of a test's own, at once
# A prefix is made from the one the caller runs in (WINEPREFIX, the Windows
# leg's) when there is one, else by wineboot.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")

# What Wine only reads is linked, which takes no room and no time; what a
# program writes in place (the registry, the user folders, the .ini files)
# is copied.
link_prefix() {
  local from=$1 to=$2
  rm -rf "$to"
  mkdir -p "$to"
  cp -al "$from/drive_c" "$to/" 2>/dev/null || { rm -rf "$to/drive_c"; cp -a "$from/drive_c" "$to/"; }
  rm -rf "$to/drive_c/users" "$to/drive_c/ProgramData" "$to"/drive_c/windows/*.ini
  cp -a "$from/drive_c/users" "$from/drive_c/ProgramData" "$to/drive_c/"
  cp -a "$from"/drive_c/windows/*.ini "$to/drive_c/windows/"
  cp -a "$from"/*.reg "$from/.update-timestamp" "$from/dosdevices" "$to/"
}

case "$action" in
  start-display)
    "$0" stop-display "$dir" || true
    rm -rf "$dir"
    mkdir -p "$dir"
    # Xvfb names its display on the descriptor once it listens, and openbox
    # runs its start-up command once it manages the screen: each is waited
    # for by reading a pipe, bounded by read's time-out.
    mkfifo "$dir/xvfb.fifo" "$dir/openbox.fifo"
    # Opened both ways, so that no open blocks and read's time-out holds.
    exec 4<>"$dir/xvfb.fifo" 5<>"$dir/openbox.fifo"
    setsid Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$dir/xvfb.fifo" 4>&- 5>&- >"$dir/xvfb.log" 2>&1 </dev/null &
    echo $! >"$dir/xvfb.pid"
    if ! read -r -t 30 -u 4 number; then
      echo "Xvfb named no display" >&2
      cat "$dir/xvfb.log" >&2
      exit 1
    fi
    display=":$number"
    echo "$display" >"$dir/display"
    DISPLAY=$display setsid openbox --sm-disable --startup "sh -c 'echo up >$dir/openbox.fifo'" \
      4>&- 5>&- >"$dir/openbox.log" 2>&1 </dev/null &
    echo $! >"$dir/openbox.pid"
    if ! read -r -t 30 -u 5 _; then
      echo "openbox did not start" >&2
      cat "$dir/openbox.log" >&2
      exit 1
    fi
    ;;
  stop-display)
    for name in openbox xvfb; do
      if [ -f "$dir/$name.pid" ]; then
        kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
        rm -f "$dir/$name.pid"
      fi
    done
    ;;
  make-prefix)
    dpi=$3
    template=$(realpath -m "${WINEPREFIX:-$dir}")
    # No Mono or Gecko, and no menus or file types written to the home.
    export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    if [ "$template" != "$dir" ] && [ -f "$template/system.reg" ]; then
      link_prefix "$template" "$dir"
    else
      rm -rf "$dir"
      mkdir -p "$dir"
      wineboot -i >"$dir/../$(basename "$dir").boot.log" 2>&1
    fi
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    # mailto: goes to this program, found through PATH, instead of the
    # absolute /usr/bin/open.
    wine reg add 'HKCU\Software\Wine\WineBrowser' /v Mailers /t REG_SZ /d xdg-email /f >/dev/null
    wineserver -w
    ;;
  make-template)
    if [ -f "$dir/system.reg" ] && [ -f "$dir/.made" ]; then exit 0; fi
    "$0" make-prefix "$dir" "$3"
    touch "$dir/.made"
    ;;
  copy-prefix)
    link_prefix "$(realpath -m "$3")" "$dir"
    ;;
  end-prefix)
    WINEPREFIX=$dir wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac
