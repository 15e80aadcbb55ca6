#!/usr/bin/env bash
# The installer's and uninstaller's pages, gone through as a user would:
# the welcome text of this install, the licence page with the terms the
# Linux package carries, the details without a count of files, the runtime
# page's button opening Microsoft's download address, and the finish page
# offering to start the program only once the runtime is there. The
# uninstaller says the profile is kept and removes it only when ticked.
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-display.sh" "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
mkdir -p "$profile"
echo "the service's login" >"$profile/Cookies"

# The prefix's handler of https addresses records what it is handed; a
# browser the desktop would start records it too, and fails the test.
opened=$work/opened
bounded wine reg add 'HKLM\Software\Classes\https\shell\open\command' /ve /t REG_SZ /f \
  /d "\"$(bounded winepath -w "$QOVRA_DRIVER")\" \"record=$(bounded winepath -w "$opened")\" \"%1\"" >/dev/null
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/desktop-opened" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH=$work/bin:$PATH

copyright=$(sed -n 's/^Copyright: //p' "$QOVRA_COPYRIGHT")
terms=$(sed -n '/^License: /,/^$/{/^ /p}' "$QOVRA_COPYRIGHT" | head -n1 | sed 's/^ //')
[ -n "$copyright" ] && [ -n "$terms" ] || fail "no copyright line or licence text in $QOVRA_COPYRIGHT"

run driver start "$QOVRA_SETUP" -- \
  "expect=Setup will install QovraChat $version on this computer." "absent=close all other applications" next \
  "expect=Copyright $copyright" "expect=$terms" next \
  "state=Install just for me=checked" "state=Install for anyone using this computer=unchecked" next \
  "expect=$user_dir_windows" next \
  "expect=Completed" details next \
  "expect=QovraChat needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer." \
  "click=Open Microsoft's download page" next \
  "expect=It can start once the Microsoft Edge WebView2 Runtime is installed." "state=Run QovraChat=hidden" next \
  >"$work/out"
[ "$status" -eq 0 ] || fail "the install through the pages ended with $status: $(cat "$work/out")"
grep -q "^detail: Extract: QovraChat.exe" "$work/out" || fail "the details do not list the program: $(cat "$work/out")"
if grep -q "^detail: .*Size:" "$work/out"; then fail "the details show a count: $(grep Size: "$work/out")"; fi
run bounded wineserver -w
[ ! -e "$work/desktop-opened" ] || fail "the address went to the desktop's browser: $(cat "$work/desktop-opened")"
[ -f "$opened" ] || fail "the runtime page's button opened nothing"
[ "$(cat "$opened" 2>/dev/null)" = "$QOVRA_RUNTIME_DOWNLOAD_URL" ] ||
  fail "the runtime page's button opened '$(cat "$opened" 2>/dev/null)', expected '$QOVRA_RUNTIME_DOWNLOAD_URL'"

# With the runtime there, no runtime page, and Finish starts the program,
# which here shows its own box: the runtime is only the registry's.
fake_runtime
run driver start "$QOVRA_SETUP" -- next next "expect=Completed" next "state=Run QovraChat=checked" next \
  "box=1:WebView2" >"$work/out"
[ "$status" -eq 3 ] || fail "the second install through the pages ended with $status: $(cat "$work/out")"
grep -q "^box: " "$work/out" || fail "Finish did not start the program"
settle

# The uninstaller keeps the profile unless the user ticks it.
run driver start "$user_dir_windows\\Uninstall.exe" -- "expect=Your profile, with your sign-in to the service" \
  "expect=$local_windows\\$identifier" "state=Also remove my profile and sign-in=unchecked" \
  "click=Also remove my profile and sign-in" "state=Also remove my profile and sign-in=checked" next \
  "expect=Completed" next >"$work/out"
[ "$status" -ne 125 ] || fail "the uninstaller's pages did not go as expected: $(cat "$work/out")"
settle
[ ! -e "$profile" ] || fail "the ticked profile was not removed"
[ ! -e "$user_dir" ] || fail "the pages' uninstall left $user_dir"

finish "the pages show the install's texts, the terms and the runtime's address; Run only with the runtime; the profile goes only when ticked"
