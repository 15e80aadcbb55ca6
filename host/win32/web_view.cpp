// The WebView2 web view of one window: creation in the order the window
// needs it, then the runtime's events turned into WebViewEvents.

#include "host/win32/web_view.hpp"

#include <cstdio>
#include <utility>
#include <memory>
#include <vector>

#include "host/page_text.hpp"
#include "host/start_page.hpp"
#include "host/top_document_only.hpp"
#include "host/win32/com/co_task.hpp"
#include "host/win32/com/handler.hpp"
#include "host/win32/com/hresult.hpp"
#include "host/win32/com/registrations.hpp"
#include "host/win32/com/utf16.hpp"
#include "host/win32/file_drop.hpp"
#include "host/win32/profile.hpp"
#include "host/win32/theme.hpp"
#include "host/win32/nested_wait.hpp"
#include "host/win32/page_messages.hpp"
#include "host/win32/local_protocol.hpp"
#include "host/win32/page_recovery.hpp"
#include "host/win32/web_view_settings.hpp"
#include "resources/js_page_text_limit.hpp"
#include "resources/js_win32_channel.hpp"
#include "resources/js_win32_post_limit.hpp"

namespace qovra::win32 {

namespace {

using namespace webview;

// Holds the environment, controller and web view of one window, and can replace all three while
// this object, its texts and its schemes stay. build() runs once: start() makes and wires a
// browser, then navigate() loads the first page. When recovery asks for a new browser, remake()
// sets a timer and on_remake() goes through start() again. The runtime pointers can be null before
// creation, after close() and after a remake that failed, so the public calls test them first.
class EdgeWebView final : public WebViewHost {
 public:
  // Touches no browser: creation can fail, and only build() can report that. The description is
  // copied because a remake reads it again, perhaps long after the caller's own has gone.
  EdgeWebView(HWND window, const WindowDescription& description, WebViewEvents events, WindowNotices& notices)
      : window_(window),
        description_(description),
        events_(std::move(events)),
        notices_(notices),
        texts_(notices, description.max_message_bytes,
               [this](bool left_button_down) {
                 // events_ is declared before texts_, so it exists before this callback can run
                 // and is destroyed after it.
                 if (events_.on_mouse_notice) events_.on_mouse_notice(left_button_down);
               }),
        schemes_(description.schemes),
        transport_(description.secure_local_scheme ? "https" : "http"),
        ignore_result_(make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
            [](HRESULT, LPCWSTR) { return S_OK; })) {}
  EdgeWebView(const EdgeWebView&) = delete;
  EdgeWebView& operator=(const EdgeWebView&) = delete;
  ~EdgeWebView() override { close(); }

  Result<void> build();
  StartupProblem failure_problem() const noexcept { return problem_; }

  void set_bounds(const RECT& client) override {
    if (controller_) controller_->put_Bounds(client);
  }
  void set_visible(bool visible) override {
    if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
  }
  void focus() override {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
  void parent_moved() override {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
  }
  // A transparent view keeps its clear background; painting the theme's colour here would make it
  // opaque. The page's colour scheme changes either way.
  void set_theme(Theme theme) override {
    apply_theme(theme);
    if (!transparent_) apply_background(theme);
  }
  // A script that arrives while there is no web view is dropped without a word. The converted text
  // is a temporary that lives until the call has returned.
  void evaluate_script(std::string script) override {
    if (web_view_) web_view_->ExecuteScript(utf8_to_utf16(script).c_str(), ignore_result_.Get());
  }
  // Empty when there is no web view or the runtime gives no address. The navigation handler passes
  // that empty text on as it stands.
  std::string current_url() const override {
    CoTaskString source;
    if (!web_view_ || FAILED(web_view_->get_Source(out_string(source)))) return {};
    return utf16_to_utf8(view(source));
  }
  void close() override;

 private:
  Result<void> create_runtime(const WindowDescription& description);
  // The shared tally of one add_scripts() call: `left` counts registrations not yet answered,
  // `result` keeps the first failure. The completions own it jointly with start(), since one of
  // them may still arrive after start() has returned with an error.
  struct PendingScripts {
    std::size_t left = 0;
    HRESULT result = S_OK;
  };
  Result<std::shared_ptr<PendingScripts>> add_scripts(const WindowDescription& description);
  Result<void> wait_for_scripts(const PendingScripts& pending);
  Result<void> observe_close();
  Result<void> observe_page();
  Result<void> observe_focus();
  Result<void> observe_navigation();
  Result<void> navigate(const std::string& start_url);
  void apply_theme(Theme theme);
  // Everything but the first navigation, for the first browser and for
  // each one made after a browser ended.
  Result<void> start();
  void take_drops();
  void release_runtime();
  void remake(std::function<void()> then);
  static void CALLBACK on_remake(HWND window, UINT, UINT_PTR id, DWORD) noexcept;
  PageRecovery::Actions recovery_actions();
  void apply_background(Theme theme);

  HRESULT on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);

