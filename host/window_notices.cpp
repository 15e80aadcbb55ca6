/*
 * Turns raw facts about a window into callbacks, leaving out a size, position, scale or focus
 * state equal to the last one. Focus, and an end that came during building, are posted to the
 * loop; the rest is told at once. Both routes share one reporter, and once its `alive` flag is
 * false neither direct calls nor queued tasks tell anything. The layer has to call built() after
 * creation, since until then destroyed() only takes a note.
 */
#include "host/window_notices.hpp"

#include <utility>

namespace qovra {

WindowNotices::WindowNotices(WindowCallbacks callbacks, UiDispatcher& ui)
    : ui_(ui), reporter_(std::make_shared<WindowReporter>(WindowReporter{std::move(callbacks)})) {}

WindowNotices::~WindowNotices() { silence(); }

void WindowNotices::report(const WindowEvent& event) { reporter_->report(event); }

void WindowNotices::shown(PhysicalSize inner_size, PhysicalPosition outer_position) {
  last_size_ = inner_size;
  last_position_ = outer_position;
}

void WindowNotices::size(PhysicalSize inner_size) {
  // An empty `last_size_` equals no size, so without shown() the first size is told.
  if (last_size_ == inner_size) return;
  last_size_ = inner_size;
  report(window_event::Resized{inner_size});
}

void WindowNotices::position(PhysicalPosition outer_position) {
  if (last_position_ == outer_position) return;
  last_position_ = outer_position;
  report(window_event::Moved{outer_position});
}

void WindowNotices::scale(double scale_factor, PhysicalSize inner_size) {
  if (last_scale_ == scale_factor) return;
  last_scale_ = scale_factor;
  report(window_event::ScaleChanged{scale_factor, inner_size});
  // Compared on its own: if 800x600 became 1200x900 with the scale, Resized follows, unless size()
  // was already given 1200x900.
  size(inner_size);
}

void WindowNotices::focus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (focused)
    post_report(ui_, reporter_, window_event::Focused{});
  else
    post_report(ui_, reporter_, window_event::Blurred{});
}

void WindowNotices::theme(Theme theme) { report(window_event::ThemeChanged{theme}); }

void WindowNotices::file_drop(FileDropNotice notice) { report(window_event::FileDrop{std::move(notice)}); }

bool WindowNotices::close_requested() { return reporter_->report(window_event::CloseRequested{}); }

void WindowNotices::destroyed() {
  if (building_) {
    // For a window silenced before its end this stays false, and built() posts nothing.
    destroyed_while_building_ = reporter_->alive;
    return;
  }
  report(window_event::Destroyed{});
  silence();
}

bool WindowNotices::built() {
  building_ = false;
  if (!destroyed_while_building_) return false;
  // A host gone before the task runs is not told of; otherwise lock() keeps the reporter in place
  // through the callback.
  ui_.post([weak = std::weak_ptr<WindowReporter>(reporter_)] {
    if (auto r = weak.lock()) {
      r->report(window_event::Destroyed{});
      r->alive = false;
    }
  });
  return true;
}

void WindowNotices::silence() noexcept { reporter_->alive = false; }

void WindowNotices::page_gone() {
  if (reporter_->alive && reporter_->callbacks.on_page_gone) reporter_->callbacks.on_page_gone();
}

void WindowNotices::message(std::string_view text) {
  if (reporter_->alive && reporter_->callbacks.on_message) reporter_->callbacks.on_message(text);
}

void WindowNotices::over_limit(std::size_t bytes) {
  if (reporter_->alive && reporter_->callbacks.on_over_limit) reporter_->callbacks.on_over_limit(bytes);
}

}  // namespace qovra
