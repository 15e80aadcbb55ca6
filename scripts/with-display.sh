#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a private Xvfb
# started for the command when there is none. A private display gets a
# session of its own around it: a session bus (without one, the first
# program that wants a bus starts one and notes it below the home) and a
# runtime folder (without one, GLib's settings fall back to the home's
# cache).
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  export XDG_RUNTIME_DIR=$runtime
fi
xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" dbus-run-session -- "$@"