  HWND window_;
  const WindowDescription description_;
  WebViewEvents events_;
  // A reference, not a copy: the notices must outlive this host, whose handlers report to them.
  WindowNotices& notices_;
  PageTexts texts_;
  std::vector<SchemeHandler> schemes_;
  std::string transport_;
  // One do-nothing completion for every script: results are ignored.
  ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> ignore_result_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  Registrations registrations_;
  std::unique_ptr<DropTargets> drop_targets_;
  // Made once in build() and kept across remakes. close() resets it, which is why the event
  // handlers test it before use.
  std::unique_ptr<PageRecovery> recovery_;
  // False from the first close() on; drop notices and the remake timer look here before they act.
  bool open_ = true;
  // What runs once the web view is made again, from a timer named by this
  // object's address.
  std::function<void()> remade_;
  // Set by start() from the settings, read by set_theme().
  bool transparent_ = false;
  // What a failed build means to the user.
  StartupProblem problem_ = StartupProblem::WebViewRefused;
};

// Each object comes from the one before it: environment, controller, web view. A failure on the
// way leaves the earlier ones in their members, where release_runtime() finds them.
Result<void> EdgeWebView::create_runtime(const WindowDescription& description) {
  auto environment = make_profile(window_, description, problem_);
  if (!environment) return Unexpected(std::move(environment).error());
  environment_ = std::move(*environment);
  auto controller = create_controller(environment_.Get(), window_);
  if (!controller) return Unexpected(std::move(controller).error());
  controller_ = std::move(*controller);
  // The call can succeed and still leave the pointer null. E_POINTER stands in then, so that the
  // error doesn't carry a success code.
  if (const HRESULT got = controller_->get_CoreWebView2(&web_view_); FAILED(got) || !web_view_)
    return fail_hresult("the web view cannot be reached", FAILED(got) ? got : E_POINTER);
  return {};
}

// Sets what the page sees as prefers-color-scheme; the window's own frame is not touched here.
void EdgeWebView::apply_theme(Theme theme) {
  // A runtime without profile colour schemes keeps following the system.
  ComPtr<ICoreWebView2_13> web_view13;
  ComPtr<ICoreWebView2Profile> profile;
  if (!web_view_ || FAILED(web_view_.As(&web_view13)) || FAILED(web_view13->get_Profile(&profile)) || !profile)
    return;
  profile->put_PreferredColorScheme(theme == Theme::Dark ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                                         : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
}

void EdgeWebView::apply_background(Theme theme) {
  // Until the page paints, the window's own colour rather than the
  // runtime's white.
  ComPtr<ICoreWebView2Controller2> controller2;
  if (!controller_ || FAILED(controller_.As(&controller2))) return;
  const COLORREF colour = theme_background(theme);
  // The runtime's colour is ordered alpha, red, green, blue, while a COLORREF keeps red in its
  // lowest byte, so the parts are taken out one by one. The dark RGB(0x20, 0x20, 0x20) becomes
  // {255, 32, 32, 32}; 255 makes it opaque.
  controller2->put_DefaultBackgroundColor({255, GetRValue(colour), GetGValue(colour), GetBValue(colour)});
}

// Only starts the registrations. Their completions arrive later through the message loop, so
// start() can attach its event handlers meanwhile and collect the outcome with wait_for_scripts().
Result<std::shared_ptr<EdgeWebView::PendingScripts>> EdgeWebView::add_scripts(
    const WindowDescription& description) {
  // The channel script first, then the page's, in order; each for the
  // top-level document only: the runtime runs them in every frame.
  const auto top_only = [](std::string_view script) { return utf8_to_utf16(top_document_only(script)); };
  // The second entry nests two function texts around the limit: with P for the post limit, T for
  // the text limit and 1000 bytes allowed, it reads P(T(1000)); and so runs as soon as the
  // document is created.
  std::vector<std::wstring> scripts;
  scripts.push_back(top_only(resources::js_win32_channel));
  // The limit wraps the post function the channel calls, so it may come
  // after the channel and still stands before every page script.
  scripts.push_back(top_only(std::string(resources::js_win32_post_limit) + "(" +
                             std::string(resources::js_page_text_limit) + "(" +
                             std::to_string(description.max_message_bytes) + "));"));
  for (const std::string& script : description.scripts) scripts.push_back(top_only(script));
  auto pending = std::make_shared<PendingScripts>();
  for (const std::wstring& script : scripts) {
    // Captures the tally by value and not this host, so a late completion touches nothing that may
    // have been destroyed.
    auto added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [pending](HRESULT result, LPCWSTR) {
          // Later failures don't replace the first one.
          if (FAILED(result) && SUCCEEDED(pending->result)) pending->result = result;
          --pending->left;
          return S_OK;
        });
    // Counted before the call, so that a completion can never bring the number below zero, however
    // early it comes.
    ++pending->left;
    if (const HRESULT called = web_view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.Get());
        FAILED(called)) {
      // A refused call brings no completion, so its own count comes off again. Scripts accepted
      // before it still finish against the shared tally.
      --pending->left;
      return fail_hresult("a document script cannot be added to the web view", called);
    }
  }
  return pending;
}

