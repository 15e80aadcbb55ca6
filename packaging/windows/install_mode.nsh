; For whom the program is installed: "user" (the user's own programs
; folder, Start menu and HKCU; no administrator) or "all" (Program Files,
; the common Start menu and HKLM; elevated). Chosen on a page, or by
; /CURRENTUSER and /ALLUSERS. A copy that is not elevated starts itself
; again with the "runas" verb and ends with that copy's exit code.

Var InstallMode
Var Elevated       ; 1 in the copy started to be elevated
Var PagesSeen      ; 1 when that copy's first pages were shown before it
Var DirFromSwitch  ; the folder of /D=, which the mode does not override

!macro QOVRA_INSTALL_MODE_FUNCTIONS UN
Function ${UN}ReadInstallMode
  StrCpy $DirFromSwitch $INSTDIR
  StrCpy $InstallMode ""
  StrCpy $Elevated 0
  StrCpy $PagesSeen 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $InstallMode "all"
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CURRENTUSER" $R1
  ${IfNot} ${Errors}
    StrCpy $InstallMode "user"
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/PAGESSEEN" $R1
  ${IfNot} ${Errors}
    StrCpy $PagesSeen 1
  ${EndIf}
FunctionEnd

Function ${UN}UseInstallMode
  ${If} $InstallMode == "all"
    SetShellVarContext all
    StrCpy $R0 "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    SetShellVarContext current
    StrCpy $R0 "$LOCALAPPDATA\Programs\${PRODUCT}"
  ${EndIf}
  ${If} $DirFromSwitch == ""
    StrCpy $INSTDIR $R0
  ${EndIf}
FunctionEnd

; $R9 = 1 when this process holds an elevated token.
Function ${UN}IsElevated
  StrCpy $R9 0
  System::Call 'advapi32::OpenProcessToken(p -1, i 8, *p .R8) i .R7'
  ${If} $R7 <> 0
    ; TokenElevation
    System::Call 'advapi32::GetTokenInformation(p R8, i 20, *i .R6, i 4, *i .R5) i .R7'
    System::Call 'kernel32::CloseHandle(p R8)'
    ${If} $R7 <> 0
    ${AndIf} $R6 <> 0
      StrCpy $R9 1
    ${EndIf}
  ${EndIf}
FunctionEnd

; Goes on when elevated. Otherwise starts this program again elevated, with
; its own parameters, /ELEVATED /ALLUSERS and $0 in front (/D= must stay
; last), and quits with that copy's exit code. The uninstaller's copy is
; told its folder, which NSIS leaves out of the parameters. When the user refuses,
; quits with EXIT_NOT_ELEVATED when silent, else says so and returns.
Function ${UN}ElevateIfNeeded
  Call ${UN}IsElevated
  ${If} $R9 == 1
    Return
  ${EndIf}
  ${GetParameters} $R0
  StrCpy $R0 "/ELEVATED /ALLUSERS $0 $R0"
  !if "${UN}" == "un."
    StrCpy $R0 "$R0 _?=$INSTDIR"
  !endif
  ; SHELLEXECUTEINFOW with SEE_MASK_NOCLOSEPROCESS, padded as on x64.
  System::Call '*(i 112, i 0x40, p $HWNDPARENT, w "runas", w "$EXEPATH", w R0, p 0, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .R1'
  System::Call 'shell32::ShellExecuteExW(p R1) i .R2'
  System::Call '*$R1(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .R3)'
  System::Free $R1
  ${If} $R2 = 0
    ${IfNot} ${Silent}
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(NotElevated)"
      Return
    ${EndIf}
    SetErrorLevel ${EXIT_NOT_ELEVATED}
    Quit
  ${EndIf}
  HideWindow
  System::Call 'kernel32::WaitForSingleObject(p R3, i -1)'
  System::Call 'kernel32::GetExitCodeProcess(p R3, *i .R4)'
  System::Call 'kernel32::CloseHandle(p R3)'
  SetErrorLevel $R4
  Quit
FunctionEnd

; In the copy started to be elevated: if it is not, nothing is done.
Function ${UN}RequireElevation
  Call ${UN}IsElevated
  ${If} $R9 != 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(NotElevated)" /SD IDOK
    SetErrorLevel ${EXIT_NOT_ELEVATED}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro QOVRA_INSTALL_MODE_FUNCTIONS ""
!insertmacro QOVRA_INSTALL_MODE_FUNCTIONS "un."

; $1 = the mode of an installed copy ("all" first), or empty.
Function FindInstalled
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
    StrCpy $1 "all"
    Return
  ${EndIf}
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
    StrCpy $1 "user"
  ${EndIf}
FunctionEnd

Var ModeDialog
Var ModeJustMe
Var ModeAllUsers

; Only for a first install: an upgrade keeps the installed copy's mode.
Function InstallModePage
  ${If} $OldVersion != ""
  ${OrIf} $Elevated == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "$(MULTIUSER_TEXT_INSTALLMODE_TITLE)" "$(MULTIUSER_TEXT_INSTALLMODE_SUBTITLE)"
  nsDialogs::Create 1018
  Pop $ModeDialog
  ${NSD_CreateLabel} 0 0 100% 30u "$(MULTIUSER_INNERTEXT_INSTALLMODE_TOP)"
  Pop $0
  ${NSD_CreateRadioButton} 10u 40u 280u 12u "$(MULTIUSER_INNERTEXT_INSTALLMODE_CURRENTUSER)"
  Pop $ModeJustMe
  ${NSD_CreateRadioButton} 10u 56u 280u 12u "$(MULTIUSER_INNERTEXT_INSTALLMODE_ALLUSERS)"
  Pop $ModeAllUsers
  ${NSD_CreateLabel} 22u 70u 268u 24u "$(AllUsersNeedsAdmin)"
  Pop $0
  ${If} $InstallMode == "all"
    ${NSD_Check} $ModeAllUsers
  ${Else}
    ${NSD_Check} $ModeJustMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function InstallModeLeave
  ${NSD_GetState} $ModeAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $InstallMode "all"
  ${Else}
    StrCpy $InstallMode "user"
  ${EndIf}
  Call UseInstallMode
  ${If} $InstallMode == "all"
    StrCpy $0 "/PAGESSEEN"
    Call ElevateIfNeeded
    ; Still here: elevated already, or the user refused.
    Call IsElevated
    ${If} $R9 != 1
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd
