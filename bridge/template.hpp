#pragma once
// Filling in the page script templates, and writing JSON that is safe to
// place inside a script.

#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qovra {

// One placeholder of a template and what takes its place.
struct Placeholder {
  enum class Kind {
    Raw,    // `__RAW_<name>__`: the text, unchanged
    Value,  // `__TEMPLATE_<name>__`: JSON.parse('<the value as JSON, escaped for the quotes>')
  };
  Kind kind;
  std::string_view name;
  std::string text;  // for Raw: the fragment; for Value: the value's script text (see value())

  static Placeholder raw(std::string_view name, std::string text) {
    return {Kind::Raw, name, std::move(text)};
  }
  static Placeholder value(std::string_view name, const Json& value);
};

// Replaces every occurrence of each placeholder in one pass over `tmpl`:
// inserted texts are never searched again, so a fragment that happens to
// contain a placeholder name stays as it is.
std::string render_template(std::string_view tmpl, const std::vector<Placeholder>& placeholders);

// Compact JSON that may stand anywhere in a script: U+2028, U+2029 and "</"
// are escaped (JSON allows the escapes; older script parsers and HTML
// parsers would otherwise end the literal or the script there). Text that
// is not valid UTF-8 is written with U+FFFD in its place.
std::string script_json(const Json& value);

// An embedded resource without the line feed that ends the file.
std::string_view resource_text(std::string_view resource);

}  // namespace qovra
