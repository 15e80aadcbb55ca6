// The SDK header compiles with this toolchain and its ids resolve.
#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32 {
const IID& kWebView2Iid = __uuidof(ICoreWebView2);
}
