; The uninstaller: it removes what the installer put there, the folder
; itself only when empty, and, only when the user ticks it, the profile the
; web view keeps in the user's local application data (the service's login).
; While the program runs it removes nothing.

Var ProfileDir
Var RemoveProfile
Var RemoveProfileBox

Function un.onInit
  Call un.ReadInstallMode
  ; The copy for all users is the one whose entry names this folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $InstallMode "all"
  ${Else}
    StrCpy $InstallMode "user"
  ${EndIf}
  ; Each user's own profile, whichever the mode.
  SetShellVarContext current
  StrCpy $ProfileDir "$LOCALAPPDATA\${IDENTIFIER}"
  StrCpy $RemoveProfile 0
  Call un.UseInstallMode
  ${If} $InstallMode == "all"
    ${If} $Elevated == 1
      Call un.RequireElevation
    ${Else}
      StrCpy $0 ""
      Call un.ElevateIfNeeded
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.ConfirmPage
  !insertmacro MUI_HEADER_TEXT "$(MUI_UNTEXT_CONFIRM_TITLE)" "$(MUI_UNTEXT_CONFIRM_SUBTITLE)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "$(^UninstallingText)"
  Pop $0
  ${NSD_CreateLabel} 0 30u 100% 10u "$(^UninstallingSubText)"
  Pop $0
  ${NSD_CreateText} 0 42u 100% 12u "$INSTDIR"
  Pop $0
  SendMessage $0 ${EM_SETREADONLY} 1 0
  ${NSD_CreateLabel} 0 66u 100% 36u "$(ProfileKept)"
  Pop $0
  ${NSD_CreateCheckbox} 0 104u 100% 12u "$(RemoveProfile)"
  Pop $RemoveProfileBox
  ${If} $RemoveProfile == 1
    ${NSD_Check} $RemoveProfileBox
  ${EndIf}
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$(^UninstallBtn)"
  nsDialogs::Show
FunctionEnd

Function un.ConfirmLeave
  ${NSD_GetState} $RemoveProfileBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveProfile 1
  ${Else}
    StrCpy $RemoveProfile 0
  ${EndIf}
  Call un.EnsureNotRunning
  ${If} $0 != 0
    Abort
  ${EndIf}
FunctionEnd

; A file that stays ends the uninstall, as a failure.
Function un.FileLeft
  DetailPrint "$(FileLeft)"
  SetErrorLevel ${EXIT_FAILED}
  ${If} ${Silent}
    Quit
  ${EndIf}
  Abort "$(FileLeft)"
FunctionEnd

!macro QOVRA_REMOVE FILE
  Delete "$INSTDIR\${FILE}"
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    StrCpy $1 "$INSTDIR\${FILE}"
    Call un.FileLeft
  ${EndIf}
!macroend

Section "Uninstall"
  Call un.EnsureNotRunning
  ${If} $0 != 0
    DetailPrint "$(RunningNothingRemoved)"
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    ${If} ${Silent}
      Quit
    ${EndIf}
    Abort "$(RunningNothingRemoved)"
  ${EndIf}

  ; The program first: while any of its files stays, the shortcut and the
  ; entry stay too, so the user can uninstall again.
  !insertmacro QOVRA_REMOVE "${PROGRAM}"
  !insertmacro QOVRA_REMOVE "WebView2Loader.dll"
  !insertmacro QOVRA_REMOVE "WebView2Loader-LICENSE.txt"
  !insertmacro QOVRA_REMOVE "${PRODUCT}.ico"
  ; Run in place (with _?=), the uninstaller cannot remove itself.
  ${If} $EXEPATH == "$INSTDIR\Uninstall.exe"
    Delete "$INSTDIR\Uninstall.exe"
  ${Else}
    !insertmacro QOVRA_REMOVE "Uninstall.exe"
  ${EndIf}
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ${If} $RemoveProfile == 1
    RMDir /r "$ProfileDir"
  ${Else}
    DetailPrint "$(ProfileKeptDetail)"
  ${EndIf}
SectionEnd