// Waits in a nested message loop, because the completions are delivered through this same thread.
// A destroyed window ends the wait too; otherwise it would go on for answers nobody needs.
Result<void> EdgeWebView::wait_for_scripts(const PendingScripts& pending) {
  // A script takes effect when its completion arrives: all have, before the
  // first navigation, or the first document could miss the channel.
  if (auto waited = wait_until([&] { return pending.left == 0 || !IsWindow(window_); },
                               "the web view's document scripts");
      !waited)
    return waited;
  // The wait succeeded with answers outstanding, so it was the window that went. This is tested
  // first, as `result` may still read S_OK then.
  if (pending.left != 0) return fail(kWindowClosedText);
  if (FAILED(pending.result))
    return fail_hresult("a document script cannot be added to the web view", pending.result);
  return {};
}

HRESULT EdgeWebView::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // Only the top-level document's posts arrive here: the runtime keeps
  // sub-frames' to their own frame objects.
  auto text = posted_text(args);
  PageTexts::Delivery delivery(texts_);
  // A message without readable text is still delivered, as an empty value, and not dropped here.
  if (text)
    delivery.post(std::string_view(*text));
  else
    delivery.post({});
  return S_OK;
}

Result<void> EdgeWebView::observe_close() {
  // Handlers capture this host raw: it removes them all before it goes.
  auto closed = make_handler<ICoreWebView2WindowCloseRequestedEventHandler>([this](ICoreWebView2*, IUnknown*) {
    // The window goes at once, with no close-requested event; the runtime
    // hears when it could not.
    // A copy: destroying the window may end this host before it returns.
    const auto request = events_.on_close_requested;
    // Success needs both a callback and its answer true; without a callback the runtime hears a
    // failure. Nothing of this object may be used once request() has returned.
    return request && request() ? S_OK : E_FAIL;
  });
  if (auto added = registrations_.add(web_view_, &ICoreWebView2::add_WindowCloseRequested, closed,
                                      &ICoreWebView2::remove_WindowCloseRequested, "close requests");
      !added)
    return added;
  return {};
}

