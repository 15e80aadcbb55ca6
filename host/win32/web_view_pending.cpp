// Stands in for the WebView2 web view until its own implementation joins
// this layer: an empty client area, so that the window side can be built
// and tried alone. The build leaves this file out once host/win32/webview/
// exists.

#include "host/win32/web_view_host.hpp"

namespace qovra::win32 {

namespace {

class PendingWebView final : public WebViewHost {
 public:
  explicit PendingWebView(std::string url) : url_(std::move(url)) {}
  void set_bounds(const RECT&) override {}
  void focus() override {}
  void parent_moved() override {}
  void set_theme(Theme) override {}
  void evaluate_script(std::string) override {}
  std::string current_url() const override { return url_; }
  void close() override {}

 private:
  std::string url_;
};

}  // namespace

Result<std::unique_ptr<WebViewHost>> WebViewHost::create(HWND, const WindowDescription& description, WebViewEvents,
                                                         UiDispatcher&) {
  return std::unique_ptr<WebViewHost>(std::make_unique<PendingWebView>(description.start_url));
}

}  // namespace qovra::win32
