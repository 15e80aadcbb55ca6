#pragma once
// The WebView2 SDK as the Windows layer includes it: the SDK's own header,
// unedited, with the interface ids mingw-w64 needs for __uuidof.

#include <windows.h>

#include <WebView2.h>

#include "webview2_uuids.h"
