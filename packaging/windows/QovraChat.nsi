; The installer of QovraChat for 64-bit Windows, for the current user (no
; administrator needed) or for all users (it then asks for elevation). The
; build (cmake/Installer.cmake) passes PRODUCT, VERSION, VERSION_QUAD, MAKER,
; IDENTIFIER, WINDOW_CLASS, RUNTIME_URL, LICENSE (the terms' text file),
; STAGE (the folder of the files to install) and OUTFILE. Silent with /S;
; the exit codes are in exit_codes.nsh and in the README.

Unicode true
; Debian's Wine runs 64-bit programs only, and the program is 64-bit.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true

; The build defines SIGN, a command that signs the file it is given, when it
; has a code-signing certificate: the uninstaller is signed before it is
; packed, the installer once it is written.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${STAGE}\${PRODUCT}.ico"
UninstallIcon "${STAGE}\${PRODUCT}.ico"
BrandingText "${PRODUCT} ${VERSION}"
; A file that cannot be written ends the install, never "success" with the
; old file in place.
AllowSkipFiles off

; The configuration names no copyright holder, so none is claimed.
!pragma warning disable 9100
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define PROGRAM "${PRODUCT}.exe"

!addincludedir "${__FILEDIR__}"
!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
Var OldVersion   ; the installed version replaced, or empty
Var WelcomeText
Var FinishText

!include "exit_codes.nsh"
!include "install_mode.nsh"
!include "running.nsh"
!include "runtime.nsh"

!define MUI_ICON "${STAGE}\${PRODUCT}.ico"
!define MUI_UNICON "${STAGE}\${PRODUCT}.ico"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

; Pages the relaunched, elevated copy has already shown are skipped there.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!define MUI_WELCOMEPAGE_TEXT "$WelcomeText"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LicenceLeave
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom InstallModePage InstallModeLeave
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipOnUpgrade
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE StayWhileRunning
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
Page custom RuntimePage
!define MUI_PAGE_CUSTOMFUNCTION_PRE FinishPre
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!define MUI_FINISHPAGE_TEXT "$FinishText"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.ConfirmPage un.ConfirmLeave
!insertmacro MUI_UNPAGE_INSTFILES

; The stock texts of these pages, which are made here by hand.
!define MULTIUSER_INSTALLMODEPAGE
!define MUI_UNCONFIRMPAGE

; The languages the program's own texts are translated into; the pages
; follow the user's Windows language.
!macro QOVRA_LANGUAGE NAME
  !insertmacro MUI_LANGUAGE "${NAME}"
  !include "lang\${NAME}.nsh"
!macroend
!insertmacro QOVRA_LANGUAGE "English"
!insertmacro QOVRA_LANGUAGE "German"
!insertmacro QOVRA_LANGUAGE "Spanish"
!insertmacro QOVRA_LANGUAGE "French"
!insertmacro QOVRA_LANGUAGE "Japanese"
!insertmacro QOVRA_LANGUAGE "PortugueseBR"
!insertmacro QOVRA_LANGUAGE "SimpChinese"

Function .onInit
  Call ReadInstallMode
  ${If} $InstallMode == ""
    ; No switch: the installed copy's mode, else just this user.
    Call FindInstalled
    ${If} $1 != ""
      StrCpy $InstallMode $1
    ${Else}
      StrCpy $InstallMode "user"
    ${EndIf}
  ${EndIf}
  Call UseInstallMode
  Call ReadInstalled
  ${If} $Elevated == 1
    Call RequireElevation
  ${ElseIf} $InstallMode == "all"
    ; Silent, or an upgrade of an install for all users, which has no mode
    ; page to ask on: elevated from the start.
    ${If} ${Silent}
    ${OrIf} $OldVersion != ""
      StrCpy $0 ""
      Call ElevateIfNeeded
    ${EndIf}
  ${EndIf}
FunctionEnd

; Sets $OldVersion and $INSTDIR from the entry of the chosen mode, and the
; welcome text; a newer installed version is replaced only with the user's
; word (or /DOWNGRADE when silent).
Function ReadInstalled
  StrCpy $OldVersion ""
  StrCpy $WelcomeText "$(WelcomeFresh)"
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $1 == ""
    Return
  ${EndIf}
  StrCpy $OldVersion $0
  StrCpy $INSTDIR $1
  ${VersionCompare} "${VERSION}" "$OldVersion" $2
  ${If} $2 == 0
    StrCpy $WelcomeText "$(WelcomeSame)"
  ${ElseIf} $2 == 1
    StrCpy $WelcomeText "$(WelcomeUpgrade)"
  ${Else}
    StrCpy $WelcomeText "$(WelcomeDowngrade)"
    ${GetParameters} $3
    ClearErrors
    ${GetOptions} $3 "/DOWNGRADE" $4
    ${If} ${Errors}
    ${AndIf} $Elevated != 1
      ${If} ${Silent}
        SetErrorLevel ${EXIT_DOWNGRADE_REFUSED}
        Quit
      ${EndIf}
      MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(AskDowngrade)" IDYES +3
      SetErrorLevel ${EXIT_DOWNGRADE_REFUSED}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function SkipWhenElevated
  ${If} $PagesSeen == 1
    Abort
  ${EndIf}
FunctionEnd

Function SkipOnUpgrade
  ${If} $OldVersion != ""
    Abort
  ${EndIf}
FunctionEnd

; The last page before files are written asks for the running program to
; close; the section asks again, for silent mode and a program started since.
Function LicenceLeave
  ${If} $OldVersion != ""
    Call StayWhileRunning
  ${EndIf}
FunctionEnd

Function StayWhileRunning
  Call EnsureNotRunning
  ${If} $0 != 0
    Abort
  ${EndIf}
FunctionEnd

Section "${PRODUCT}"
  ; Nothing is written while the program runs from the folder.
  Call EnsureNotRunning
  ${If} $0 != 0
    DetailPrint "$(RunningNothingChanged)"
    SetErrorLevel ${EXIT_PROGRAM_RUNNING}
    ${If} ${Silent}
      Quit
    ${EndIf}
    Abort "$(RunningNothingChanged)"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}\${PROGRAM}"
  File "${STAGE}\WebView2Loader.dll"
  File "${STAGE}\WebView2Loader-LICENSE.txt"
  File "${STAGE}\${PRODUCT}.ico"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PRODUCT}.ico" 0

  ; The entry of "Apps & features".
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; GetSize reports its count in the details otherwise.
  SetDetailsPrint none
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  SetDetailsPrint lastused
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0

  ${If} $OldVersion == ""
    SetErrorLevel ${EXIT_INSTALLED}
  ${Else}
    DetailPrint "$(ReplacedDetail)"
    SetErrorLevel ${EXIT_REPLACED}
  ${EndIf}
SectionEnd

Function FinishPre
  Call RuntimeInstalled
  ${If} $0 == ""
    StrCpy $FinishText "$(FinishNoRuntime)"
  ${Else}
    StrCpy $FinishText "$(MUI_TEXT_FINISH_INFO_TEXT)"
  ${EndIf}
FunctionEnd

; Starting the program is offered only when it can start.
Function FinishShow
  Call RuntimeInstalled
  ${If} $0 == ""
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

Function RunProgram
  ${If} $InstallMode == "all"
    ; Not as the administrator who installed it: Explorer starts it as the
    ; user of the desktop.
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM}"'
  ${Else}
    Exec '"$INSTDIR\${PROGRAM}"'
  ${EndIf}
FunctionEnd

!include "uninstall.nsh"
