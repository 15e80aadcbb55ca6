; The Microsoft Edge WebView2 Runtime the program needs. The installer never
; downloads or runs it: a page says it is missing and opens Microsoft's own
; download page of it; the program is offered to start only once it is there.

!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

; $0 = the installed runtime's version, or empty. Either place counts when
; it records a version other than the placeholder 0.0.0.0.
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

Function RuntimePage
  Call RuntimeInstalled
  ${If} $0 != ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "$(RuntimeTitle)" "$(RuntimeSubtitle)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "$(NoRuntime)"
  Pop $0
  ${NSD_CreateButton} 0 44u 160u 16u "$(GetRuntime)"
  Pop $0
  ${NSD_OnClick} $0 OpenRuntimeDownload
  ${NSD_CreateLabel} 0 72u 100% 36u "$(RuntimeThenNext)"
  Pop $0
  nsDialogs::Show
FunctionEnd

Function OpenRuntimeDownload
  Pop $0
  ExecShell "open" "${RUNTIME_URL}"
FunctionEnd
