#pragma once
// What lies under the fake runtime's COM objects: nothing but the call log
// (the recording stub) or a Chromium page (the stand-in). The COM layer
// records every call and keeps the runtime's rules (threading, order,
// tokens); the backend gives the operations their effect. Every backend
// method is called on the creating thread, and every completion it is given
// must be called there too, later, through the UiQueue.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "webview2.hpp"

namespace qovra::wv2 {

class WebView;
class UiQueue;

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

struct Filter {
  std::wstring uri;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds;
  // Added with the older call, which sees the main frame and its
  // same-origin frames only.
  bool legacy;
};

struct ResourceRequest {
  std::wstring uri;
  std::wstring method = L"GET";
  HeaderList headers;
  std::optional<std::string> body;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source = COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
};

struct ResourceResponse {
  int status = 200;
  std::wstring reason;
  HeaderList headers;
  std::string body;
};

struct EnvironmentSetup {
  std::wstring browser_folder;
  std::wstring user_data_folder;
  std::wstring language;
  std::wstring arguments;
  std::wstring target_version;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // The browser is up (or failed to start); the environment completes then.
  virtual void start(std::function<void(HRESULT)> done) { done(S_OK); }
  virtual void start_view(WebView& view, std::function<void(HRESULT)> done) = 0;
  virtual void add_script(WebView& view, const std::wstring& id, const std::wstring& text,
                          std::function<void(HRESULT)> done) = 0;
  virtual void remove_script(WebView& view, const std::wstring& id) = 0;
  virtual void navigate(WebView& view, const std::wstring& uri) = 0;
  virtual void navigate_to_string(WebView& view, const std::wstring& html) = 0;
  virtual void reload(WebView& view) = 0;
  virtual void execute_script(WebView& view, const std::wstring& text,
                              std::function<void(HRESULT, std::wstring)> done) = 0;
  virtual void filters_changed(WebView& view) = 0;
  virtual void bounds_changed(WebView& view, RECT bounds, double scale) = 0;
  virtual void color_scheme_changed(WebView& view, COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme) = 0;
  // The controller's default background; alpha is 0 or 255.
  virtual void background_changed(WebView&, COREWEBVIEW2_COLOR) {}
  virtual void focus_moved(WebView& view) = 0;
  virtual void closed(WebView& view) = 0;
  // A mouse message on the web view's child window, in its client pixels:
  // "pressed", "released" or "moved". Only a backend with a page uses it.
  virtual void pointer(WebView&, const char* /*type*/, int /*x*/, int /*y*/, double /*scale*/) {}
};

}  // namespace qovra::wv2
