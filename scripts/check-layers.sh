#!/usr/bin/env bash
# The layers stack one way: base <- config <- host core <- bridge <- commands
# <- start-up, with the platform layers beside host core. Only host/gtk (and
# tests that drive the real window) may see GTK or WebKit, and only
# host/win32 (and the Windows tests) may see Windows, COM or WebView2
# headers, so the core builds for both platforms unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."

# layer folder | project folders its sources may include ("resources" are the
# build's embedded files)
layers=(
  "base|base"
  "src/config|base src/config resources"
  "host|base src/config host resources"
  "host/gtk|base src/config host host/gtk resources"
  "host/win32|base src/config host host/win32 resources"
  "bridge|base src/config host bridge resources"
  "commands|base src/config host bridge commands"
  "src/main|base src/config host bridge commands src/main"
)

status=0
leaks=$(git grep -lE '#include *[<"](gtk|gdk|webkit2|webkit|glib|gio|jsc)/' -- '*.cpp' '*.hpp' '*.h' '*.cc' \
  | grep -vE '^(host/gtk/|tests/e2e/|tools/)' || true)
if [ -n "$leaks" ]; then
  echo "GTK/WebKit/GLib headers outside host/gtk:" >&2
  echo "$leaks" >&2
  status=1
fi
# Windows' own headers, COM's and the WebView2 SDK's, in any spelling.
windows_headers='windows|winuser|winbase|windef|winnt|wtypes|shlobj|shellapi|shlwapi|shobjidl|objbase|ole2|oleidl|objidl|unknwn|combaseapi|commctrl|dwmapi|shellscalingapi|dbghelp|processthreadsapi|webview2|webview2environmentoptions|wrl(/[a-z_/]+)?|comdef|comip|atlbase|eventtoken|winsock2|ws2tcpip'
leaks=$(git grep -liE "#include *[<\"]($windows_headers)(\.h)?[>\"]" -- '*.cpp' '*.hpp' '*.h' '*.cc' '*.c' \
  | grep -vE '^(host/win32/|tests/win32/)' || true)
if [ -n "$leaks" ]; then
  echo "Windows/COM/WebView2 headers outside host/win32:" >&2
  echo "$leaks" >&2
  status=1
fi

# The include's folder: "host/gtk/x.hpp" -> host/gtk, "bridge/events/x.hpp" -> bridge.
folder_of() {
  case "$1" in
    host/gtk/*) echo host/gtk ;;
    host/win32/*) echo host/win32 ;;
    src/*/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

for entry in "${layers[@]}"; do
  dir=${entry%%|*}
  allowed=" ${entry#*|} "
  files=$(git ls-files -- "$dir/*.cpp" "$dir/*.hpp" "$dir/*.h")
  [ "$dir" = host ] && files=$(grep -vE '^host/(gtk|win32)/' <<<"$files" || true)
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

# The two platform layers have the same shape: a job both of them do lives
# in a file of the same name in each, so one is a hop from the other.
for job in platform ui_dispatcher window_host window_answers web_view web_view_settings profile theme \
  placement monitors border_resize file_drop local_protocol page_messages shell_opener page_recovery problem_page; do
  for layer in host/gtk host/win32; do
    if [ ! -f "$layer/$job.cpp" ]; then
      echo "$layer/$job.cpp is missing: both platform layers name the job \"$job\" alike" >&2
      status=1
    fi
  done
done

[ "$status" -eq 0 ] && echo "layers: ok"
exit "$status"