// Attaches the handlers for messages, new documents and ended processes, and for resource requests
// when there are schemes to serve. start() calls it before any navigation, so the first document's
// events are not missed.
Result<void> EdgeWebView::observe_page() {
  auto message = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return on_web_message(args); });
  if (auto added = registrations_.add(web_view_, &ICoreWebView2::add_WebMessageReceived, message,
                                      &ICoreWebView2::remove_WebMessageReceived, "page messages");
      !added)
    return added;
  // A new top-level document (not a fragment or history-state change), or
  // the page's process gone: what the page had set up is gone with it.
  auto loading = make_handler<ICoreWebView2ContentLoadingEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        notices_.page_gone();
        return S_OK;
      });
  if (auto added = registrations_.add(web_view_, &ICoreWebView2::add_ContentLoading, loading,
                                      &ICoreWebView2::remove_ContentLoading, "documents");
      !added)
    return added;
  auto failed = make_handler<ICoreWebView2ProcessFailedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        // Without a kind there is no telling whether the page is affected, so nothing is reported.
        if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        // Only the end of the browser or of the main page's renderer takes the document away.
        // After the loss of a GPU process, for instance, the page is still there, and reporting it
        // gone would discard live state.
        if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED &&
            kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
          return S_OK;
        // Told before recovery begins, so the old page's state is dropped before a new page can
        // set up its own.
        notices_.page_gone();
        // Stands as the answer when the runtime has no second version of the arguments to give a
        // reason.
        COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
        ComPtr<ICoreWebView2ProcessFailedEventArgs2> args2;
        if (SUCCEEDED(ComPtr<ICoreWebView2ProcessFailedEventArgs>(args).As(&args2))) args2->get_Reason(&reason);
        // This still runs inside the runtime's callback. A reload can start from here, but a new
        // browser is put off to a timer by remake().
        if (recovery_) recovery_->process_failed(kind, reason);
        return S_OK;
      });
  if (auto added = registrations_.add(web_view_, &ICoreWebView2::add_ProcessFailed, failed,
                                      &ICoreWebView2::remove_ProcessFailed, "process failures");
      !added)
    return added;
  if (!schemes_.empty()) {
    // The request event is raised only for addresses that match a filter, so the handler below
    // would stay silent without these.
    if (auto filtered = add_filters(web_view_.Get(), schemes_, transport_); !filtered) return filtered;
    auto requested = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
          // The environment is looked up at each request, not captured, so after a remake the
          // answers are built with the new one.
          return serve(environment_.Get(), args, schemes_, transport_);
        });
    if (auto added = registrations_.add(web_view_, &ICoreWebView2::add_WebResourceRequested, requested,
                                        &ICoreWebView2::remove_WebResourceRequested, "resource requests");
        !added)
      return added;
  }
  return {};
}

// Reports both ends of each navigation to recovery. The runtime gives the two events the same id,
// by which a completion can be matched with its start.
Result<void> EdgeWebView::observe_navigation() {
  auto starting = make_handler<ICoreWebView2NavigationStartingEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        UINT64 id = 0;
        CoTaskString uri;
        // The id and the address are both needed; a navigation that lacks either is not reported.
        if (args != nullptr && SUCCEEDED(args->get_NavigationId(&id)) && SUCCEEDED(args->get_Uri(out_string(uri))) &&
            recovery_)
          recovery_->navigation_starting(id, utf16_to_utf8(view(uri)));
        return S_OK;  // never cancelled: the runtime's own behaviour
      });
  if (auto added = registrations_.add(web_view_, &ICoreWebView2::add_NavigationStarting, starting,
                                      &ICoreWebView2::remove_NavigationStarting, "navigations");
      !added)
    return added;
  auto completed = make_handler<ICoreWebView2NavigationCompletedEventHandler>(
      [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        BOOL success = TRUE;
        UINT64 id = 0;
        // Stays UNKNOWN if the status can't be read below. Unlike a missing id or success flag,
        // that doesn't suppress the report.
        COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        if (args == nullptr || FAILED(args->get_IsSuccess(&success)) || FAILED(args->get_NavigationId(&id)))
          return S_OK;
        args->get_WebErrorStatus(&status);
        if (recovery_) recovery_->navigation_completed(id, success != FALSE, status, current_url());
        return S_OK;
      });
  return registrations_.add(web_view_, &ICoreWebView2::add_NavigationCompleted, completed,
                            &ICoreWebView2::remove_NavigationCompleted, "navigations");
}

// These events belong to the controller, not the web view. build() and on_remake() attach them
// last, once the drop targets are in place.
Result<void> EdgeWebView::observe_focus() {
  auto got_focus = make_handler<ICoreWebView2FocusChangedEventHandler>([this](ICoreWebView2Controller*, IUnknown*) {
    notices_.focus(true);
    return S_OK;
  });
  auto lost_focus = make_handler<ICoreWebView2FocusChangedEventHandler>([this](ICoreWebView2Controller*, IUnknown*) {
    notices_.focus(false);
    return S_OK;
  });
  if (auto added = registrations_.add(controller_, &ICoreWebView2Controller::add_GotFocus, got_focus,
                                      &ICoreWebView2Controller::remove_GotFocus, "focus");
      !added)
    return added;
  return registrations_.add(controller_, &ICoreWebView2Controller::add_LostFocus, lost_focus,
                            &ICoreWebView2Controller::remove_LostFocus, "focus");
}

