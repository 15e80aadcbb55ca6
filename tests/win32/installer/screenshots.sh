#!/usr/bin/env bash
# Pictures of every page and box of the installer and the uninstaller, in
# English and German, for a person to look at: not a test. Wine draws the
# windows' frames in a desktop of its own.
# Usage: screenshots.sh <output folder>   (with the installer tests' environment)
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../../../scripts/with-display.sh" "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "$1")
mkdir -p "$out"

shoot() {
  local language=$1 locale=$2 run_text=$3
  (
    export LANG=$locale LC_ALL=$locale
    source "$here/lib.sh"
    shots=$(bounded winepath -w "$work")
    in_desktop() { bounded wine explorer /desktop=shots,800x600 "$@" || true; }
    drive() { in_desktop "$QOVRA_DRIVER" "$@"; }
    make_installer 0.9.0 "$work/older-setup.exe"
    mkdir -p "$profile"

    # A first install, page by page, without the runtime.
    drive start "$QOVRA_SETUP" -- "shot=$shots\\01-welcome.bmp" next "shot=$shots\\02-licence.bmp" next \
      "shot=$shots\\03-users.bmp" next "shot=$shots\\04-folder.bmp" next ready "shot=$shots\\05-installed.bmp" \
      "click=#1027" "shot=$shots\\06-installed-details.bmp" next "shot=$shots\\07-runtime.bmp" next \
      "shot=$shots\\08-finish-without-runtime.bmp" next
    # Again, with the runtime recorded.
    fake_runtime
    drive start "$QOVRA_SETUP" -- "shot=$shots\\09-welcome-same-version.bmp" next next ready next \
      "shot=$shots\\10-finish-with-runtime.bmp" "click=$run_text" next
    # The running program: asked to close. It runs outside the pictures'
    # desktop, where the uninstaller cannot reach its window: so it does not
    # close, which shows the second box too.
    start_program "$user_dir" "$user_dir_windows"
    drive start "$user_dir_windows\\Uninstall.exe" -- "shot=$shots\\20-uninstall-confirm.bmp" next \
      "shot=$shots\\21-running.bmp" box=1 wait-box "shot=$shots\\22-still-running.bmp" box=2 cancel \
      "shot=$shots\\23-quit-uninstall.bmp" box=6
    driver close="$QOVRA_WINDOW_CLASS" gone="$QOVRA_WINDOW_CLASS" || true
    wait "$program_pid" || true
    settle
    drive start "$user_dir_windows\\Uninstall.exe" -- "click=#1204" "shot=$shots\\24-uninstall-confirm-ticked.bmp" next \
      ready "shot=$shots\\25-uninstalled.bmp" next
    settle
    # Upgrade and downgrade.
    bounded wine "$work/older-setup.exe" /S || true
    drive start "$QOVRA_SETUP" -- "shot=$shots\\11-welcome-upgrade.bmp" cancel "shot=$shots\\12-quit-setup.bmp" box=6
    bounded wine "$QOVRA_SETUP" /S || true
    drive start "$(bounded winepath -w "$work/older-setup.exe")" -- "shot=$shots\\13-downgrade-question.bmp" box=6 \
      "shot=$shots\\14-welcome-downgrade.bmp" cancel box=6
    bounded wine "$user_dir_windows\\Uninstall.exe" /S || true
    settle
    # For all users without elevation.
    drive start "$QOVRA_RUN_LIMITED" "$(bounded winepath -w "$QOVRA_SETUP")" /ALLUSERS -- next next \
      "shot=$shots\\15-users-all.bmp" next wait-box "shot=$shots\\16-not-elevated.bmp" box=1
    settle
    python3 "$here/bmp_to_png.py" "$work"/*.bmp
    for png in "$work"/*.png; do cp "$png" "$out/$language-$(basename "$png")"; done
  )
}
shoot en en_US.UTF-8 "Run QovraChat"
shoot de de_DE.UTF-8 "QovraChat ausführen"
ls "$out"
