#pragma once
// One native window with its WebView2 web view: the platform side of one
// host window. Owns the window, its icon, its web view and the observer
// that keeps the two in step. Created, used and destroyed on the UI thread.

#include <windows.h>

#include <memory>
#include <optional>

#include "host/platform.hpp"
#include "host/script_batch.hpp"
#include "host/win32/gdi_object.hpp"
#include "host/win32/message_observer.hpp"
#include "host/win32/unique_hwnd.hpp"
#include "host/win32/web_view.hpp"
#include "host/win32/window_icon.hpp"
#include "host/window_notices.hpp"

namespace qovra::win32 {

class Win32WindowHost final : public WindowHost {
 public:
  // Creates and shows the window, then its web view, which starts the first
  // navigation. On failure nothing is left on screen. The class "Window
  // Class" must be registered with window_procedure; `ui` outlives the host.
  // A failure says what it means to the user.
  static Expected<std::unique_ptr<Win32WindowHost>, StartupFailure> create(
      const WindowDescription& description, WindowCallbacks callbacks, UiDispatcher& ui);
  ~Win32WindowHost() override;
  Win32WindowHost(const Win32WindowHost&) = delete;
  Win32WindowHost& operator=(const Win32WindowHost&) = delete;
  Win32WindowHost(Win32WindowHost&&) = delete;
  Win32WindowHost& operator=(Win32WindowHost&&) = delete;

  void evaluate_script(std::string script) override;
  std::string current_url() const override;
  QueryAnswer answer(WindowQuery query) const override;

  // The class's window procedure: finds the host the window was created
  // for and hands it the message.
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

 private:
  Win32WindowHost(const WindowDescription& description, WindowCallbacks callbacks, UiDispatcher& ui);
  Result<void> build(const WindowDescription& description);
  WebViewEvents web_view_events();
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void theme_changed();
  void paint_background(HDC context);
  Result<void> set_icons(const RgbaIcon& image);
  bool set_program_icons();
  void destroyed();

  // First, so that it outlives the web view that reports to it.
  WindowNotices notices_;
  WindowSettings settings_;
  Theme theme_;
  // The theme's colour, under the web view until the page paints.
  UniqueBrush background_;
  HWND window_ = nullptr;     // valid from WM_NCCREATE to WM_NCDESTROY
  UniqueHwnd owned_window_;   // released by WM_NCDESTROY
  // The window's own icons; only the small one when made from the image.
  std::unique_ptr<WindowIcon> big_icon_;
  std::unique_ptr<WindowIcon> small_icon_;
  std::unique_ptr<WebViewHost> web_view_;
  std::unique_ptr<MessageObserver> observer_;
  // After the web view, so that it goes first.
  ScriptQueue scripts_;
  // What a failed build means to the user: the window's own steps are the
  // window system's.
  StartupProblem failure_problem_ = StartupProblem::WindowSystem;
};

}  // namespace qovra::win32
