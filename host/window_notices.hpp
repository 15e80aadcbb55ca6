#pragma once
// What a platform window tells its callbacks, from the raw facts its layer
// feeds in: a notice only when something changed, focus from the loop, and
// the window's end exactly once. UI thread only.

#include <memory>
#include <optional>

#include "host/platform.hpp"
#include "host/window_reporter.hpp"

namespace qovra {

class WindowNotices {
 public:
  WindowNotices(WindowCallbacks callbacks, UiDispatcher& ui);
  ~WindowNotices();
  WindowNotices(const WindowNotices&) = delete;
  WindowNotices& operator=(const WindowNotices&) = delete;

  // For work the layer posts itself, which may run after the window is gone.
  const std::shared_ptr<WindowReporter>& reporter() const noexcept { return reporter_; }
  // The UI thread the notices go to, for the layer's own hand-overs.
  UiDispatcher& ui() const noexcept { return ui_; }

  // Where the window was shown: later facts are compared with this, as it
  // may be shown there without any notice from the window system.
  void shown(PhysicalSize inner_size, PhysicalPosition outer_position);
  void size(PhysicalSize inner_size);
  void position(PhysicalPosition outer_position);
  // A scale unlike the last one is told with the size at that scale, then
  // the size itself when that changed too.
  void scale(double scale_factor, PhysicalSize inner_size);
  // Window systems repeat focus as the window and then its view take it:
  // only a change is told, after the engine's callback has returned.
  void focus(bool focused);
  void theme(Theme theme);
  void file_drop(FileDropNotice notice);
  // True when a listener holds the window open.
  bool close_requested();
  // The window is gone: told once, and nothing after it. While the window is
  // still being built (its creator does not hold it yet) it is kept for
  // built() to tell.
  void destroyed();
  // The creator holds the window now; true when it was destroyed meanwhile,
  // which the loop then tells.
  bool built();
  // No callback hears of this window from now on (a window that never was,
  // or a host on its way out).
  void silence() noexcept;

  void page_gone();
  void message(std::string_view text);
  void over_limit(std::size_t bytes);

 private:
  void report(const WindowEvent& event);

  UiDispatcher& ui_;
  std::shared_ptr<WindowReporter> reporter_;
  std::optional<PhysicalSize> last_size_;
  std::optional<PhysicalPosition> last_position_;
  std::optional<double> last_scale_;
  bool focused_ = false;
  bool building_ = true;
  bool destroyed_while_building_ = false;
};

}  // namespace qovra
