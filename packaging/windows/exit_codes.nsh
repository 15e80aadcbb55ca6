; The exit codes of the installer and the uninstaller, silent or not. NSIS
; itself ends with 1 when the user cancels and 2 when the script aborts.
!define EXIT_INSTALLED 0          ; installed where no copy was
!define EXIT_CANCELLED 1          ; the user cancelled
!define EXIT_FAILED 2             ; a file could not be written or removed
!define EXIT_REPLACED 3           ; an installed copy was replaced in place
!define EXIT_DOWNGRADE_REFUSED 4  ; a newer copy is installed; nothing changed
!define EXIT_PROGRAM_RUNNING 5    ; the program is running; nothing changed
!define EXIT_NOT_ELEVATED 6       ; all users needs an administrator; nothing changed
