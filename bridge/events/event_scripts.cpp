/*
 * Builds the scripts that the host hands to pages by filling JavaScript templates. The builders
 * pass finished JavaScript expressions as raw placeholders, so quoting is settled before
 * rendering: listener names go between apostrophes under the name rule, while delivered events and
 * labels go through script_json. Scripts meant for one page must be built with the same PageNames,
 * or they would refer to different page objects.
 */
#include "bridge/events/event_scripts.hpp"

#include <cassert>

#include "bridge/events/name_rule.hpp"
#include "bridge/template.hpp"
#include "resources/js_deliver.hpp"
#include "resources/js_event.hpp"
#include "resources/js_listen.hpp"
#include "resources/js_metadata_update.hpp"
#include "resources/js_registration.hpp"
#include "resources/js_unlisten.hpp"

namespace qovra {

namespace {

// A checked name between apostrophes; the rule admits no apostrophe,
// backslash or line break.
std::string quoted_name(std::string_view name) {
  // The assert disappears under NDEBUG, so callers must have checked the name already, as the
  // readers of the event commands do.
  assert(is_valid_name(name));
  std::string out = "'";
  out += name;
  out += '\'';
  return out;
}

// The expression parameters are JavaScript source, not values: the event may be a literal such as
// 'saved' or the name of a variable such as eventName.
std::string registration(const PageNames& names, std::string event_expression, std::string label_expression,
                         ListenerId id, std::string handler_expression) {
  return render_template(
      resource_text(resources::js_registration),
      {Placeholder::raw("listeners", names.listeners_object),
       Placeholder::raw("event", std::move(event_expression)), Placeholder::raw("id", std::to_string(id)),
       Placeholder::raw("window_label", std::move(label_expression)),
       Placeholder::raw("handler", std::move(handler_expression))});
}

}  // namespace

std::string registration_script(const PageNames& names, std::string_view event,
                                const std::optional<std::string>& window_label, ListenerId id,
                                CallbackId handler) {
  // Without a label the script gets the bare word null. Handler 42 becomes window['_42'].
  return registration(names, quoted_name(event), window_label ? quoted_name(*window_label) : "null", id,
                      "window['_" + std::to_string(handler) + "']");
}

// Reuses the registration template with expressions that the page evaluates itself: the event
// comes from the variable eventName and the handler number from transformCallback. The label is
// null and the id a constant 0, as no id is drawn here.
std::string listen_function_script(const PageNames& names) {
  return render_template(
      resource_text(resources::js_listen),
      {Placeholder::raw("registration",
                        registration(names, "eventName", "null", 0,
                                     "window['_' + window.__HOST__.transformCallback(cb) ]"))});
}

std::string unlisten_script(const PageNames& names, std::string_view event, ListenerId id) {
  return render_template(
      resource_text(resources::js_unlisten),
      {Placeholder::raw("listeners", names.listeners_object), Placeholder::raw("event", quoted_name(event)),
       Placeholder::raw("id", std::to_string(id))});
}

// The event is encoded as JSON instead of going through quoted_name, so it need not meet the name
// rule. A missing source label gives the bare word null, not a string.
std::string delivery_script(const PageNames& names, std::string_view event,
                            const std::optional<std::string>& source_label, const Json& payload) {
  return render_template(
      resource_text(resources::js_deliver),
      {Placeholder::raw("emit_function", names.emit_function),
       Placeholder::raw("event", script_json(Json(event))),
       Placeholder::raw("window_label", source_label ? script_json(Json(*source_label)) : "null"),
       Placeholder::raw("payload", script_json(payload))});
}

std::string dispatcher_script(const PageNames& names) {
  return render_template(resource_text(resources::js_event),
                         {Placeholder::raw("emit_function", names.emit_function),
                          Placeholder::raw("listeners", names.listeners_object)});
}

std::string metadata_update_script(std::string_view label) {
  return render_template(resource_text(resources::js_metadata_update),
                         {Placeholder::raw("label", script_json(Json(label)))});
}

}  // namespace qovra
