#include "commands/command_object.hpp"

namespace qovra::commands {

Expected<std::string, std::string> read_tag(const Json& object, std::string_view field,
                                            std::string_view object_kind) {
  if (!object.is_object()) return Unexpected(json_read::invalid_type(object, object_kind));
  auto it = object.find(field);
  if (it == object.end()) return Unexpected(json_read::missing_field(field));
  if (!it->is_string()) return Unexpected(json_read::invalid_type(*it, "a variant name"));
  return it->get<std::string>();
}

}  // namespace qovra::commands
