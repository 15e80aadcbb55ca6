#include "bridge/template.hpp"

#include <algorithm>

namespace qovra {

namespace {

std::string token(const Placeholder& p) {
  std::string out = p.kind == Placeholder::Kind::Raw ? "__RAW_" : "__TEMPLATE_";
  out += p.name;
  out += "__";
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

}  // namespace

Placeholder Placeholder::value(std::string_view name, const Json& value) {
  std::string quoted;
  for (char c : script_json(value)) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return {Kind::Value, name, "JSON.parse('" + quoted + "')"};
}

std::string render_template(std::string_view tmpl, const std::vector<Placeholder>& placeholders) {
  std::vector<std::string> tokens;
  tokens.reserve(placeholders.size());
  for (const auto& p : placeholders) tokens.push_back(token(p));

  std::string out;
  out.reserve(tmpl.size());
  std::size_t pos = 0;
  while (pos < tmpl.size()) {
    auto next = tmpl.find("__", pos);
    if (next == std::string_view::npos) break;
    auto rest = tmpl.substr(next);
    auto hit =
        std::find_if(tokens.begin(), tokens.end(), [&](const std::string& t) { return rest.starts_with(t); });
    if (hit == tokens.end()) {
      out.append(tmpl.substr(pos, next + 1 - pos));
      pos = next + 1;
      continue;
    }
    out.append(tmpl.substr(pos, next - pos));
    out.append(placeholders[static_cast<std::size_t>(hit - tokens.begin())].text);
    pos = next + hit->size();
  }
  out.append(tmpl.substr(std::min(pos, tmpl.size())));
  return out;
}

std::string script_json(const Json& value) {
  std::string out = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // All three only occur inside JSON strings, where their escaped forms mean
  // the same.
  replace_all(out, "\u2028", "\\u2028");
  replace_all(out, "\u2029", "\\u2029");
  replace_all(out, "</", "<\\/");
  return out;
}

std::string_view resource_text(std::string_view resource) {
  if (resource.ends_with('\n')) resource.remove_suffix(1);
  return resource;
}

}  // namespace qovra
