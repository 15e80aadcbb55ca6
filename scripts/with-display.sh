#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a private Xvfb
# started for the command when there is none.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" "$@"
