/*
 * Turns a window notice into the event name and JSON payload meant for pages. The notice's type
 * selects an overload of ToBuiltin, which pairs a fixed name with a payload built from the notice;
 * nothing is emitted here.
 */
#include "bridge/events/builtin_events.hpp"

#include "bridge/records_json.hpp"

namespace qovra {

namespace {

Json paths_json(const FileDropNotice& notice) {
  // Started as an array, so a notice without paths gives [] and not null.
  Json out = Json::array();
  for (const auto& path : notice.paths) out.push_back(path.string());
  return out;
}

// std::visit must be able to call this for each alternative of WindowEvent, so an alternative that
// no overload accepts fails to compile.
struct ToBuiltin {
  BuiltinEvent operator()(const window_event::Resized& e) const {
    return {event_name::kResize, to_json(e.size)};
  }
  BuiltinEvent operator()(const window_event::Moved& e) const {
    return {event_name::kMove, to_json(e.position)};
  }
  BuiltinEvent operator()(const window_event::CloseRequested&) const {
    return {event_name::kCloseRequested, nullptr};
  }
  BuiltinEvent operator()(const window_event::Destroyed&) const { return {event_name::kDestroyed, nullptr}; }
  BuiltinEvent operator()(const window_event::Focused&) const { return {event_name::kFocus, nullptr}; }
  BuiltinEvent operator()(const window_event::Blurred&) const { return {event_name::kBlur, nullptr}; }
  BuiltinEvent operator()(const window_event::ScaleChanged& e) const {
    Json payload = Json::object();
    // Json keeps insertion order, so these two lines fix the order of the keys.
    payload["scaleFactor"] = e.scale_factor;
    payload["size"] = to_json(e.size);
    return {event_name::kScaleChange, std::move(payload)};
  }
  BuiltinEvent operator()(const window_event::ThemeChanged& e) const {
    return {event_name::kThemeChanged, theme_name(e.theme)};
  }
  BuiltinEvent operator()(const window_event::FileDrop& e) const {
    switch (e.notice.kind) {
      case FileDropNotice::Kind::Hovered:
        return {event_name::kFileDropHover, paths_json(e.notice)};
      case FileDropNotice::Kind::Dropped:
        return {event_name::kFileDrop, paths_json(e.notice)};
      case FileDropNotice::Kind::Cancelled:
        // Leaves the switch for the return below it, so the function returns on every path.
        break;
    }
    return {event_name::kFileDropCancelled, nullptr};
  }
};

}  // namespace

BuiltinEvent to_builtin_event(const WindowEvent& event) { return std::visit(ToBuiltin{}, event); }

}  // namespace qovra
