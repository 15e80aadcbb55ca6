#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a private Xvfb
# started for the command when there is none. A private display gets a
# session bus of its own too: without one, the first program that wants a
# bus starts one for the display and notes it below the home.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" dbus-run-session -- "$@"
