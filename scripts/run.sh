#!/usr/bin/env bash
# Builds QovraChat and starts it on the service.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
build=${QOVRA_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOVRA_BUILD_TESTS=OFF -DQOVRA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target qovra-chat
exec "$build/qovra-chat" "$@"
