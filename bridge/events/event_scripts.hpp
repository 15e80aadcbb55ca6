#pragma once
// The scripts through which the host reaches a page's event plumbing. Event
// names and window labels given here must have passed the name rule, which
// leaves nothing in them that could end a quoted script literal.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

#include "bridge/page_names.hpp"
#include "bridge/reply.hpp"
#include "host/listener_registry.hpp"

namespace qovra {

// Appends the record {id, windowLabel, handler} to the page's listeners of
// `event`, creating the read-only registry and array on first use. The
// handler is the page function window['_<handler>'] as it is when the script
// runs.
std::string registration_script(const PageNames& names, std::string_view event,
                                const std::optional<std::string>& window_label, ListenerId id,
                                CallbackId handler);

// The page's own `listen(eventName, cb)`, which registers under id 0 and
// tells the host nothing.
std::string listen_function_script(const PageNames& names);

// Removes the first page record of `event` with `id`, if there is one.
std::string unlisten_script(const PageNames& names, std::string_view event, ListenerId id);

// Calls the page's dispatcher with {event, windowLabel, payload}; does
// nothing in a page without the dispatcher. A null payload is written as
// null.
std::string delivery_script(const PageNames& names, std::string_view event,
                            const std::optional<std::string>& source_label, const Json& payload);

// The page's dispatcher, defined under the emit function name.
std::string dispatcher_script(const PageNames& names);

// Drops the destroyed window `label` from the page's window metadata.
std::string metadata_update_script(std::string_view label);

}  // namespace qovra
