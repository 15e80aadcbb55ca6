#!/usr/bin/env bash
# Installing or uninstalling while QovraChat runs: nothing is written or
# removed until it has ended. Silent mode changes nothing and ends with 5;
# through the pages the user is asked, and with the user's word the program
# gets the window manager's close request. A program that does not close
# leaves the user where they were. The program runs with the test's stand-in loader,
# which lets it open its window without a web view runtime.
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-display.sh" "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
stage=$QOVRA_STAGE
uninstaller_windows="$user_dir_windows\\Uninstall.exe"
files="QovraChat.exe QovraChat.ico Uninstall.exe WebView2Loader-LICENSE.txt WebView2Loader.dll"
mkdir -p "$profile"
echo "the service's login" >"$profile/Cookies"

expect_all_files() {
  for file in $files; do [ -f "$user_dir/$file" ] || fail "$1: $file is gone"; done
  [ -f "$user_shortcut" ] || fail "$1: the shortcut is gone"
  [ -n "$(installed_version "$user_key")" ] || fail "$1: the uninstall entry is gone"
}
program_ended() {
  run wait "$program_pid"
  [ "$status" -eq "$1" ] || fail "$2: the program ended with $status, expected $1"
}

run bounded wine "$QOVRA_SETUP" /S
[ "$status" -eq 0 ] || fail "the first install ended with $status"

start_program "$user_dir" "$user_dir_windows"
run bounded wine "$QOVRA_SETUP" /S
[ "$status" -eq 5 ] || fail "a silent install over the running program ended with $status, expected 5"
cmp -s "$QOVRA_STUB_LOADER" "$user_dir/WebView2Loader.dll" || fail "a silent install over the running program wrote files"
# Run in place, so that its exit code is its own.
run bounded wine "$uninstaller_windows" /S "_?=$user_dir_windows"
[ "$status" -eq 5 ] || fail "a silent uninstall of the running program ended with $status, expected 5"
expect_all_files "after a silent uninstall of the running program"
driver window="$QOVRA_WINDOW_CLASS" || fail "the program's window closed without the user's word"

# Installing through the pages: the box, OK, the program closes, and the
# install goes on.
run driver start "$QOVRA_SETUP" -- next next "box=1:QovraChat is running and must be closed first." \
  gone="$QOVRA_WINDOW_CLASS" "expect=Completed" next next next
[ "$status" -eq 3 ] || fail "installing over the running program, closed with the user's word, ended with $status"
program_ended 0 "closed by the installer"
cmp -s "$stage/WebView2Loader.dll" "$user_dir/WebView2Loader.dll" || fail "the install after closing the program did not replace its files"

# Uninstalling through the pages likewise: nothing is left.
start_program "$user_dir" "$user_dir_windows"
run driver start "$uninstaller_windows" -- next "box=1:QovraChat is running and must be closed first." \
  gone="$QOVRA_WINDOW_CLASS" "expect=Completed" next
settle
program_ended 0 "closed by the uninstaller"
[ ! -e "$user_dir" ] || fail "uninstalling the closed program left: $(ls "$user_dir" | tr '\n' ' ')"
[ ! -e "$user_shortcut" ] || fail "uninstalling the closed program left the shortcut"
[ -z "$(installed_version "$user_key")" ] || fail "uninstalling the closed program left the entry"
[ -f "$profile/Cookies" ] || fail "the uninstaller removed the profile without being asked"

# A program that does not answer (stopped here, as a hung one): Retry finds
# it still running; Cancel keeps the uninstaller on its page, and nothing
# goes.
run bounded wine "$QOVRA_SETUP" /S
start_program "$user_dir" "$user_dir_windows"
kill -STOP "$program_pid"
run driver start "$uninstaller_windows" -- next "box=1:QovraChat is running and must be closed first." \
  "box=4:QovraChat has not closed." "box=2:QovraChat has not closed." "expect=Also remove my profile" \
  cancel "box=6:Are you sure"
kill -CONT "$program_pid"
[ "$status" -ne 125 ] || fail "the uninstaller's pages did not go as expected"
expect_all_files "after the user gave up on a program that did not close"
# The close request it was sent is answered once it runs again.
program_ended 0 "running again"

finish "nothing was written or removed while the program ran; with the user's word it was closed first"
