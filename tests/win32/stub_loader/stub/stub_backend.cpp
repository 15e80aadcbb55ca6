// The recording stub: no browser. Navigations finish at once, scripts
// evaluate to null, and everything the page would do comes from a test's
// WM_COPYDATA commands.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "controller.hpp"
#include "environment.hpp"
#include "recorder.hpp"
#include "text.hpp"
#include "web_view.hpp"

namespace qovra::wv2 {

namespace {

using nlohmann::json;

// Completion callbacks run straight inside the call, except scripts held on request; navigation
// events and test commands go through the queue instead. The weak references taken here need the
// object to be owned by a shared_ptr.
class StubBackend final : public Backend, public std::enable_shared_from_this<StubBackend> {
 public:
  explicit StubBackend(UiQueue& queue) : queue_(queue) {}

  // Must run after the shared_ptr exists, since weak_from_this() is empty during construction. The
  // queue gets only a weak reference, so its callback does not keep the backend alive, and a
  // command that comes after its end is dropped.
  void listen() {
    std::weak_ptr<StubBackend> weak = weak_from_this();
    queue_.on_command([weak](const std::string& text) {
      if (auto self = weak.lock()) self->command(text);
    });
  }

  // The view is listed before done runs, so a command issued from then on can already find it.
  void start_view(WebView& view, std::function<void(HRESULT)> done) override {
    views_.push_back(&view);
    done(S_OK);
  }
  void add_script(WebView&, const std::wstring&, const std::wstring&, std::function<void(HRESULT)> done) override {
    // Held, a test can act while the program waits for its scripts.
    static const bool hold = environment_flag(L"QOVRA_WV2_STUB_HOLD_SCRIPTS");
    // The flag is read once, at the first script of the process; changing the variable later has
    // no effect. Held callbacks wait in held_ for a release-scripts command.
    if (hold)
      held_.push_back(std::move(done));
    else
      done(S_OK);
  }
  void remove_script(WebView&, const std::wstring&) override {}
  void navigate(WebView& view, const std::wstring& uri) override { load(view, uri); }
  // The HTML is ignored; the view just reports about:blank as its new source.
  void navigate_to_string(WebView& view, const std::wstring&) override { load(view, L"about:blank"); }
  void reload(WebView& view) override { load(view, view.source()); }
  void execute_script(WebView&, const std::wstring&, std::function<void(HRESULT, std::wstring)> done) override {
    done(S_OK, L"null");
  }
  void filters_changed(WebView&) override {}
  void bounds_changed(WebView&, RECT, double) override {}
  void color_scheme_changed(WebView&, COREWEBVIEW2_PREFERRED_COLOR_SCHEME) override {}
  void focus_moved(WebView&) override {}
  void closed(WebView& view) override { std::erase(views_, &view); }

 private:
  // The task holds a reference because the view could be released before the queue reaches it. The
  // failure status is copied now, so a later fail-navigations command does not change a load
  // already queued. When raise_navigation_starting returns false, the load ends there, with no
  // completion event.
  void load(WebView& view, const std::wstring& uri) {
    ComPtr<WebView> keep(&view);
    const auto failure = failure_;
    queue_.post([keep, uri, failure] {
      if (!keep->raise_navigation_starting(uri)) return;
      keep->raise_source_changed(uri, true);
      keep->raise_content_loading();
      keep->raise_navigation_completed(!failure, failure.value_or(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN));
    });
  }

  // The newest open web view is the one a command speaks for.
  WebView* current() const { return views_.empty() ? nullptr : views_.back(); }

  void command(const std::string& text) {
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // is logged as rejected like any other malformed command.
    json c = json::parse(text, nullptr, false);
    if (!c.is_object() || !c.contains("cmd") || !c["cmd"].is_string()) {
      record_event("command-rejected", {{"command", text}});
      return;
    }
    // The effect comes later, in the program's own loop, as a page event would.
    std::weak_ptr<StubBackend> weak = weak_from_this();
    queue_.post([weak, c] {
      if (auto self = weak.lock()) self->run(c);
    });
  }

