; The per-user installer of QovraChat for 64-bit Windows. It needs no
; administrator: the program goes to the user's own programs folder, the
; shortcut to the user's Start menu, the uninstall entry to HKCU. The build
; (cmake/Installer.cmake) passes PRODUCT, VERSION, VERSION_QUAD, PUBLISHER,
; IDENTIFIER, STAGE (the folder of the files to install) and OUTFILE.
; Silent with /S, for installing and uninstalling alike.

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

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define PROGRAM "${PRODUCT}.exe"
; Where the WebView2 runtime records its version, per machine and per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${STAGE}\${PRODUCT}.ico"
UninstallIcon "${STAGE}\${PRODUCT}.ico"
BrandingText "${PRODUCT} ${VERSION}"

; The configuration names no copyright holder, so none is claimed.
!pragma warning disable 9100
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define MUI_ICON "${STAGE}\${PRODUCT}.ico"
!define MUI_UNICON "${STAGE}\${PRODUCT}.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The languages the program's own texts are translated into; the pages
; follow the user's Windows language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "PortugueseBR"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString NoRuntime ${LANG_ENGLISH} "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Microsoft offers it at ${WEBVIEW2_PAGE}"
LangString NoRuntime ${LANG_GERMAN} "${PRODUCT} braucht die Microsoft Edge WebView2 Runtime, die auf diesem Computer nicht installiert ist. Microsoft bietet sie unter ${WEBVIEW2_PAGE} an."
LangString NoRuntime ${LANG_SPANISH} "${PRODUCT} necesita Microsoft Edge WebView2 Runtime, que no está instalado en este equipo. Microsoft lo ofrece en ${WEBVIEW2_PAGE}"
LangString NoRuntime ${LANG_FRENCH} "${PRODUCT} a besoin de Microsoft Edge WebView2 Runtime, qui n'est pas installé sur cet ordinateur. Microsoft le propose sur ${WEBVIEW2_PAGE}"
LangString NoRuntime ${LANG_JAPANESE} "${PRODUCT} には Microsoft Edge WebView2 ランタイムが必要ですが、このコンピューターにはインストールされていません。Microsoft が ${WEBVIEW2_PAGE} で提供しています。"
LangString NoRuntime ${LANG_PORTUGUESEBR} "O ${PRODUCT} precisa do Microsoft Edge WebView2 Runtime, que não está instalado neste computador. A Microsoft o oferece em ${WEBVIEW2_PAGE}"
LangString NoRuntime ${LANG_SIMPCHINESE} "${PRODUCT} 需要 Microsoft Edge WebView2 运行时，但此计算机上未安装。Microsoft 在 ${WEBVIEW2_PAGE} 提供该运行时。"

; A runtime is installed when either place records a version other than the
; placeholder 0.0.0.0.
Function RuntimeInstalled
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
FunctionEnd

Section "${PRODUCT}"
  SetOutPath "$INSTDIR"
  File "${STAGE}\${PROGRAM}"
  File "${STAGE}\WebView2Loader.dll"
  File "${STAGE}\WebView2Loader-LICENSE.txt"
  File "${STAGE}\${PRODUCT}.ico"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PRODUCT}.ico" 0

  ; The entry of "Apps & features".
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; Said, never fetched: the program tells the user the same when it starts.
  Call RuntimeInstalled
  ${If} $0 == ""
    MessageBox MB_OK|MB_ICONINFORMATION "$(NoRuntime)" /SD IDOK
  ${EndIf}
SectionEnd

; Only what the installer put there goes: the folder itself only when empty,
; and never the profile folder the web view keeps in the user's local
; application data, which holds the service's login.
Section "Uninstall"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2Loader-LICENSE.txt"
  Delete "$INSTDIR\${PRODUCT}.ico"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
