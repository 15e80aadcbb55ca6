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
    : notices_(std::move(callbacks), ui),
      settings_(description.settings),
      theme_(description.settings.theme.value_or(system_theme())),
      background_(CreateSolidBrush(theme_background(theme_))),
      // The runtime hands a script's exception back to the caller, where the
      // page never hears of it; in a try block it reaches the page's error
      // handlers, as on Linux.
      scripts_(
          [this](const std::string& script) {
            if (web_view_ != nullptr && window_ != nullptr) web_view_->evaluate_script(script);
          },
          ScriptQueue::Lone::Guarded) {}

Expected<std::unique_ptr<Win32WindowHost>, StartupFailure> Win32WindowHost::create(
    const WindowDescription& description, WindowCallbacks callbacks, UiDispatcher& ui) {
  std::unique_ptr<Win32WindowHost> host(new Win32WindowHost(description, std::move(callbacks), ui));
  auto built = host->build(description);
  // The user closed the window while its web view was starting: not a
  // failure, but the end of the program's only window, told once the caller
  // holds it.
  if (host->notices_.built()) return host;
  if (!built) {
    // The callbacks never hear of a window that never was.
    host->notices_.silence();
    return Unexpected(StartupFailure{host->failure_problem_, std::move(built).error()});
  }
  return host;
}

Win32WindowHost::~Win32WindowHost() {
  notices_.silence();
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
    if (auto set = set_icons(*description.icon); !set) return set;
  }
  place_window(window, s);
  if (s.center) {
    if (auto centred = centre_window(window); !centred) return centred;
  }
  notices_.shown(client_size(window), outer_position(window));

  auto web_view = WebViewHost::create(window, description, web_view_events(), notices_);
  if (!web_view) {
    failure_problem_ = web_view.error().problem;
    return Unexpected(std::move(web_view).error().error);
  }
  web_view_ = std::move(*web_view);
  observer_ = std::make_unique<MessageObserver>(window, *web_view_);
  return {};
}

WebViewEvents Win32WindowHost::web_view_events() {
  WebViewEvents events;
  events.on_mouse_notice = [this](bool left_button_down) {
    if (window_ != nullptr) on_border_notice(window_, settings_, left_button_down);
  };
  // The page closes its own window: no close request, straight to destroy.
  events.on_close_requested = [this] { return window_ != nullptr && DestroyWindow(window_) != FALSE; };
  return events;
}

void Win32WindowHost::evaluate_script(std::string script) { scripts_.evaluate(std::move(script)); }

std::string Win32WindowHost::current_url() const {
  return web_view_ != nullptr && window_ != nullptr ? web_view_->current_url() : std::string();
}

void Win32WindowHost::theme_changed() {
  // A configured theme stays; the system's mode is followed otherwise.
  Theme theme = settings_.theme.value_or(system_theme());
  if (theme == theme_) return;
  theme_ = theme;
  apply_frame_theme(window_, theme);
  if (UniqueBrush brush(CreateSolidBrush(theme_background(theme))); brush) {
    background_ = std::move(brush);
    InvalidateRect(window_, nullptr, TRUE);
  }
  if (web_view_ != nullptr) web_view_->set_theme(theme);
  notices_.theme(theme);
}

Result<void> Win32WindowHost::set_icons(const RgbaIcon& image) {
  if (set_program_icons()) return {};
  // A program file without its icon: the image, scaled by the system.
  auto icon = WindowIcon::create(image);
  if (!icon) return Unexpected(std::move(icon).error());
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>((*icon)->handle()));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>((*icon)->handle()));
  small_icon_ = std::move(*icon);
  return {};
}

bool Win32WindowHost::set_program_icons() {
  // Each at the size the system draws it at this window's DPI: the title
  // bar's and task bar's small one, Alt+Tab's big one.
  const UINT dpi = window_dpi(window_);
  auto big = WindowIcon::from_program(system_metric(SM_CXICON, dpi));
  auto small = WindowIcon::from_program(system_metric(SM_CXSMICON, dpi));
  if (!big || !small) return false;
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big->handle()));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small->handle()));
  // The old ones go once the window no longer shows them.
  big_icon_ = std::move(big);
  small_icon_ = std::move(small);
  return true;
}

void Win32WindowHost::paint_background(HDC context) {
  RECT client{};
  GetClientRect(window_, &client);
  FillRect(context, &client, background_ ? background_.get() : GetSysColorBrush(COLOR_WINDOW));
}

void Win32WindowHost::destroyed() {
  // The web view ends before its window; nothing is evaluated in it now.
  if (web_view_ != nullptr) web_view_->close();
  notices_.destroyed();
}

LRESULT Win32WindowHost::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      notices_.size(client_size(window_));
      break;
    case WM_MOVE:
      notices_.position(outer_position(window_));
      break;
    case WM_ERASEBKGND:
      // The class has no brush: the theme decides the colour, where the
      // window is not to be seen through.
      if (settings_.transparent) break;
      paint_background(reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_GETMINMAXINFO:
      limit_size(window_, settings_, *reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      // The system's suggestion keeps the window's logical size and place.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      if (big_icon_) set_program_icons();
      notices_.scale(scale_of(HIWORD(wparam)), client_size(window_));
      return 0;
    }
    case WM_SETTINGCHANGE:
      if (is_colour_mode_change(message, lparam)) theme_changed();
      break;
    case WM_CLOSE:
      // A listener of the page may hold the window open.
      if (!notices_.close_requested()) DestroyWindow(window_);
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
