#!/usr/bin/env bash
# Runs the README's command blocks as written, in their order, in a fresh
# clone of this checkout's HEAD, as a newcomer would: the builds, the Debian
# package installed and removed with apt, the staged install, the Windows
# build and its installer's commands under Wine, and the two programs that
# open a window, until their window shows. Blocks that the CI run executes
# itself, or that measure for minutes on an idle machine, are only checked
# for their syntax and the files they name; each says so with its reason.
# Ends with "readme: N passed, N failed, N skipped".
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

work=$(mktemp -d)
cleanup() {
  # The package may be left installed by a block that failed half-way.
  if dpkg-query -W -f='${Status}' qovra-chat 2>/dev/null | grep -q 'install ok installed'; then
    apt-get remove -y -qq qovra-chat >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
git clone --quiet --no-hardlinks "$source_dir" "$work/clone"
mkdir -p "$work/bin"
printf '#!/bin/sh\nexec /usr/bin/sudo --preserve-env=DESTDIR "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/sudo"
cd "$work/clone"

# Extracts block K (1-based) as "<language> <first line number>" then its text.
blocks=$(awk '
  /^```/ { if (inside) { inside = 0; print "\036" } else { inside = 1; lang = substr($0, 4); printf "\035%s %d\n", lang, NR + 1 }; next }
  inside { print }' README.md)

passed=0 failed=0 skipped=0
report() { echo "readme: line $2: $1${3:+ ($3)}"; }

# Waits for the program's window on the leg's own display, then ends the
# command that started it; the program counts as started once it shows.
run_until_window() {
  local log=$1; shift
  # The program keeps its profile below a home of the check's own.
  mkdir -p "$work/home"
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$work/home" "$@" >"$log" 2>&1 &
  local pid=$! found=1
  for _ in $(seq 600); do
    if xdotool search --onlyvisible --name '^QovraChat$' >/dev/null 2>&1; then found=0; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  pkill -TERM -P "$pid" 2>/dev/null || true
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return $found
}

# A Windows command line, run by Wine's cmd in a prefix of the check's own.
# A batch file keeps the line's quoting as cmd reads it. The setup
# program's exit code 3 says it replaced a copy: a success (README, Install).
run_bat_line() {
  printf '@%s\r\n' "$1" >"$work/line.bat"
  local status=0
  wine cmd /c "$(winepath -w "$work/line.bat" 2>/dev/null)" || status=$?
  if [ "$status" = 3 ] && [[ "$1" == *-setup.exe* ]]; then status=0; fi
  return "$status"
}

while IFS= read -r -d $'\036' block; do
  block=${block#*$'\035'}
  header=${block%%$'\n'*}
  text=${block#*$'\n'}
  lang=${header%% *}
  line=${header##* }
  first=$(grep -v '^\s*\(#\|$\)' <<<"$text" | head -n1)
  case "$lang" in
    sh) ;;
    bat)
      # The installer's commands: the installer the Windows block built,
      # each block in a fresh prefix of its own, as on a machine of its own,
      # under the check's display.
      setup=$(ls build/windows/*-setup.exe 2>/dev/null | head -n1 || true)
      if [ -z "$setup" ]; then report "failed: no installer built before this block" "$line"; failed=$((failed + 1)); continue; fi
      status=0
      (
        export HOME=$work/home WINEPREFIX=$work/wine-$line WINEDEBUG=-all \
          WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
        mkdir -p "$HOME" "$WINEPREFIX"
        cd "$(dirname "$setup")"
        while IFS= read -r cmdline; do
          [ -n "$cmdline" ] || continue
          echo "$cmdline" >"$work/bat.line"
          run_bat_line "$cmdline" >"$work/bat.log" 2>&1 || exit $?
        done <<<"$text"
        # An uninstaller goes on from a copy of itself after its command ends.
        wineserver -w
      ) || status=$?
      cmdline=$(cat "$work/bat.line" 2>/dev/null || true)
      if [ "$status" = 0 ]; then report "passed" "$line"; passed=$((passed + 1))
      else report "failed: '$cmdline' ended with $status" "$line"; cat "$work/bat.log"; failed=$((failed + 1)); fi
      continue ;;
    *) continue ;;
  esac
  if ! bash -n <<<"$text"; then report "failed: not valid shell" "$line"; failed=$((failed + 1)); continue; fi
  case "$first" in
    'scripts/run.sh'*)
      # The two commands: start the program, and the tests that CI runs.
      if run_until_window "$work/run.log" scripts/run.sh; then report "passed: scripts/run.sh showed its window" "$line"; passed=$((passed + 1))
      else report "failed: scripts/run.sh showed no window" "$line"; tail -n 30 "$work/run.log"; failed=$((failed + 1)); fi
      report "skipped: scripts/test.sh" "$line" "the run that calls this check runs it itself"; skipped=$((skipped + 1))
      continue ;;
    'scripts/demo.sh'*)
      if run_until_window "$work/demo.log" scripts/demo.sh; then report "passed: scripts/demo.sh showed its window" "$line"; passed=$((passed + 1))
      else report "failed: scripts/demo.sh showed no window" "$line"; tail -n 30 "$work/demo.log"; failed=$((failed + 1)); fi
      continue ;;
  esac
  if grep -q 'scripts/fuzz.sh\|bench/page_floor/run.sh\|shared/bench/\|tests/soak/' <<<"$text"; then
    # Measurements: minutes of an idle machine each (the CI run fuzzes on
    # its own); the files they name must still be there, the bench kit
    # beside the checkout as the README has it.
    missing=""
    for f in $(grep -o '\(\.\./shared/\)\?\(scripts\|bench\|tests\)/[A-Za-z0-9_./-]*\.\(sh\|py\)' <<<"$text" | sort -u); do
      # The kit is checked where it is beside this checkout.
      if [[ "$f" == ../shared/* ]] && [ ! -d "$source_dir/../shared" ]; then continue; fi
      [ -e "$source_dir/$f" ] || missing+=" $f"
    done
    if [ -n "$missing" ]; then report "failed: names missing files:$missing" "$line"; failed=$((failed + 1))
    else report "skipped" "$line" "a measurement that needs an idle machine and minutes; syntax and files checked"; skipped=$((skipped + 1)); fi
    continue
  fi
  # The install below a prefix is staged below DESTDIR, as the README offers,
  # rather than written into this machine's /usr/local.
  # sudo resets the environment, so the check's own sudo keeps DESTDIR.
  stage=()
  if grep -q 'cmake --install' <<<"$text"; then stage=(DESTDIR="$work/stage" PATH="$work/bin:$PATH"); fi
  if (env "${stage[@]}" bash -euo pipefail <<<"$text") >"$work/block.log" 2>&1 &&
    { [ ${#stage[@]} = 0 ] || [ -x "$work/stage/usr/local/bin/qovra-chat" ]; }; then
    report "passed" "$line"; passed=$((passed + 1))
  else
    report "failed" "$line"; tail -n 40 "$work/block.log"; failed=$((failed + 1))
  fi
done <<<"$blocks"

echo "readme: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