  void run(const json& c) {
    const std::string cmd = c["cmd"];
    // The view is chosen when the task runs, not when the command arrived, so a view closed in
    // between is not used.
    WebView* view = current();
    if (!view) {
      record_event("command-without-view", {{"cmd", cmd}});
      return;
    }
    // A handler may close or release the view while its event is raised; this reference keeps it
    // alive until run returns.
    ComPtr<WebView> keep(view);
    const std::wstring source = c.contains("source") ? wide(c["source"].get<std::string>()) : view->source();
    if (cmd == "message") {
      const std::string t = c.value("text", "");
      // The JSON form is the text as a quoted string: two "quoted" becomes "two \"quoted\"".
      view->raise_web_message(source, wide(json(t).dump()), true, wide(t));
    } else if (cmd == "message-json") {
      // A string is taken as JSON already written out; any other value is serialized here. The
      // false flag and empty text mark a message that has no string form.
      const std::string j = c["json"].is_string() ? c["json"].get<std::string>() : c["json"].dump();
      view->raise_web_message(source, wide(j), false, L"");
    } else if (cmd == "close") {
      view->raise_close_requested();
    } else if (cmd == "focus" || cmd == "blur") {
      if (auto* controller = view->controller()) controller->raise_focus(cmd == "focus");
    } else if (cmd == "navigate") {
      const std::wstring uri = wide(c.value("uri", "about:blank"));
      // Already inside a queued task, so the events are raised directly. This path does not look
      // at failure_.
      if (view->raise_navigation_starting(uri)) {
        view->raise_source_changed(uri, true);
        view->raise_content_loading();
        view->raise_navigation_completed(true);
      }
    } else if (cmd == "request") {
      request(*view, c);
    } else if (cmd == "release-scripts") {
      // The list is swapped out first, so a callback that adds another script appends to a fresh
      // held_ and does not disturb this loop. That new script waits for the next release.
      for (auto& done : std::exchange(held_, {})) done(S_OK);
    } else if (cmd == "fail-navigations") {
      // Every load from now on fails with this status; without one, loads succeed again.
      if (c.contains("status"))
        failure_ = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(c["status"].get<int>());
      else
        failure_.reset();
      // This command raises no event, so the log line is what a test can wait for.
      record_event("command-done", {{"cmd", cmd}});
    } else if (cmd == "process-failed") {
      view->raise_process_failed(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(c.value("kind", 0)),
                                 static_cast<COREWEBVIEW2_PROCESS_FAILED_REASON>(c.value("reason", 0)),
                                 c.value("exitCode", 0));
    } else {
      record_event("command-unknown", {{"cmd", cmd}});
    }
  }

  void request(WebView& view, const json& c) {
    ResourceRequest r;
    r.uri = wide(c.value("uri", ""));
    r.method = wide(c.value("method", "GET"));
    if (c.contains("headers"))
      for (const auto& h : c["headers"]) {
        // A header is either a pair, ["Accept","text/html"], or one string. In "Accept: text/html"
        // the colon is at 6 and the value starts at 8, past the space. Entries of another shape,
        // or strings without a colon, are skipped.
        if (h.is_array() && h.size() == 2)
          r.headers.emplace_back(wide(h[0].get<std::string>()), wide(h[1].get<std::string>()));
        else if (h.is_string()) {
          const std::string s = h;
          const auto colon = s.find(':');
          if (colon != std::string::npos)
            r.headers.emplace_back(wide(s.substr(0, colon)), wide(s.substr(s.find_first_not_of(' ', colon + 1))));
        }
      }
    if (c.contains("body") && c["body"].is_string()) r.body = c["body"].get<std::string>();
    if (c.contains("context")) r.context = static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(c["context"].get<int>());
    if (c.contains("sourceKind"))
      r.source = static_cast<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>(c["sourceKind"].get<int>());
    bool matched = false;
    view.raise_resource_request(r, &matched);
  }

  UiQueue& queue_;
  // Not owning: start_view adds a pointer and closed() removes it, in order of opening, so the
  // last is the newest.
  std::vector<WebView*> views_;
  // Empty while loads succeed.
  std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> failure_;
  std::vector<std::function<void(HRESULT)>> held_;
};

}  // namespace

std::shared_ptr<Backend> make_backend(const EnvironmentSetup&, UiQueue& queue, HRESULT*) {
  auto backend = std::make_shared<StubBackend>(queue);
  // Only now does a shared_ptr own the backend, which listen() depends on.
  backend->listen();
  return backend;
}

const wchar_t* browser_version() noexcept { return L"156.0.4314.42"; }

}  // namespace qovra::wv2
