// The stand-in: each web view is a headless Chromium page reached through
// the relay, and each WebView2 operation the DevTools method with the same
// effect. Where Chromium differs from the runtime (close, frames, focus),
// this file emulates the runtime and says so.
#include <shlobj.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "cdp_connection.hpp"
#include "controller.hpp"
#include "environment.hpp"
#include "recorder.hpp"
#include "resources/wv2_standin_shim.hpp"
#include "text.hpp"
#include "web_view.hpp"

namespace qovra::wv2 {

namespace {

using Json = nlohmann::json;
// Registered in each session by prepare and compared again in binding_called, so calls to any
// other binding are dropped.
constexpr char binding_name[] = "__qovraWebView2";

// Encodes three bytes at a time into four letters; one or two bytes left over are padded with '='.
// "A" is 0x41, so v is 0x410000, the two indexes are 16 and 16, and the result is "QQ==". "AB"
// gives "QUI=".
std::string base64(const std::string& in) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, because the unsigned size would wrap for
  // inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
  }
  if (i + 1 == in.size()) {
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
  }
  return out;
}

// Collects six bits per letter in v and gives out a byte whenever eight are waiting. For "QUI="
// the letters are 16, 20 and 8: after the second, v is 1044 with 12 bits, and 1044 >> 4 is 65,
// 'A'; after the third comes 'B', and the two bits left are dropped.
std::string unbase64(const std::string& in) {
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char c : in) {
    int d;
    if (c >= 'A' && c <= 'Z') d = c - 'A';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
    else if (c >= '0' && c <= '9') d = c - '0' + 52;
    else if (c == '+') d = 62;
    else if (c == '/') d = 63;
    else continue;
    // Bytes already given out stay in the upper bits of v and are shifted out at the top, which is
    // well defined for an unsigned value; the mask below keeps them out of the result.
    v = (v << 6) | static_cast<unsigned>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xff);
    }
  }
  return out;
}

// Turns DevTools' name for a resource type into the WebView2 constant. A name outside the table,
// the empty one included, counts as OTHER, so a new Chromium type needs no change here to be
// handled.
COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_of(const std::string& type) {
  static const std::map<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT> table{
      {"Document", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT},
      {"Stylesheet", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET},
      {"Image", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE},
      {"Media", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA},
      {"Font", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT},
      {"Script", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT},
      {"XHR", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST},
      {"Fetch", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH},
      {"TextTrack", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK},
      {"EventSource", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE},
      {"WebSocket", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET},
      {"Manifest", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST},
      {"SignedExchange", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE},
      {"Ping", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING},
      {"CSPViolationReport", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT},
  };
  const auto it = table.find(type);
  return it == table.end() ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER : it->second;
}

// Wine's own call gives the Unix path Chromium needs; on Windows the path
// stays as it is.
std::string unix_path(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Looked up once and kept. The export exists only in Wine's kernel32, so a null pointer here
  // means real Windows.
  static const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return utf8(path);
  char* p = to_unix(path.c_str());
  if (!p) return utf8(path);
  std::string out = p;
  // Wine allocates the name on the process heap and leaves it to the caller to free, so it is
  // copied into a string first.
  HeapFree(GetProcessHeap(), 0, p);
  return out;
}

// The runtime's default folder: beside the program, named after it.
std::wstring default_data_folder() {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // For a program C:\app\demo.exe this gives C:\app\demo.exe.WebView2; the extension stays in the
  // name.
  return std::wstring(exe, n) + L".WebView2";
}

// Reduces the three-way preference to the two values that prefers-color-scheme takes. The system
// setting is read at the time of the call, so Auto is settled when the view starts or its scheme
// is changed.
std::string scheme_value(COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme) {
  if (scheme == COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT) return "light";
  if (scheme == COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK) return "dark";
  // Auto follows the system's app theme, as the runtime does.
  DWORD light = 1, size = sizeof light;
  // The flag refuses a value that is not a DWORD. If the value is missing or of another type,
  // light is set back to 1, so the answer is "light".
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
    light = 1;
  return light ? "light" : "dark";
}

// A script the program added to run in new documents. The browser hands out a separate identifier
// in each session, and removal must name the right one for each, so they are kept by session.
struct Script {
  std::wstring id;
  std::string text;
  std::map<std::string, std::string> identifiers;  // session -> the browser's id
};

