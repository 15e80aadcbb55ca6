#!/usr/bin/env bash
# Takes the README's screenshot: QovraChat on the demo page, alone on a
# private Xvfb screen, saved as docs/screenshot.png (or the file named).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
if [ -z "${QOVRA_SCREENSHOT_DISPLAY:-}" ]; then
  # Never the user's own display: the picture must not depend on it.
  exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
    env QOVRA_SCREENSHOT_DISPLAY=1 dbus-run-session -- "$0" "$@"
fi

port=${QOVRA_SCREENSHOT_PORT:-18781}
build=${QOVRA_BUILD_DIR:-build/screenshot}
cmake -S . -B "$build" -G Ninja -DQOVRA_BUILD_TESTS=OFF -DQOVRA_BUILD_BENCHMARKS=OFF \
  -DQOVRA_APP_URL="http://127.0.0.1:$port/" >/dev/null
cmake --build "$build" -j"$(nproc)" --target qovra-chat qovra-screen-shot

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

/usr/bin/python3 -u -m http.server "$port" --bind 127.0.0.1 --directory demo >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

# A fresh profile, so nothing from an earlier run shows.
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 \
  "$build/qovra-chat" >"$work/app.log" 2>&1 &
pids+=($!)
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^QovraChat$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"

# The page has settled when the picture has changed from the empty window
# and then stays the same for a second.
shot="$build/tools/qovra-screen-shot"
"$shot" "$work/empty.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
cp "$work/empty.png" "$work/a.png"
same=0
for _ in $(seq 120); do
  sleep 0.25
  "$shot" "$work/b.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  if cmp -s "$work/a.png" "$work/b.png" && ! cmp -s "$work/a.png" "$work/empty.png"; then
    same=$((same + 1))
    [ "$same" -ge 4 ] && break
  else
    same=0
    mv "$work/b.png" "$work/a.png"
  fi
done
if [ "$same" -lt 4 ]; then
  echo "screenshot: the page never settled; the program said:" >&2
  cat "$work/app.log" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
cp "$work/a.png" "$out"
echo "$out: ${WIDTH}x${HEIGHT}, $(stat -c %s "$out") bytes"
