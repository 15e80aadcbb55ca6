#!/usr/bin/env bash
# Only the platform layer (and tests that drive the real window) may see GTK
# or WebKit: the core must build for another platform unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."
leaks=$(git grep -lE '#include *[<"](gtk|gdk|webkit2|webkit|glib|gio|jsc)/' -- '*.cpp' '*.hpp' '*.h' '*.cc' \
  | grep -vE '^(host/gtk/|tests/e2e/|tools/)' || true)
if [ -n "$leaks" ]; then
  echo "GTK/WebKit/GLib headers outside host/gtk:" >&2
  echo "$leaks" >&2
  exit 1
fi
echo "layers: ok"
