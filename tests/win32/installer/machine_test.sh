#!/usr/bin/env bash
# The install for all users: Program Files, the common Start menu and an
# entry under HKLM, chosen by /ALLUSERS or on the mode page. Without
# elevation the installer and uninstaller start themselves again with the
# "runas" verb; Wine never elevates that copy, so there they change nothing
# and end with 6, as on Windows when the user refuses.
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-display.sh" "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
limited() { bounded wine "$QOVRA_RUN_LIMITED" "$@"; }
expect_machine_install() {
  [ -f "$machine_dir/QovraChat.exe" ] && [ -f "$machine_dir/Uninstall.exe" ] || fail "$1: the program is not in $machine_dir"
  [ -f "$machine_shortcut" ] || fail "$1: no shortcut in the common Start menu"
  [ "$(reg_value "$machine_key" InstallLocation)" = "REG_SZ $machine_dir_windows" ] || fail "$1: no entry $machine_key"
  [ "$(reg_value "$machine_key" Publisher)" = "REG_SZ $QOVRA_MAKER" ] || fail "$1: the entry's publisher"
  [ -z "$(installed_version "$user_key")" ] || fail "$1: an entry for the user too"
  [ ! -e "$user_dir" ] || fail "$1: a copy in the user's folder too"
}

run limited "$QOVRA_SETUP" /S /ALLUSERS
[ "$status" -eq 6 ] || fail "a silent install for all users without elevation ended with $status, expected 6"
[ ! -e "$machine_dir" ] || fail "an install for all users without elevation wrote $machine_dir"
[ -z "$(installed_version "$machine_key")" ] || fail "an install for all users without elevation wrote its entry"

run bounded wine "$QOVRA_SETUP" /S /ALLUSERS
[ "$status" -eq 0 ] || fail "the silent install for all users ended with $status, expected 0"
expect_machine_install "after /S /ALLUSERS"
# An upgrade without a switch finds the install for all users.
run bounded wine "$QOVRA_SETUP" /S
[ "$status" -eq 3 ] || fail "installing again over the install for all users ended with $status, expected 3"
expect_machine_install "after installing again"

uninstaller_windows="$machine_dir_windows\\Uninstall.exe"
run limited "$uninstaller_windows" /S "_?=$machine_dir_windows"
[ "$status" -eq 6 ] || fail "uninstalling for all users without elevation ended with $status, expected 6"
expect_machine_install "after uninstalling without elevation"

bounded wine "$uninstaller_windows" /S || fail "the silent uninstall for all users ended with $?"
settle
[ ! -e "$machine_dir" ] || fail "the uninstall left $machine_dir"
[ ! -e "$machine_shortcut" ] || fail "the uninstall left the common shortcut"
[ -z "$(installed_version "$machine_key")" ] || fail "the uninstall left the entry"

# Chosen on the page: the folder follows the choice.
run driver start "$QOVRA_SETUP" -- next next "click=Install for anyone using this computer" next \
  "expect=$machine_dir_windows" next "expect=Completed" next next next
[ "$status" -eq 0 ] || fail "the install for all users through the pages ended with $status"
expect_machine_install "after choosing all users on the page"

finish "installed for all users, silently and through the pages; without elevation nothing changed"
