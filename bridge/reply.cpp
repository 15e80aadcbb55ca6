#include "bridge/reply.hpp"

#include <algorithm>

namespace qovra {

namespace {

constexpr std::string_view kQuoteOpen = "JSON.parse('";
constexpr std::string_view kQuoteClose = "')";

// The six lines of a reply script, around the callback id and the argument.
constexpr std::string_view kIfHead = "\n    if (window[\"_";
constexpr std::string_view kCallHead = "\"]) {\n      window[\"_";
constexpr std::string_view kCallOpen = "\"](";
constexpr std::string_view kWarnHead =
    ")\n    } else {\n      console.warn(\"[HOST] Couldn't find callback id ";
constexpr std::string_view kWarnTail =
    " in window. This happens when the app is reloaded while C++ is running an asynchronous operation.\")\n  "
    "  }";

bool needs_backslash(char c) { return c == '\\' || c == '\''; }

// True when JSON writes the text as it is between its quotes: printable
// ASCII without quote or backslash. Checked in blocks without an early exit
// so that the compiler can use vector instructions on megabyte texts.
bool writes_verbatim(std::string_view text) {
  constexpr std::size_t kBlock = 64;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    unsigned char special = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      unsigned char c = bytes[i + k];
      special |= static_cast<unsigned char>((c < 0x20) | (c > 0x7e) | (c == '"') | (c == '\\'));
    }
    if (special != 0) return false;
  }
  for (; i < text.size(); ++i) {
    unsigned char c = bytes[i];
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

// nlohmann prefixes its messages with its own error code; the page gets the
// words only.
std::string writing_error_text(const Json::exception& error) {
  std::string_view what = error.what();
  auto code_end = what.find("] ");
  return std::string(code_end == std::string_view::npos ? what : what.substr(code_end + 2));
}

// Everything of the script before the argument.
void write_head(std::string& script, std::string_view n) {
  script += kIfHead;
  script += n;
  script += kCallHead;
  script += n;
  script += kCallOpen;
}

// Everything of the script after the argument.
void write_tail(std::string& script, std::string_view n) {
  script += kWarnHead;
  script += n;
  script += kWarnTail;
}

constexpr std::size_t kFixedSize =
    kIfHead.size() + kCallHead.size() + kCallOpen.size() + kWarnHead.size() + kWarnTail.size();

}  // namespace

std::string build_reply_script_from_json(CallbackId id, std::string_view json, std::size_t quoted_limit) {
  bool quote = false;
  std::size_t escapes = 0;
  if (json.size() > kLiteralReplyLimit && (json.front() == '{' || json.front() == '[')) {
    escapes = static_cast<std::size_t>(std::count_if(json.begin(), json.end(), needs_backslash));
    quote = kQuoteOpen.size() + json.size() + escapes + kQuoteClose.size() < quoted_limit;
  }

  auto n = std::to_string(id);
  std::size_t argument_size =
      quote ? kQuoteOpen.size() + json.size() + escapes + kQuoteClose.size() : json.size();
  std::string script;
  script.reserve(kFixedSize + 3 * n.size() + argument_size);
  write_head(script, n);
  if (quote) {
    script += kQuoteOpen;
    for (char c : json) {
      if (needs_backslash(c)) script += '\\';
      script += c;
    }
    script += kQuoteClose;
  } else {
    script += json;
  }
  write_tail(script, n);
  return script;
}

std::string build_reply_script(CallbackId id, CallbackId error_id, const Json& value) {
  try {
    if (!value.is_object() && !value.is_array()) {
      // Never quoted, so written straight into the script: a text may be
      // megabytes long, and each copy of it costs.
      auto n = std::to_string(id);
      std::string script;
      script.reserve(kFixedSize + 3 * n.size() +
                     (value.is_string() ? value.get_ref<const std::string&>().size() + 2 : 32));
      write_head(script, n);
      if (value.is_string() && writes_verbatim(value.get_ref<const std::string&>())) {
        script += '"';
        script += value.get_ref<const std::string&>();
        script += '"';
      } else {
        nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(script), ' ');
        writer.dump(value, false, false, 0);
      }
      write_tail(script, n);
      return script;
    }
    return build_reply_script_from_json(id, value.dump());
  } catch (const Json::type_error& error) {
    // Only text that is not UTF-8 fails to write.
    return build_reply_script_from_json(error_id, Json(writing_error_text(error)).dump());
  }
}

void ReplyHandle::resolve(const Json& value) && { settle(success_, value); }

void ReplyHandle::reject(const Json& value) && { settle(error_, value); }

void ReplyHandle::settle(CallbackId id, const Json& value) {
  auto window = std::move(window_);
  if (window == nullptr) return;
  window->evaluate_script(build_reply_script(id, error_, value));
}

}  // namespace qovra
