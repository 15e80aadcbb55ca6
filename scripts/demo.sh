#!/usr/bin/env bash
# Serves the demo page in demo/ on this machine and starts a build of
# QovraChat whose application address is that page: the whole program,
# bridge included, without the network.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display; run it inside a desktop session (or set DISPLAY)" >&2
  exit 1
fi
scripts/install-deps.sh run
port=${QOVRA_DEMO_PORT:-18780}
build=${QOVRA_BUILD_DIR:-build/demo}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOVRA_BUILD_TESTS=OFF -DQOVRA_BUILD_BENCHMARKS=OFF \
  -DQOVRA_APP_URL="http://127.0.0.1:$port/" >/dev/null
cmake --build "$build" -j"$(nproc)" --target qovra-chat

/usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory demo >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT
# Wait for the server to listen before the window asks for the page.
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
# The demo keeps its own browser profile, apart from the real one.
XDG_DATA_HOME="$PWD/$build/data" "$build/qovra-chat"
