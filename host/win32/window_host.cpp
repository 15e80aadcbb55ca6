#include "host/win32/window_host.hpp"

#include "host/win32/border_resize.hpp"
#include "host/win32/dpi.hpp"
#include "host/win32/theme.hpp"
#include "host/win32/system_error.hpp"
#include "host/win32/com/utf16.hpp"
#include "host/win32/window_class.hpp"
#include "host/win32/placement.hpp"

namespace qovra::win32 {

namespace {

PhysicalSize client_size(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {static_cast<std::uint32_t>(client.right - client.left), static_cast<std::uint32_t>(client.bottom - client.top)};
}

PhysicalPosition outer_position(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  return {frame.left, frame.top};
}

void register_touch(HWND window) {
  int digitizer = GetSystemMetrics(SM_DIGITIZER);
  if ((digitizer & NID_READY) != 0) RegisterTouchWindow(window, 0);
}

}  // namespace

Win32WindowHost::Win32WindowHost(const WindowDescription& description, WindowCallbacks callbacks, UiDispatcher& ui)
    : ui_(ui),
      reporter_(std::make_shared<WindowReporter>(WindowReporter{std::move(callbacks)})),
      settings_(description.settings),
      theme_(description.settings.theme.value_or(system_theme())),
      // The runtime hands a script's exception back to the caller, where the
      // page never hears of it; in a try block it reaches the page's error
      // handlers, as on Linux.
      scripts_(
          [this](const std::string& script) {
            if (web_view_ != nullptr && window_ != nullptr) web_view_->evaluate_script(script);
          },
          ScriptQueue::Lone::Guarded) {}

Result<std::unique_ptr<Win32WindowHost>> Win32WindowHost::create(const WindowDescription& description,
                                                                 WindowCallbacks callbacks, UiDispatcher& ui) {
  std::unique_ptr<Win32WindowHost> host(new Win32WindowHost(description, std::move(callbacks), ui));
  auto built = host->build(description);
  host->building_ = false;
  if (host->destroyed_while_building_) {
    // The user closed the window while its web view was starting: not a
    // failure, but the end of the program's only window, told once the
    // caller holds it.
    post_report(ui, host->reporter_, window_event::Destroyed{});
    return host;
  }
  if (!built) {
    // The callbacks never hear of a window that never was.
    host->reporter_->alive = false;
    return Unexpected(std::move(built).error());
  }
  return host;
}

Win32WindowHost::~Win32WindowHost() {
  reporter_->alive = false;
  observer_.reset();
  owned_window_.reset();
}

Result<void> Win32WindowHost::build(const WindowDescription& description) {
  const WindowSettings& s = description.settings;
  WindowStyles styles = styles_for(s);
  std::wstring title = utf8_to_utf16(s.title);
  HWND window = CreateWindowExW(styles.ex_style, kWindowClassName, title.c_str(), styles.style, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
  if (window == nullptr) return Unexpected(win32_failure("the window cannot be created", GetLastError()));
  owned_window_.reset(window);
  register_touch(window);
  // Transparency (blur behind with an empty region) is not configured and
  // not offered here.
  apply_frame_theme(window, theme_);
  if (description.icon != nullptr && description.icon->width != 0) {
    auto icon = WindowIcon::create(*description.icon);
    if (!icon) return Unexpected(std::move(icon).error());
    icon_ = std::move(*icon);
    // The small icon only: the system scales it for the task bar.
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_->handle()));
  }
  place_window(window, s);
  if (s.center) {
    if (auto centred = centre_window(window); !centred) return centred;
  }
  // What later notices are compared with.
  last_size_ = client_size(window);
  last_position_ = outer_position(window);

  auto web_view = WebViewHost::create(window, description, web_view_events(), ui_);
  if (!web_view) return Unexpected(std::move(web_view).error());
  web_view_ = std::move(*web_view);
  observer_ = std::make_unique<MessageObserver>(window, *web_view_);
  return {};
}