// Loads the start page as HTML text or as an address, whichever start_page() makes of it. Success
// means only that loading began; how it ended comes with the navigation's completion. A page of
// neither kind loads nothing and still succeeds.
Result<void> EdgeWebView::navigate(const std::string& start_url) {
  const StartPage page = start_page(start_url, schemes_, transport_);
  HRESULT result = S_OK;
  if (page.kind == StartPage::Kind::Html) result = web_view_->NavigateToString(utf8_to_utf16(page.text).c_str());
  if (page.kind == StartPage::Kind::Address) result = web_view_->Navigate(utf8_to_utf16(page.text).c_str());
  if (FAILED(result)) return fail_hresult("the web view cannot load " + start_url, result);
  return {};
}

// Leaves a browser that is wired up but has loaded nothing, so each caller chooses what comes
// next. Colours are set before a page can paint, and every handler and script is in place before
// it returns. On failure the parts already made stay in their members until release_runtime().
Result<void> EdgeWebView::start() {
  const WindowDescription& description = description_;
  if (auto created = create_runtime(description); !created) return created;
  // Without a theme in the settings this is skipped, and the page's colour scheme is left to the
  // runtime.
  if (description.settings.theme) apply_theme(*description.settings.theme);
  transparent_ = description.settings.transparent;
  if (transparent_) {
    ComPtr<ICoreWebView2Controller2> controller2;
    // Alpha 0 lets what lies behind the view show through. A runtime without this interface keeps
    // its own background, and that is no error.
    if (SUCCEEDED(controller_.As(&controller2))) controller2->put_DefaultBackgroundColor({0, 0, 0, 0});
  } else {
    apply_background(description.settings.theme.value_or(system_theme()));
  }
  if (auto observed = observe_close(); !observed) return observed;
  if (auto applied = apply_settings(web_view_.Get(), true, description.settings.user_agent); !applied)
    return applied;
  RECT client{};
  GetClientRect(window_, &client);
  controller_->put_Bounds(client);
  // Registration starts here and is waited for further down; the handlers attached in between
  // don't depend on its outcome.
  auto scripts = add_scripts(description);
  if (!scripts) return Unexpected(std::move(scripts).error());
  if (auto observed = observe_page(); !observed) return observed;
  if (auto observed = observe_navigation(); !observed) return observed;
  // Two steps to the tally: the first star opens the Result, the second follows the shared
  // pointer. `scripts` keeps it alive during the wait.
  if (auto waited = wait_for_scripts(**scripts); !waited) return waited;
  // The window may have changed size while the scripts were on their way.
  GetClientRect(window_, &client);
  controller_->put_Bounds(client);
  return {};
}

