/*
 * Serves the page's listen, unlisten and emit commands in two stages. read_event_command picks a
 * reader by the `cmd` field; the reader checks the fields and packs them into a ModuleTask.
 * Scripts are handed over and the registry changes only when that task runs with its CallContext.
 * Malformed messages therefore fail with a plain text from the reader, and refused scripts with an
 * Error from the task.
 */
#include "bridge/events/event_module.hpp"

#include <array>
#include <optional>
#include <string>

#include "bridge/events/event_delivery.hpp"
#include "bridge/events/event_scripts.hpp"
#include "bridge/events/listener_id.hpp"
#include "bridge/events/name_rule.hpp"
#include "bridge/json_read.hpp"
#include "bridge/reply.hpp"

namespace qovra {

namespace {

// The order counts: read_event_command picks the reader by index into this list, and also passes
// the list to the error for an unknown command.
constexpr std::array<std::string_view, 3> kEventCommands = {"listen", "unlisten", "emit"};

using Read = Expected<std::string, std::string>;

// The rule check also secures what registration_script and unlisten_script rely on: they put the
// name between apostrophes without escaping it.
Read read_event_name(const Json& message) {
  auto name = json_read::required_string(message, "event");
  if (!name) return name;
  if (!is_valid_name(*name)) return Unexpected(std::string(kEventNameRuleText));
  return name;
}

// There are two layers here: the outer one fails for a bad field, while a success holding an empty
// optional means no label was given, and then the rule check is skipped.
Expected<std::optional<std::string>, std::string> read_window_label(const Json& message) {
  auto label = json_read::optional_string(message, "windowLabel");
  if (!label) return label;
  if (*label && !is_valid_name(**label)) return Unexpected(std::string(kWindowLabelRuleText));
  return label;
}

// The registration script is handed over before the registry changes and
// before the answer, so the page holds the record by the time it learns
// the id.
Result<Json> listen(const CallContext& call, const std::string& event,
                    const std::optional<std::string>& label, CallbackId handler) {
  Window& window = *call.window;
  const ListenerId id = draw_listener_id();
  // A refusal returns before the registry is touched, so no entry is left for a listener the page
  // was never sent.
  if (!window.evaluate_script(registration_script(call.services.names, event, label, id, handler),
                              call.document))
    return Unexpected(script_not_handed_over(window));
  // A page that went meanwhile registers nothing, and the answer finds no
  // one to hear it.
  window.listeners().add(ListenerKey{label, event}, id, call.document);
  // The page passes this id back as `eventId` to unlisten.
  return Json(id);
}

Result<Json> unlisten(const CallContext& call, const std::string& event, ListenerId id) {
  Window& window = *call.window;
  // If the script is refused, the call fails and the host's entry stays. The event name serves
  // only the page script; the registry entry is removed by id alone.
  if (!window.evaluate_script(unlisten_script(call.services.names, event, id)))
    return Unexpected(script_not_handed_over(window));
  window.listeners().remove(id);
  return Json(nullptr);
}

// This program registers no native listeners, so the event only goes to
// pages.
Result<Json> emit(const CallContext& call, const std::string& event, const std::optional<std::string>& label,
                  const Json& payload) {
  // The calling window is the source, while `label` names the target. The delivery only refers to
  // the event and payload, which the running task keeps alive until the walk ends.
  const EventDelivery delivery{event, call.window->label(), payload};
  auto delivered = label ? emit_to_label(call.services.windows, call.services.names, *label, delivery)
                         : emit_to_all(call.services.windows, call.services.names, delivery);
  if (!delivered) return Unexpected(delivered.error());
  return Json(nullptr);
}

ReadResult read_listen(const Json& message) {
  auto event = read_event_name(message);
  if (!event) return Unexpected(std::move(event).error());
  auto label = read_window_label(message);
  if (!label) return Unexpected(std::move(label).error());
  auto handler = json_read::required_u64(message, "handler");
  if (!handler) return Unexpected(std::move(handler).error());
  // The captures are copies, so the task does not depend on the message staying alive.
  return ModuleTask([event = *event, label = *label, handler = *handler](const CallContext& call) {
    return listen(call, event, label, handler);
  });
}

ReadResult read_unlisten(const Json& message) {
  auto event = read_event_name(message);
  if (!event) return Unexpected(std::move(event).error());
  auto id = json_read::required_u32(message, "eventId");
  if (!id) return Unexpected(std::move(id).error());
  return ModuleTask(
      [event = *event, id = *id](const CallContext& call) { return unlisten(call, event, id); });
}

ReadResult read_emit(const Json& message) {
  auto event = read_event_name(message);
  if (!event) return Unexpected(std::move(event).error());
  auto label = read_window_label(message);
  if (!label) return Unexpected(std::move(label).error());
  auto payload = message.find("payload");
  // A missing payload and an explicit null are treated alike from here on.
  Json value = payload != message.end() ? *payload : Json(nullptr);
  return ModuleTask([event = *event, label = *label, value = std::move(value)](const CallContext& call) {
    return emit(call, event, label, value);
  });
}

}  // namespace

ReadResult read_event_command(const Json& message) {
  if (!message.is_object()) return Unexpected(json_read::invalid_type(message, "an event command object"));
  auto cmd = message.find("cmd");
  if (cmd == message.end()) return Unexpected(json_read::missing_field("cmd"));
  // Checked before get_ref, which throws on a value of another type.
  if (!cmd->is_string()) return Unexpected(json_read::invalid_type(*cmd, "a variant name"));
  const auto& name = cmd->get_ref<const std::string&>();
  if (name == kEventCommands[0]) return read_listen(message);
  if (name == kEventCommands[1]) return read_unlisten(message);
  if (name == kEventCommands[2]) return read_emit(message);
  return Unexpected(json_read::unknown_variant(name, kEventCommands));
}

}  // namespace qovra