// What binding_called needs to know of a JavaScript context: which frame it belongs to, and
// whether it is that frame's main world rather than an isolated one.
struct Context {
  std::string frame;
  bool is_default;
};

// The runtime's reasons for a failed navigation, from Chromium's net error.
COREWEBVIEW2_WEB_ERROR_STATUS web_error_status(const std::string& net_error) {
  static const std::map<std::string, COREWEBVIEW2_WEB_ERROR_STATUS> table{
      {"net::ERR_CONNECTION_REFUSED", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
      {"net::ERR_CONNECTION_FAILED", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
      {"net::ERR_CONNECTION_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED},
      {"net::ERR_CONNECTION_RESET", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET},
      {"net::ERR_CONNECTION_CLOSED", COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED},
      {"net::ERR_INTERNET_DISCONNECTED", COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED},
      {"net::ERR_NAME_NOT_RESOLVED", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED},
      {"net::ERR_TIMED_OUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
      {"net::ERR_CONNECTION_TIMED_OUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
      {"net::ERR_ADDRESS_UNREACHABLE", COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE},
      {"net::ERR_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
      {"net::ERR_CERT_COMMON_NAME_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT},
      {"net::ERR_CERT_DATE_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED},
      {"net::ERR_CERT_REVOKED", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED},
      {"net::ERR_EMPTY_RESPONSE", COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"net::ERR_INVALID_RESPONSE", COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"net::ERR_TOO_MANY_REDIRECTS", COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED},
  };
  // The exact names come first, so that a revoked certificate keeps its own status. Other
  // certificate errors, such as net::ERR_CERT_AUTHORITY_INVALID, match the prefix below and become
  // the general CERTIFICATE_IS_INVALID.
  if (const auto it = table.find(net_error); it != table.end()) return it->second;
  if (net_error.starts_with("net::ERR_CERT_")) return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
  return COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR;
}

// Chromium's termination status of a renderer, as the runtime's reason.
COREWEBVIEW2_PROCESS_FAILED_REASON failed_reason(const std::string& status) {
  if (status == "crashed") return COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
  if (status == "killed") return COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED;
  if (status == "oom") return COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY;
  if (status == "launch failed") return COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED;
  if (status == "abnormal") return COREWEBVIEW2_PROCESS_FAILED_REASON_ABNORMAL_EXIT;
  return COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
}

// All that is known of one web view. The object is shared by views_, by every entry in sessions_
// that belongs to the view, and by callbacks still under way, so it can outlive closed(). The
// target id also serves as the id of the main frame: events are compared with it to tell the top
// document from its iframes.
struct ViewState {
  ComPtr<WebView> view;
  std::string target, session, url;
  // The main frame's document requests, and how the last one failed: the
  // error page that follows is a failed navigation, not a completed one.
  std::set<std::string> documents;
  // Set when a tracked document request fails, cleared when an ordinary document commits, and read
  // when the error page has loaded.
  std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> failure;
  bool error_page = false;
  // The next document request is the program's own navigation, announced
  // already.
  bool own_navigation = false;
  std::map<long long, Context> contexts;  // of the main session
  std::set<std::string> frames;           // sessions of out-of-process frames
  std::vector<Script> scripts;
  // Empty until bounds_changed sees a usable size and scale; without it no size override is sent.
  std::optional<Json> metrics;
  std::string scheme;
  COREWEBVIEW2_COLOR background{255, 255, 255, 255};
};

// Turns calls on web views into DevTools commands and DevTools events back into calls on the
// views. views_ leads from a view to its state and sessions_ from a session to the same state, so
// both must be kept in step. Callbacks given to the connection hold the backend weakly and do
// nothing for it once it is gone.
class CdpBackend final : public Backend, public std::enable_shared_from_this<CdpBackend> {
 public:
  CdpBackend(std::shared_ptr<CdpConnection> connection, EnvironmentSetup setup)
      : cdp_(std::move(connection)), setup_(std::move(setup)) {}

  // Sets up the handlers before the first command, so that no event or loss goes unheard. Asking
  // for the version doubles as the test that a browser answers at the far end; done is called only
  // from that reply.
  void start(std::function<void(HRESULT)> done) override {
    std::weak_ptr<CdpBackend> weak = weak_from_this();
    // The backend owns the connection and the connection owns this handler, so a strong pointer
    // here would be a cycle that keeps both alive.
    cdp_->on_event([weak](const std::string& method, const Json& params, const std::string& session) {
      if (auto self = weak.lock()) self->event(method, params, session);
    });
    cdp_->on_lost([weak] {
      if (auto self = weak.lock()) self->browser_gone();
    });
    cdp_->send("Browser.getVersion", Json::object(), {}, [weak, done](const Json& result, const Json* error) {
      auto self = weak.lock();
      if (!self || error) {
        // error is null when the reply was good but the backend has gone meanwhile; the record
        // then carries a JSON null.
        record_event("BrowserDidNotStart", {{"error", error ? *error : Json()}});
        done(E_FAIL);
        return;
      }
      self->user_agent_ = result.value("userAgent", "");
      record_event("BrowserStarted", {{"product", result.value("product", "")}});
      // Makes the browser report new and changed targets, on which event() relies to notice
      // pop-ups.
      self->cdp_->send("Target.setDiscoverTargets", {{"discover", true}});
      done(S_OK);
    });
  }

  // Opens the view's page in steps, each started by the reply to the one before: create a blank
  // target, attach to it, register the state, prepare the session, then evaluate a trivial
  // expression whose reply calls done. Until the state is registered, find() gives null for this
  // view, and the other calls on it have no effect or report E_FAIL.
  void start_view(WebView& view, std::function<void(HRESULT)> done) override {
    auto state = std::make_shared<ViewState>();
    state->view = ComPtr<WebView>(&view);
    state->scheme = scheme_value(view.color_scheme());
    std::weak_ptr<CdpBackend> weak = weak_from_this();
    cdp_->send("Target.createTarget", {{"url", "about:blank"}}, {}, [weak, state, done](const Json& r, const Json* e) {
      auto self = weak.lock();
      if (!self || e) return done(E_FAIL);
      state->target = r.value("targetId", "");
      // With flatten the page's messages travel on this same connection, marked with a sessionId,
      // instead of being wrapped inside messages of the parent session.
      self->cdp_->send("Target.attachToTarget", {{"targetId", state->target}, {"flatten", true}}, {},
                       [weak, state, done](const Json& r2, const Json* e2) {
                         auto self = weak.lock();
                         if (!self || e2) return done(E_FAIL);
                         state->session = r2.value("sessionId", "");
                         state->url = "about:blank";
                         // Registered before prepare switches the events on, because event() drops
                         // whatever carries a session it does not know.
                         self->views_[state->view.get()] = state;
                         self->sessions_[state->session] = state;
                         self->prepare(*state, state->session, true);
                         // Reply once the page session has taken everything above.
                         self->cdp_->send("Runtime.evaluate", {{"expression", "0"}}, state->session,
                                          [done](const Json&, const Json* e3) { done(e3 ? E_FAIL : S_OK); });
                       });
    });
  }

  // Adds the script to the page and to each out-of-process frame attached so far; frames attached
  // later get it from prepare. Only the main session's answer decides what done reports.
  void add_script(WebView& view, const std::wstring& id, const std::wstring& text,
                  std::function<void(HRESULT)> done) override {
    auto state = find(view);
    if (!state) return done(E_FAIL);
    // Stored before it is sent, because the reply looks the script up by id to note the browser's
    // identifier.
    state->scripts.push_back({id, utf8(text), {}});
    add_script_to(*state, state->scripts.back(), state->session, done);
    for (const auto& frame : state->frames) add_script_to(*state, state->scripts.back(), frame, {});
  }

  void remove_script(WebView& view, const std::wstring& id) override {
    auto state = find(view);
    if (!state) return;
    for (auto it = state->scripts.begin(); it != state->scripts.end(); ++it)
      if (it->id == id) {
        // One command for each session that confirmed the script, each with the identifier that
        // session gave.
        for (const auto& [session, identifier] : it->identifiers)
          cdp_->send("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", identifier}}, session);
        state->scripts.erase(it);
        // Erasing has made the iterator invalid, so the loop must not go on.
        return;
      }
  }

  void navigate(WebView& view, const std::wstring& uri) override { go(view, utf8(uri)); }

  void navigate_to_string(WebView& view, const std::wstring& html) override {
    // Base64 keeps characters such as '#' and '%' in the HTML from being read as parts of the URL,
    // and the charset matches the UTF-8 bytes that are encoded.
    go(view, "data:text/html;charset=utf-8;base64," + base64(utf8(html)));
  }

  void reload(WebView& view) override {
    auto state = find(view);
    if (state) cdp_->send("Page.reload", Json::object(), state->session);
  }

  void background_changed(WebView& view, COREWEBVIEW2_COLOR color) override {
    auto state = find(view);
    if (!state) return;
    state->background = color;
    send_background(*state);
  }

  // Gives back the result as JSON text: 1 + 1 arrives as 2, and a string arrives with its quotes.
  // done is called with E_FAIL only when the view is unknown or the command itself fails.
  void execute_script(WebView& view, const std::wstring& text,
                      std::function<void(HRESULT, std::wstring)> done) override {
    auto state = find(view);
    if (!state) return done(E_FAIL, L"");
    // Without a context id the browser evaluates in the top document's main
    // world as it is when the command arrives.
    cdp_->send("Runtime.evaluate", {{"expression", utf8(text)}, {"returnByValue", true}}, state->session,
               [done](const Json& r, const Json* e) {
                 if (e) return done(E_FAIL, L"");
                 // A script that throws still counts as a successful call whose result is null.
                 if (r.contains("exceptionDetails")) return done(S_OK, L"null");
                 // value() returns a copy, and binding it to the const reference keeps that copy
                 // alive to the end of the lambda. A result of undefined has no "value" member and
                 // so becomes null as well.
                 const Json& value = r.value("result", Json::object());
                 done(S_OK, value.contains("value") ? wide(value["value"].dump()) : L"null");
               });
  }

  // Sends the whole filter list again to every session of the view, rather than only the
  // difference.
  void filters_changed(WebView& view) override {
    auto state = find(view);
    if (!state) return;
    apply_filters(*state, state->session, true);
    for (const auto& frame : state->frames) apply_filters(*state, frame, false);
  }

  // Converts window pixels to CSS pixels: 1200 by 900 at scale 1.5 becomes a page of 800 by 600
  // with a device scale factor of 1.5.
  void bounds_changed(WebView& view, RECT bounds, double scale) override {
    auto state = find(view);
    const long w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    // An empty rectangle keeps the last size. A width or height of 0 would switch the browser's
    // override off instead of making the page small.
    if (!state || w <= 0 || h <= 0 || scale <= 0) return;
    state->metrics = Json{{"width", std::lround(w / scale)},
                          {"height", std::lround(h / scale)},
                          {"deviceScaleFactor", scale},
                          {"mobile", false}};
    cdp_->send("Emulation.setDeviceMetricsOverride", *state->metrics, state->session);
  }

  void color_scheme_changed(WebView& view, COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme) override {
    auto state = find(view);
    if (!state) return;
    state->scheme = scheme_value(scheme);
    send_scheme(*state, state->session);
  }

  // Nothing to pass on: prepare turns on focus emulation, so the page behaves as focused wherever
  // the window focus is.
  void focus_moved(WebView&) override {}

  // Emulated: nothing of the page is drawn in the Wine window, so a click
  // on the child window is given to the page at the same place.
  void pointer(WebView& view, const char* type, int x, int y, double scale) override {
    auto state = find(view);
    if (!state || scale <= 0) return;
    const std::string t = type;
    // The position is divided by the scale to get CSS pixels, so x = 300 at scale 1.5 is 200 in
    // the page. A type other than "pressed" and "released" is sent as a move.
    Json event{{"type", t == "pressed" ? "mousePressed" : t == "released" ? "mouseReleased" : "mouseMoved"},
               {"x", x / scale},
               {"y", y / scale}};
    if (t != "moved") {
      event["button"] = "left";
      // "button" names the button that changed, while "buttons" is the set held down after the
      // event: 1 for the left button after a press, 0 after its release.
      event["buttons"] = t == "pressed" ? 1 : 0;
      event["clickCount"] = 1;
    }
    cdp_->send("Input.dispatchMouseEvent", event, state->session);
  }

  // Closes the page and forgets the view and all its sessions. The local state pointer keeps the
  // object, and through it the view, alive until the function returns.
  void closed(WebView& view) override {
    auto state = find(view);
    if (!state) return;
    cdp_->send("Target.closeTarget", {{"targetId", state->target}});
    // Events still on their way for these sessions find no entry in event() and are dropped, so a
    // closed view raises nothing more from them.
    sessions_.erase(state->session);
    for (const auto& f : state->frames) sessions_.erase(f);
    views_.erase(&view);
  }

 private:
  // Returns a shared pointer, not a reference, so the state survives if a call made with it leads
  // to closed(). Null means the view has not started yet or is closed already.
  std::shared_ptr<ViewState> find(WebView& view) {
    const auto it = views_.find(&view);
    return it == views_.end() ? nullptr : it->second;
  }

  // The common path of both kinds of navigation. The command is sent only if
  // raise_navigation_starting returns true; otherwise the page stays where it is.
  void go(WebView& view, const std::string& url) {
    auto state = find(view);
    if (!state) return;
    std::weak_ptr<CdpBackend> weak = weak_from_this();
    // NavigationStarting comes later, from the loop, as the runtime raises it.
    view.queue().post([weak, state, url] {
      auto self = weak.lock();
      if (!self || !state->view->raise_navigation_starting(wide(url))) return;
      // Set before the command goes out, so that the document request it causes is not counted as
      // unannounced in event().
      state->own_navigation = true;
      // A failure that commits Chromium's error page completes with its
      // load; one that commits nothing (a cancelled load) completes here.
      self->cdp_->send("Page.navigate", {{"url", url}}, state->session, [state](const Json& r, const Json* e) {
        if (e)
          state->view->raise_navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
        else if (r.value("errorText", "") == "net::ERR_ABORTED")
          state->view->raise_navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
      });
    });
  }

  // Registers one script in one session and notes the identifier that comes back. An empty done is
  // allowed and means that nobody waits for the answer.
  void add_script_to(ViewState& state, Script& script, const std::string& session, std::function<void(HRESULT)> done) {
    std::weak_ptr<CdpBackend> weak = weak_from_this();
    // The reply finds the script by a copy of its id, because by then the vector may have moved
    // its elements or lost this one.
    const std::wstring id = script.id;
    auto* st = &state;
    cdp_->send("Page.addScriptToEvaluateOnNewDocument", {{"source", script.text}}, session,
               [weak, st, id, session, done](const Json& r, const Json* e) {
                 if (auto self = weak.lock(); self && !e)
                   for (auto& s : st->scripts)
                     if (s.id == id) s.identifiers[session] = r.value("identifier", "");
                 if (done) done(e ? E_FAIL : S_OK);
               });
  }

  // Everything a session needs before its document runs: the binding, the
  // shim, the program's scripts in their order, the interception, and the
  // same for the frames it will attach.
  void prepare(ViewState& state, const std::string& session, bool main) {
    // Enabling Runtime also makes the browser report the contexts that exist already, which fills
    // the table that binding_called consults.
    cdp_->send("Page.enable", Json::object(), session);
    cdp_->send("Runtime.enable", Json::object(), session);
    cdp_->send("Runtime.addBinding", {{"name", binding_name}}, session);
    // Scripts for new documents run in the order they were added, so the shim goes in ahead of the
    // program's own.
    cdp_->send("Page.addScriptToEvaluateOnNewDocument", {{"source", std::string(resources::wv2_standin_shim)}}, session);
    for (auto& script : state.scripts) add_script_to(state, script, session, {});
    if (!setup_.language.empty()) {
      cdp_->send("Emulation.setLocaleOverride", {{"locale", utf8(setup_.language)}}, session);
      // The command demands a user agent even where only the language is to change, so the
      // browser's own, stored by start, is sent back to it.
      cdp_->send("Emulation.setUserAgentOverride", {{"userAgent", user_agent_}, {"acceptLanguage", utf8(setup_.language)}},
                 session);
    }
    // Settings kept on the page's own session. Network events are enabled only here, as event()
    // uses them from the main session alone.
    if (main) {
      cdp_->send("Network.enable", Json::object(), session);
      send_background(state);
      cdp_->send("Emulation.setFocusEmulationEnabled", {{"enabled", true}}, session);
      send_scheme(state, session);
      if (state.metrics) cdp_->send("Emulation.setDeviceMetricsOverride", *state.metrics, session);
    }
    apply_filters(state, session, main);
    // New child targets are to stop before they run anything, which gives event() the time to
    // prepare them. As frames are prepared by this same function, frames nested in them are
    // attached in the same way.
    cdp_->send("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
               session);
    // Must come last: the frame has been held since it was attached, and its document may run as
    // soon as this arrives.
    if (!main) cdp_->send("Runtime.runIfWaitingForDebugger", Json::object(), session);
  }

  void send_background(ViewState& state) {
    // The colour channels go out as they are, but the browser takes alpha from 0 to 1: 255 becomes
    // 1, and 0 is fully transparent.
    const auto& c = state.background;
    cdp_->send("Emulation.setDefaultBackgroundColorOverride",
               {{"color", {{"r", c.R}, {"g", c.G}, {"b", c.B}, {"a", c.A / 255.0}}}}, state.session);
  }

  // The relay ends the connection when the browser has gone: every web view
  // of this environment hears of it, as the runtime's do.
  void browser_gone() {
    // Iterates over a copy, because a handler may close its view, which erases the entry from
    // views_.
    const auto views = views_;
    for (const auto& [view, state] : views)
      state->view->raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                                        COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, 0);
  }

  void send_scheme(ViewState& state, const std::string& session) {
    cdp_->send("Emulation.setEmulatedMedia",
               {{"features", Json::array({{{"name", "prefers-color-scheme"}, {"value", state.scheme}}})}}, session);
  }

  // The older filter call reaches the main frame and its same-origin
  // frames; an out-of-process frame is cross-site, so it gets only the
  // filters added with source kinds.
  void apply_filters(ViewState& state, const std::string& session, bool main) {
    // Rebuilds the patterns from the view's current filters. For a frame session a filter must be
    // a newer one and have the DOCUMENT bit in its source kinds; the main session takes them all.
    Json patterns = Json::array();
    for (const auto& f : state.view->filters())
      if (main || (!f.legacy && (f.kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT)))
        patterns.push_back({{"urlPattern", utf8(f.uri)}, {"requestStage", "Request"}});
    // Having no filters must switch interception off, since enabling it without patterns would
    // pause every request.
    if (patterns.empty())
      cdp_->send("Fetch.disable", Json::object(), session);
    else
      cdp_->send("Fetch.enable", {{"patterns", patterns}}, session);
  }

  // Handles the events about targets as a whole first, finding the view by target id where one is
  // needed. All others are matched by session, and those of an unknown session are ignored.
  void event(const std::string& method, const Json& p, const std::string& session) {
    if (method == "Target.targetCrashed") {
      // Also a renderer killed from outside: its status is "killed".
      const std::string id = p.value("targetId", "");
      // A copy again, in case a handler closes its view during the loop.
      for (const auto& [view, state] : std::map(views_))
        if (state->target == id)
          state->view->raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                                            failed_reason(p.value("status", "")), p.value("errorCode", 0));
      return;
    }
    if (method == "Target.targetCreated" || method == "Target.targetInfoChanged") {
      // The runtime's default for a new window with no handler: a pop-up of
      // its own, which this program never attaches to, so it has no scripts
      // and no bridge. It is logged once its address is known.
      const Json info = p.value("targetInfo", Json::object());
      const std::string id = info.value("targetId", ""), url = info.value("url", "");
      if (method == "Target.targetCreated" && info.value("type", "") == "page" && !info.value("openerId", "").empty())
        popups_.insert(id);
      // A pop-up is often created at an empty address or about:blank and gets its real one in a
      // later change event. It stays in popups_ until then and is erased once logged, so further
      // changes of address are not recorded.
      if (popups_.count(id) && !url.empty() && url != "about:blank") {
        record_event("NewWindow", {{"url", url}});
        popups_.erase(id);
      }
      return;
    }
    const auto it = sessions_.find(session);
    if (it == sessions_.end()) return;
    auto state = it->second;
    const bool main = session == state->session;
    if (method == "Target.attachedToTarget") {
      const std::string child = p.value("sessionId", "");
      const std::string type = p.value("targetInfo", Json::object()).value("type", "");
      if (type == "iframe") {
        // An out-of-process frame shares the state of its view, also when it was attached through
        // another frame, so its requests reach the same view.
        state->frames.insert(child);
        sessions_[child] = state;
        prepare(*state, child, false);
      } else {
        // Other children, such as workers, get no scripts, but they too are held at their start
        // and would wait for ever without this.
        cdp_->send("Runtime.runIfWaitingForDebugger", Json::object(), child);
      }
    } else if (method == "Target.detachedFromTarget") {
      const std::string child = p.value("sessionId", "");
      state->frames.erase(child);
      sessions_.erase(child);
    } else if (method == "Runtime.executionContextCreated" && main) {
      const Json& c = p["context"];
      const Json& aux = c.value("auxData", Json::object());
      // Keyed by context id, which is all that a binding call says about where it came from.
      state->contexts[c["id"].get<long long>()] = {aux.value("frameId", ""), aux.value("isDefault", false)};
    } else if (method == "Runtime.executionContextDestroyed" && main) {
      state->contexts.erase(p.value("executionContextId", 0LL));
    } else if (method == "Runtime.executionContextsCleared" && main) {
      state->contexts.clear();
    } else if (method == "Runtime.bindingCalled") {
      binding_called(*state, main, p);
    } else if (method == "Network.requestWillBeSent" && main) {
      // The frame id leaves out the documents of iframes, whose requests have the type "Document"
      // too.
      if (p.value("type", "") == "Document" && p.value("frameId", "") == state->target) {
        state->documents.insert(p.value("requestId", ""));
        // A redirect is reported as the same request once more, with redirectResponse set, and
        // must not count again. The exchange uses the flag up: after the program's own navigation
        // the first request finds it true and is not counted, and a link clicked later finds it
        // false and is.
        if (!p.contains("redirectResponse") && !std::exchange(state->own_navigation, false))
          state->view->count_unannounced_navigation();
      }
    } else if (method == "Network.loadingFailed" && main) {
      // erase returns 1 only for a tracked document, so a failed image or script leaves failure as
      // it is.
      if (state->documents.erase(p.value("requestId", "")))
        state->failure = p.value("canceled", false) ? COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED
                                                     : web_error_status(p.value("errorText", ""));
    } else if (method == "Network.loadingFinished" && main) {
      state->documents.erase(p.value("requestId", ""));
    } else if (method == "Page.frameNavigated" && main) {
      const Json& frame = p["frame"];
      // A frame with a parent is an iframe, and its navigation changes neither the view's address
      // nor its state.
      if (frame.contains("parentId")) return;
      // Chromium's error page stands at the address that failed, as the
      // runtime's does.
      state->error_page = frame.contains("unreachableUrl");
      // The browser reports the fragment apart from the address, so "page.html" and "#top" are
      // joined again here.
      state->url = state->error_page ? frame.value("unreachableUrl", "")
                                     : frame.value("url", "") + frame.value("urlFragment", "");
      if (!state->error_page) state->failure.reset();
      // A commit ends the program's navigation even if no document request was seen for it; a flag
      // left over would hide the next unannounced one.
      state->own_navigation = false;
      state->view->raise_source_changed(wide(state->url), true);
      state->view->raise_content_loading();
    } else if (method == "Page.navigatedWithinDocument" && main) {
      if (p.value("frameId", "") != state->target) return;
      state->url = p.value("url", "");
      // A change of fragment or a history call keeps the document, hence false here and true for a
      // new document above. No content loading follows.
      state->view->raise_source_changed(wide(state->url), false);
    } else if (method == "Page.loadEventFired" && main) {
      if (state->error_page)
        state->view->raise_navigation_completed(
            false, state->failure.value_or(COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR));
      else
        state->view->raise_navigation_completed(true);
    } else if (method == "Fetch.requestPaused") {
      request_paused(*state, session, p);
    }
  }

  // Only the top document's messages reach WebMessageReceived, as with the
  // runtime; a frame's go to its frame object, which nothing here offers.
  void binding_called(ViewState& state, bool main, const Json& p) {
    if (p.value("name", "") != binding_name || !main) return;
    const auto c = state.contexts.find(p.value("executionContextId", 0LL));
    // Same-process iframes and isolated worlds share the main session, so the session alone is not
    // enough: the call must come from the default context of the frame whose id is the target's.
    if (c == state.contexts.end() || !c->second.is_default || c->second.frame != state.target) return;
    // Parsing without exceptions turns malformed text into a value that is not an object, and the
    // message is dropped.
    const Json payload = Json::parse(p.value("payload", ""), nullptr, false);
    if (!payload.is_object()) return;
    if (payload.value("close", false)) {
      state.view->raise_close_requested();
      return;
    }
    // The message arrives as JSON text inside the JSON payload. With json "\"hi\"" and str true,
    // the view gets the quoted form as its JSON and the bare hi as its text; with str false the
    // text stays empty.
    const std::string json = payload.value("json", "null");
    const bool is_string = payload.value("str", false);
    std::string text;
    if (is_string) {
      const Json value = Json::parse(json, nullptr, false);
      if (value.is_string()) text = value.get<std::string>();
    }
    state.view->raise_web_message(wide(state.url), wide(json), is_string, wide(text));
  }

  // The browser holds the request until it is told what to do, so each path from here ends in
  // either continueRequest or fulfillRequest, sent in the session that paused it.
  void request_paused(ViewState& state, const std::string& session, const Json& p) {
    const Json& request = p["request"];
    ResourceRequest r;
    r.uri = wide(request.value("url", ""));
    r.method = wide(request.value("method", "GET"));
    const Json headers = request.value("headers", Json::object());
    for (const auto& [name, value] : headers.items())
      r.headers.emplace_back(wide(name), wide(value.is_string() ? value.get<std::string>() : value.dump()));
    // The entries hold the body in base64 pieces, which are decoded one by one and joined, so
    // binary data survives. The plain postData text is used only when there are no entries.
    if (request.contains("postDataEntries")) {
      std::string body;
      for (const auto& entry : request["postDataEntries"]) body += unbase64(entry.value("bytes", ""));
      r.body = body;
    } else if (request.contains("postData")) {
      r.body = request["postData"].get<std::string>();
    }
    r.context = context_of(p.value("resourceType", ""));
    bool matched = false;
    const auto response = state.view->raise_resource_request(r, &matched);
    const std::string id = p.value("requestId", "");
    // No response means that the program leaves the request alone, and it goes on to the network
    // unchanged.
    if (!response) {
      cdp_->send("Fetch.continueRequest", {{"requestId", id}}, session);
      return;
    }
    Json answer_headers = Json::array();
    for (const auto& [n, v] : response->headers) answer_headers.push_back({{"name", utf8(n)}, {"value", utf8(v)}});
    // The protocol carries the body in base64, so it may hold any bytes, zero bytes included.
    Json fulfil{{"requestId", id}, {"responseCode", response->status}, {"responseHeaders", answer_headers},
                {"body", base64(response->body)}};
    // Left out when empty, so that the browser uses the standard phrase for the status code.
    if (!response->reason.empty()) fulfil["responsePhrase"] = utf8(response->reason);
    cdp_->send("Fetch.fulfillRequest", fulfil, session, [id](const Json&, const Json* e) {
      if (e) record_event("FulfillFailed", {{"requestId", id}, {"error", *e}});
    });
  }

  std::shared_ptr<CdpConnection> cdp_;
  EnvironmentSetup setup_;
  // Filled by the reply in start, so start must have finished before a view is prepared with a
  // language.
  std::string user_agent_;
  // The key is a plain pointer; it stays valid because the state holds a reference to the view
  // until closed() erases the entry.
  std::map<WebView*, std::shared_ptr<ViewState>> views_;
  // Holds the page's session and those of its out-of-process frames, so several keys may lead to
  // one state.
  std::map<std::string, std::shared_ptr<ViewState>> sessions_;
  std::set<std::string> popups_;  // opened pop-ups whose address is not known yet
};

}  // namespace

// Connects to the relay, whose port comes from the environment, and wraps the connection in a
// backend. On failure the result is null and *error is set; on success *error is left untouched,
// and start() has still to be called.
std::shared_ptr<Backend> make_backend(const EnvironmentSetup& setup, UiQueue& queue, HRESULT* error) {
  const std::wstring port = environment_variable(L"QOVRA_WV2_RELAY_PORT");
  if (port.empty()) {
    record_event("NoRelay");
    *error = E_FAIL;
    return nullptr;
  }
  // A copy, so that the default folder is used both in the hello and in the backend's own setup
  // while the caller's stays unchanged.
  EnvironmentSetup effective = setup;
  if (effective.user_data_folder.empty()) effective.user_data_folder = default_data_folder();
  SHCreateDirectoryExW(nullptr, effective.user_data_folder.c_str(), nullptr);
  // The first message to the relay. It carries the folder as a Unix path under Wine, because the
  // browser there runs outside it.
  const Json hello{{"userDataFolder", unix_path(effective.user_data_folder)},
                   {"language", utf8(effective.language)},
                   {"arguments", utf8(effective.arguments)}};
  std::string why;
  auto connection = CdpConnection::open(static_cast<unsigned short>(std::stoi(port)), hello, queue, &why);
  if (!connection) {
    record_event("NoRelay", {{"error", why}});
    *error = E_FAIL;
    return nullptr;
  }
  record_event("RelayConnected", {{"hello", hello}});
  return std::make_shared<CdpBackend>(std::move(connection), std::move(effective));
}

// Fixed text, independent of the product that the connected browser reports to start.
const wchar_t* browser_version() noexcept { return L"156.0.4314.42"; }

}  // namespace qovra::wv2