WebViewEvents Win32WindowHost::web_view_events() {
  WebViewEvents events;
  auto* reporter = reporter_.get();
  events.on_message = [reporter](std::string_view text) {
    // The replies the text gets reach the page together.
    ScriptBatch batch;
    if (reporter->alive && reporter->callbacks.on_message) reporter->callbacks.on_message(text);
  };
  events.on_mouse_notice = [this](bool left_button_down) {
    if (window_ != nullptr) on_border_notice(window_, settings_, left_button_down);
  };
  events.on_over_limit = [reporter](std::size_t bytes) {
    if (reporter->alive && reporter->callbacks.on_over_limit) reporter->callbacks.on_over_limit(bytes);
  };
  // The page closes its own window: no close request, straight to destroy.
  events.on_close_requested = [this] { return window_ != nullptr && DestroyWindow(window_) != FALSE; };
  events.on_focus_changed = [this](bool focused) { focus_changed(focused); };
  events.on_file_drop = [reporter](FileDropNotice notice) { reporter->report(window_event::FileDrop{std::move(notice)}); };
  events.on_page_gone = [reporter] {
    if (reporter->alive && reporter->callbacks.on_page_gone) reporter->callbacks.on_page_gone();
  };
  return events;
}

void Win32WindowHost::evaluate_script(std::string script) { scripts_.evaluate(std::move(script)); }

std::string Win32WindowHost::current_url() const {
  return web_view_ != nullptr && window_ != nullptr ? web_view_->current_url() : std::string();
}

void Win32WindowHost::report_size() {
  PhysicalSize size = client_size(window_);
  if (last_size_ == size) return;
  last_size_ = size;
  reporter_->report(window_event::Resized{size});
}

void Win32WindowHost::report_position() {
  PhysicalPosition position = outer_position(window_);
  if (last_position_ == position) return;
  last_position_ = position;
  reporter_->report(window_event::Moved{position});
}

void Win32WindowHost::theme_changed() {
  // A configured theme stays; the system's mode is followed otherwise.
  Theme theme = settings_.theme.value_or(system_theme());
  if (theme == theme_) return;
  theme_ = theme;
  apply_frame_theme(window_, theme);
  if (web_view_ != nullptr) web_view_->set_theme(theme);
  reporter_->report(window_event::ThemeChanged{theme});
}

void Win32WindowHost::focus_changed(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (focused)
    reporter_->report(window_event::Focused{});
  else
    reporter_->report(window_event::Blurred{});
}

void Win32WindowHost::destroyed() {
  // The web view ends before its window; nothing is evaluated in it now.
  if (web_view_ != nullptr) web_view_->close();
  if (building_) {
    destroyed_while_building_ = reporter_->alive;
    return;
  }
  reporter_->report(window_event::Destroyed{});
  reporter_->alive = false;
}

LRESULT Win32WindowHost::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      report_size();
      break;
    case WM_MOVE:
      report_position();
      break;
    case WM_GETMINMAXINFO:
      limit_size(window_, settings_, *reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      // The system's suggestion keeps the window's logical size and place.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      PhysicalSize size = client_size(window_);
      reporter_->report(window_event::ScaleChanged{scale_of(HIWORD(wparam)), size});
      return 0;
    }
    case WM_SETTINGCHANGE:
      if (is_colour_mode_change(message, lparam)) theme_changed();
      break;
    case WM_CLOSE:
      // A listener of the page may hold the window open.
      if (!reporter_->report(window_event::CloseRequested{})) DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      destroyed();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK Win32WindowHost::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32WindowHost*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32WindowHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    // Already destroyed: nothing left to destroy.
    (void)self->owned_window_.release();
    return DefWindowProcW(window, message, wparam, lparam);
  }
  try {
    return self->handle(message, wparam, lparam);
  } catch (...) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace qovra::win32
