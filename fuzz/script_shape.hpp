#pragma once
// Cheap, sound checks of the scripts the host hands a page: the fixed frame
// of a reply, the JSON inside it, and bracket balance outside literals.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qovra::fuzz {

[[noreturn]] inline void fault(std::string_view what, std::string_view script = {}) {
  std::fprintf(stderr, "FUZZ FAULT: %.*s\n--- script ---\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(std::min<std::size_t>(script.size(), 4000)), script.data());
  std::abort();
}

inline std::optional<Json> parse_json(std::string_view text) {
  auto value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// Undoes the quoting of a JSON.parse('...') argument, which escapes only
// backslash and apostrophe. None when anything else would end the literal.
inline std::optional<std::string> unquote_single(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\'' || c == '\n' || c == '\r') return std::nullopt;
    if (c == '\\') {
      if (i + 1 >= body.size() || (body[i + 1] != '\\' && body[i + 1] != '\'')) return std::nullopt;
      c = body[++i];
    }
    out += c;
  }
  return out;
}

// A script argument that is either JSON itself or JSON.parse('<quoted JSON>').
inline std::optional<Json> read_argument(std::string_view argument) {
  constexpr std::string_view kOpen = "JSON.parse('", kClose = "')";
  if (argument.starts_with(kOpen) && argument.ends_with(kClose) && argument.size() >= kOpen.size() + kClose.size()) {
    auto inner = unquote_single(argument.substr(kOpen.size(), argument.size() - kOpen.size() - kClose.size()));
    if (!inner) return std::nullopt;
    return parse_json(*inner);
  }
  return parse_json(argument);
}

struct Reply {
  std::uint64_t id = 0;
  Json value;
};

// The six fixed lines of a reply script around the callback id and the
// argument; none when `script` is not a reply at all. A script that starts
// like one but breaks its frame or carries bad JSON is a fault.
inline std::optional<Reply> read_reply(const std::string& script) {
  constexpr std::string_view kHead = "\n    if (window[\"_";
  if (!script.starts_with(kHead)) return std::nullopt;
  auto id_end = script.find('"', kHead.size());
  if (id_end == std::string::npos) fault("reply without an id", script);
  std::string id = script.substr(kHead.size(), id_end - kHead.size());
  if (id.empty() || id.size() > 20 || id.find_first_not_of("0123456789") != std::string::npos)
    fault("reply id is not a number", script);
  std::string call_head = "\"]) {\n      window[\"_" + id + "\"](";
  if (script.compare(id_end, call_head.size(), call_head) != 0) fault("reply call head", script);
  std::string tail = ")\n    } else {\n      console.warn(\"[HOST] Couldn't find callback id " + id +
                     " in window. This happens when the app is reloaded while C++ is running an asynchronous "
                     "operation.\")\n    }";
  if (!script.ends_with(tail)) fault("reply tail", script);
  auto start = id_end + call_head.size();
  if (start > script.size() - tail.size()) fault("reply frame overlaps", script);
  auto value = read_argument(std::string_view(script).substr(start, script.size() - tail.size() - start));
  if (!value) fault("reply argument is not JSON", script);
  return Reply{std::stoull(id), std::move(*value)};
}

// Brackets balance outside string literals and comments, every literal ends
// on its line, and no template placeholder is left outside a literal. Enough for the host's
// own templates, which hold no regular-expression literals.
inline bool balanced_script(std::string_view script) {
  std::string stack;
  for (std::size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    if (script.substr(i).starts_with("__RAW_") || script.substr(i).starts_with("__TEMPLATE_")) return false;
    if (c == '\'' || c == '"' || c == '`') {
      const char quote = c;
      for (++i;; ++i) {
        if (i >= script.size()) return false;
        if (script[i] == '\\') {
          ++i;
          continue;
        }
        if (script[i] == quote) break;
        if (quote != '`' && (script[i] == '\n' || script[i] == '\r')) return false;
        if (quote != '`' && script.substr(i).starts_with("\u2028")) return false;
        if (quote != '`' && script.substr(i).starts_with("\u2029")) return false;
      }
      continue;
    }
    if (c == '/' && i + 1 < script.size() && script[i + 1] == '/') {
      i = script.find('\n', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
      i = script.find("*/", i + 2);
      if (i == std::string_view::npos) return false;
      ++i;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') stack += c;
    if (c == ')' || c == ']' || c == '}') {
      const char open = c == ')' ? '(' : c == ']' ? '[' : '{';
      if (stack.empty() || stack.back() != open) return false;
      stack.pop_back();
    }
  }
  return stack.empty();
}

// The payload of a delivery script; none when the frame is not a delivery.
inline std::optional<std::string_view> delivery_payload(std::string_view script) {
  constexpr std::string_view kHead = "(function () { const fn = window['";
  constexpr std::string_view kField = ", payload: ";
  constexpr std::string_view kTail = "}) })()";
  if (!script.starts_with(kHead) || !script.ends_with(kTail)) return std::nullopt;
  // The event and label before it are checked names, so the first field
  // marker is the real one.
  auto at = script.find(kField);
  if (at == std::string_view::npos) return std::nullopt;
  at += kField.size();
  if (at > script.size() - kTail.size()) return std::nullopt;
  return script.substr(at, script.size() - kTail.size() - at);
}

// JSON that may stand anywhere in a script, as script_json() promises.
inline void check_script_json(std::string_view text, std::string_view script) {
  if (text.find("</") != std::string_view::npos) fault("unescaped </ in script JSON", script);
  if (text.find("\u2028") != std::string_view::npos || text.find("\u2029") != std::string_view::npos)
    fault("raw line separator in script JSON", script);
  if (!parse_json(text)) fault("script JSON does not parse back", script);
}

}  // namespace qovra::fuzz
