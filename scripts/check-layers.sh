#!/usr/bin/env bash
# The layers stack one way: base <- config <- host core <- bridge <- commands
# <- start-up, with the platform layer beside host core. Only the platform
# layer (and tests that drive the real window) may see GTK or WebKit, so the
# core builds for another platform unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."

# layer folder | project folders its sources may include ("resources" are the
# build's embedded files)
layers=(
  "base|base"
  "src/config|base src/config resources"
  "host|base src/config host resources"
  "host/gtk|base src/config host host/gtk resources"
  "bridge|base src/config host bridge resources"
  "commands|base src/config host bridge commands"
  "src/main|base src/config host host/gtk bridge commands src/main"
)

status=0
leaks=$(git grep -lE '#include *[<"](gtk|gdk|webkit2|webkit|glib|gio|jsc)/' -- '*.cpp' '*.hpp' '*.h' '*.cc' \
  | grep -vE '^(host/gtk/|tests/e2e/|tools/)' || true)
if [ -n "$leaks" ]; then
  echo "GTK/WebKit/GLib headers outside host/gtk:" >&2
  echo "$leaks" >&2
  status=1
fi

# The include's folder: "host/gtk/x.hpp" -> host/gtk, "bridge/events/x.hpp" -> bridge.
folder_of() {
  case "$1" in
    host/gtk/*) echo host/gtk ;;
    src/*/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

for entry in "${layers[@]}"; do
  dir=${entry%%|*}
  allowed=" ${entry#*|} "
  files=$(git ls-files -- "$dir/*.cpp" "$dir/*.hpp" "$dir/*.h")
  [ "$dir" = host ] && files=$(grep -v '^host/gtk/' <<<"$files" || true)
  for f in $files; do
    while IFS= read -r inc; do
      [ -n "$inc" ] || continue
      target=$(folder_of "$inc")
      [ -n "$target" ] || continue
      if [[ "$allowed" != *" $target "* ]]; then
        echo "$f includes \"$inc\": $dir may not depend on $target" >&2
        status=1
      fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$f")
  done
done

[ "$status" -eq 0 ] && echo "layers: ok"
exit "$status"
