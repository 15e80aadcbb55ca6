#!/usr/bin/env bash
# Installing over another version: the installed one is known from its
# entry and replaced in place (in the folder it was installed to), a
# downgrade needs the user's word or /DOWNGRADE, and the exit code says
# what happened. The other versions are made by the test from the same
# staged files.
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-display.sh" "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
older=$work/older-setup.exe newer=$work/newer-setup.exe
make_installer 0.9.0 "$older"
make_installer 99.0.0 "$newer"
setup_windows=$(bounded winepath -w "$QOVRA_SETUP")
older_windows=$(bounded winepath -w "$older")
newer_windows=$(bounded winepath -w "$newer")

# A folder of the user's choice, which every later version must keep.
tools_windows='C:\Tools\QovraChat'
tools_unix=$(unix_path "$tools_windows")

# installer, parameters, expected exit code, expected version afterwards
while read -r setup parameters expected_status expected_version; do
  eval "setup=\$${setup}_windows"
  [ "$parameters" = - ] && parameters=
  # shellcheck disable=SC2086
  run bounded wine "$setup" /S $parameters
  what="'${setup##*\\} /S $parameters'"
  [ "$status" -eq "$expected_status" ] || fail "$what ended with $status, expected $expected_status"
  got=$(installed_version "$user_key")
  [ "$got" = "$expected_version" ] || fail "after $what the installed version is '$got', expected '$expected_version'"
  location=$(reg_value "$user_key" InstallLocation)
  [ "$location" = "REG_SZ $tools_windows" ] || fail "after $what the entry's folder is '$location'"
  [ -f "$tools_unix/QovraChat.exe" ] && [ -f "$tools_unix/Uninstall.exe" ] || fail "after $what the program is not in $tools_windows"
  [ ! -e "$user_dir" ] || fail "after $what a second copy is in $user_dir"
done <<EOF_STEPS
older /D=$tools_windows 0 0.9.0
setup - 3 $version
older - 4 $version
setup - 3 $version
newer - 3 99.0.0
older /DOWNGRADE 3 0.9.0
EOF_STEPS

# Said on the first page, and the pages go straight to installing.
run driver start "$QOVRA_SETUP" -- "expect=QovraChat 0.9.0 is installed in $tools_windows" \
  "expect=upgrade it to version $version in the same place" next next next next next
[ "$status" -eq 3 ] || fail "the upgrade through the pages ended with $status, expected 3"
[ "$(installed_version "$user_key")" = "$version" ] || fail "the upgrade through the pages did not replace 0.9.0"

# A downgrade asks first; No changes nothing.
run driver start "$older_windows" -- "box=7:A newer version of QovraChat, $version, is installed." >"$work/out"
[ "$status" -eq 4 ] || fail "refusing the downgrade ended with $status, expected 4: $(cat "$work/out")"
grep -q "Do you want to replace it with the older version 0.9.0?" "$work/out" || fail "the downgrade question: $(cat "$work/out")"
[ "$(installed_version "$user_key")" = "$version" ] || fail "a refused downgrade changed the installed version"

finish "upgraded, reinstalled and downgraded in place, silently and through the pages, with the exit codes"
