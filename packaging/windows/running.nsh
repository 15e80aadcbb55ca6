; Whether QovraChat runs from $INSTDIR, and closing it with the user's word.
; A program that runs keeps its file and its loader open against writing,
; which is also what would make the install or the uninstall fail; so that
; is the test, whoever's session runs it. Closing is the window manager's
; close request to its main window, which the page may answer first.

!macro QOVRA_RUNNING_FUNCTIONS UN
; $R1 = 1 when the file $R0 is held by a running program.
Function ${UN}FileInUse
  StrCpy $R1 0
  ; GENERIC_WRITE, every share mode, OPEN_EXISTING.
  System::Call 'kernel32::CreateFileW(w R0, i 0x40000000, i 7, p 0, i 3, i 0x80, p 0) p .R2 ?e'
  Pop $R3
  ${If} $R2 P= -1
    ; ERROR_SHARING_VIOLATION
    ${If} $R3 = 32
      StrCpy $R1 1
    ${EndIf}
  ${Else}
    System::Call 'kernel32::CloseHandle(p R2)'
  ${EndIf}
FunctionEnd

; $0 = 1 when the program or its loader is in use.
Function ${UN}InUse
  StrCpy $0 0
  StrCpy $R0 "$INSTDIR\${PROGRAM}"
  Call ${UN}FileInUse
  ${If} $R1 == 0
    StrCpy $R0 "$INSTDIR\WebView2Loader.dll"
    Call ${UN}FileInUse
  ${EndIf}
  StrCpy $0 $R1
FunctionEnd

; Asks every main window of the program in $INSTDIR to close.
Function ${UN}CloseProgram
  StrCpy $R0 0
  ${Do}
    FindWindow $R0 "${WINDOW_CLASS}" "" 0 $R0
    ${If} $R0 = 0
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R1)'
    ; PROCESS_QUERY_LIMITED_INFORMATION
    System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i R1) p .R2'
    ${If} $R2 P<> 0
      System::Call 'kernel32::QueryFullProcessImageNameW(p R2, i 0, w .R3, *i ${NSIS_MAX_STRLEN})'
      System::Call 'kernel32::CloseHandle(p R2)'
      ${If} $R3 == "$INSTDIR\${PROGRAM}"
        System::Call 'user32::PostMessageW(p R0, i ${WM_CLOSE}, p 0, p 0)'
      ${EndIf}
    ${EndIf}
  ${Loop}
FunctionEnd

; $0 = 0 when the program is not (or no longer) running, 1 when it still
; is: silent mode never closes it, and the user may say no.
Function ${UN}EnsureNotRunning
  Call ${UN}InUse
  ${If} $0 == 0
  ${OrIf} ${Silent}
    Return
  ${EndIf}
  MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "$(Running)" IDOK close
  Return
close:
  Call ${UN}CloseProgram
  ; Closing the web view takes a moment; the page may also ask the user.
  ${For} $R5 1 25
    Call ${UN}InUse
    ${If} $0 == 0
      Return
    ${EndIf}
    Sleep 200
  ${Next}
  ${Do}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" IDRETRY +2
    Return
    Call ${UN}InUse
  ${LoopUntil} $0 == 0
FunctionEnd
!macroend
!insertmacro QOVRA_RUNNING_FUNCTIONS ""
!insertmacro QOVRA_RUNNING_FUNCTIONS "un."