// Does nothing unless the settings ask for file drops. Our targets count as in place only if no
// window refused and there is more than one: 0 refused with 3 windows counts, while 0 with 1
// window or 1 with 3 does not. It needs controller_, so it follows start().
void EdgeWebView::take_drops() {
  if (!description_.settings.file_drop) return;
  drop_targets_ = std::make_unique<DropTargets>(window_, [this](FileDropNotice notice) {
    // close() clears open_ before it destroys the targets, so a notice raised during the teardown
    // goes nowhere.
    if (open_) notices_.file_drop(std::move(notice));
  });
  // Where the runtime's windows keep their own target (on Windows they
  // belong to the browser's process), a dropped file would reach the page
  // and the runtime would open it: the runtime's external drop goes off.
  const bool replaced = drop_targets_->refused() == 0 && drop_targets_->windows().size() > 1;
  ComPtr<ICoreWebView2Controller4> controller4;
  const bool can_refuse = SUCCEEDED(controller_.As(&controller4));
  if (!replaced && can_refuse) controller4->put_AllowExternalDrop(FALSE);
  // The usual path goes to the debugger's output only: standard error
  // carries what a user has to know.
  if (replaced) {
    OutputDebugStringA("QovraChat: file drops: ours on the web view's windows\n");
    return;
  }
  const std::string line =
      can_refuse ? "QovraChat: file drops: the web view's windows keep their own; its external drop is off\n"
                 : "QovraChat: file drops: the web view's windows keep their own, and this runtime cannot turn "
                   "its external drop off\n";
  OutputDebugStringA(line.c_str());
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

Result<void> EdgeWebView::build() {
  // Made before start(), whose navigation and process handlers report to it.
  recovery_ = std::make_unique<PageRecovery>(window_, description_.start_url, recovery_actions(), notices_.ui());
  if (auto started = start(); !started) return started;
  if (auto navigated = navigate(description_.start_url); !navigated) return navigated;
  // A minimised window starts with its view hidden; set_visible() changes that later.
  controller_->put_IsVisible(IsIconic(window_) ? FALSE : TRUE);
  if (description_.settings.focus) focus();
  take_drops();
  return observe_focus();
}

// The entries go by position: reload, go to an address, show HTML, make a new browser. The first
// three look up web_view_ when they are called, so they reach the browser made last and do nothing
// while there is none.
PageRecovery::Actions EdgeWebView::recovery_actions() {
  return {
      [this] {
        if (web_view_) web_view_->Reload();
      },
      [this](const std::string& uri) {
        if (web_view_) web_view_->Navigate(utf8_to_utf16(uri).c_str());
      },
      [this](const std::string& html) {
        if (web_view_) web_view_->NavigateToString(utf8_to_utf16(html).c_str());
      },
      [this](std::function<void()> then) { remake(std::move(then)); },
  };
}

// Handlers come off first, while the objects they were added to still exist, then the drop
// targets, then the controller. It also copes with a browser that was only partly made. recovery_,
// texts_ and schemes_ are left alone, since a remake goes on using them.
void EdgeWebView::release_runtime() {
  registrations_.clear();
  drop_targets_.reset();
  // The runtime's references to our handlers go with the controller.
  if (controller_) controller_->Close();
  web_view_.Reset();
  controller_.Reset();
  environment_.Reset();
}

void EdgeWebView::remake(std::function<void()> then) {
  // Not inside the runtime's callback: making a web view waits in a nested
  // loop. The timer runs it from the loop; the profile folder is the same,
  // so the user stays logged in.
  remade_ = std::move(then);
  // The id is this object's address, which on_remake() turns back into a pointer. Setting a timer
  // with the same window and id replaces the earlier one, so two requests in quick succession lead
  // to one remake, with the later callback.
  SetTimer(window_, reinterpret_cast<UINT_PTR>(this), USER_TIMER_MINIMUM, on_remake);
}

void CALLBACK EdgeWebView::on_remake(HWND window, UINT, UINT_PTR id, DWORD) noexcept {
  // A Windows timer repeats until it is killed. This comes first because start() waits in a nested
  // loop, where the next tick would enter this function again.
  KillTimer(window, id);
  auto* self = reinterpret_cast<EdgeWebView*>(id);
  // The function is noexcept and called by Windows, so an exception that got out would end the
  // program.
  try {
    if (!self->open_ || !self->remade_) return;
    // Taken out before the wait inside start(), so a request made meanwhile is kept in remade_ and
    // not mistaken for this one.
    const auto after = std::exchange(self->remade_, nullptr);
    self->release_runtime();
    // There is no caller to hand the error to, so it goes to standard error and the callback is
    // not run.
    if (auto started = self->start(); !started) {
      const std::string line = "QovraChat: the web view cannot be made again: " + started.error().describe() + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
      return;
    }
    self->controller_->put_IsVisible(IsIconic(self->window_) ? FALSE : TRUE);
    if (self->description_.settings.focus) self->focus();
    self->take_drops();
    // Nothing above has loaded a page; what the new browser shows is left to the callback, which
    // runs only if every step succeeded.
    if (self->observe_focus()) after();
  } catch (...) {
  }
}

// The destructor calls this again after an owner's own call; open_ makes the second one do
// nothing.
void EdgeWebView::close() {
  if (!open_) return;
  open_ = false;
  // A remake may still be due. Its timer carries this object's address, which must not be used
  // once the object is gone.
  KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
  // Goes before the runtime, so a handler that still runs during the teardown finds it null and
  // starts no recovery.
  recovery_.reset();
  release_runtime();
}

}  // namespace

Expected<std::unique_ptr<WebViewHost>, StartupFailure> WebViewHost::create(
    HWND window, const WindowDescription& description, WebViewEvents events, WindowNotices& notices) {
  auto host = std::make_unique<EdgeWebView>(window, description, std::move(events), notices);
  // On failure the host lives until the return value is made, so its problem can still be read.
  // Its destructor then closes whatever build() had already created.
  if (auto built = host->build(); !built)
    return Unexpected(StartupFailure{host->failure_problem(), std::move(built).error()});
  return std::unique_ptr<WebViewHost>(std::move(host));
}

}  // namespace qovra::win32
