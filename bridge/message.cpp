#include "bridge/message.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bridge/json_read.hpp"

namespace qovra {

namespace {

// Deeper values are refused: later readers and writers of a value recurse,
// and a page must not be able to exhaust a thread's stack with brackets.
constexpr std::size_t kMaxNesting = 128;

constexpr std::string_view kMessageField = "message";
constexpr std::array<std::string_view, 4> kReservedFields = {"cmd", "__hostModule", "callback", "error"};

enum class Container { None, Object, Array };

// What nlohmann's reader says, parted into the pieces its messages are built
// from: "syntax error while parsing <context> - <problem>; expected <token>",
// where <problem> is "unexpected <token>" or "<lexer message>; last read: ...".
struct SyntaxReport {
  std::string_view context;
  std::string_view lexer_message;     // empty when the token itself was wrong
  std::string_view unexpected_token;  // empty for lexer messages
  std::string_view expected_token;
};

std::optional<SyntaxReport> split_syntax_report(std::string_view what) {
  constexpr std::string_view kLead = "syntax error while parsing ";
  auto lead = what.find(kLead);
  if (lead == std::string_view::npos) return std::nullopt;
  auto rest = what.substr(lead + kLead.size());
  auto dash = rest.find(" - ");
  if (dash == std::string_view::npos) return std::nullopt;
  SyntaxReport report;
  report.context = rest.substr(0, dash);
  rest = rest.substr(dash + 3);
  if (auto last_read = rest.find("; last read: '"); last_read != std::string_view::npos) {
    report.lexer_message = rest.substr(0, last_read);
    rest = rest.substr(last_read);
  } else if (rest.starts_with("unexpected ")) {
    auto end = rest.find("; expected ");
    report.unexpected_token = rest.substr(11, end == std::string_view::npos ? rest.npos : end - 11);
  }
  // Searched from the end: a last-read text quotes the page's own bytes.
  if (auto expected = rest.rfind("; expected "); expected != std::string_view::npos)
    report.expected_token = rest.substr(expected + 11);
  return report;
}

struct LexerWording {
  std::string_view prefix;  // of nlohmann's lexer message
  std::string_view text;    // ours
};

// Only string and number faults have a wording of their own; any other
// lexer fault is an unexpected token where it stands.
constexpr std::array<LexerWording, 7> kLexerWordings = {{
    {"invalid string: control character", "control character (\\u0000-\\u001F) found while parsing a string"},
    {"invalid string: missing closing quote", "EOF while parsing a string"},
    {"invalid string: forbidden character after backslash", "invalid escape"},
    {"invalid string: '\\u' must be followed by 4 hex digits", "invalid escape"},
    {"invalid string: surrogate U+D800..U+DBFF", "lone leading surrogate in hex escape"},
    {"invalid string:", "invalid unicode code point"},
    {"invalid number", "invalid number"},
}};

std::string_view word_syntax_error(const SyntaxReport& report, Container inner) {
  for (const auto& wording : kLexerWordings)
    if (!report.lexer_message.empty() && report.lexer_message.starts_with(wording.prefix))
      return wording.text;
  if (report.expected_token == "end of input") return "trailing characters";
  if (report.unexpected_token == "end of input") {
    switch (inner) {
      case Container::Object:
        return "EOF while parsing an object";
      case Container::Array:
        return "EOF while parsing a list";
      case Container::None:
        return "EOF while parsing a value";
    }
  }
  if (report.context == "object key")
    return report.unexpected_token == "'}'" ? "trailing comma" : "key must be a string";
  if (report.context == "object separator") return "expected `:`";
  if (report.context == "array") return "expected `,` or `]`";
  if (report.context == "object") return "expected `,` or `}`";
  if (report.unexpected_token == "']'" && inner == Container::Array) return "trailing comma";
  return "expected value";
}

// Line and column of the last byte the reader took, both counted from 1 as
// editors count them (column 0: nothing read on that line yet). The reader
// counts the end of the text as one more byte; it is not part of the text.
std::string at_position(std::string_view text, std::size_t byte) {
  byte = std::min(byte, text.size());
  auto read = text.substr(0, byte);
  auto line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
  auto line_start = read.rfind('\n');
  auto column = line_start == std::string_view::npos ? byte : byte - line_start - 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string describe_parse_error(const nlohmann::detail::exception& error, std::size_t byte,
                                 std::string_view text, Container inner) {
  constexpr int kNumberOverflow = 406;
  if (error.id == kNumberOverflow) return "number out of range" + at_position(text, byte);
  if (auto report = split_syntax_report(error.what()))
    return std::string(word_syntax_error(*report, inner)) + at_position(text, byte);
  // Not a shape this reader knows: keep its words, without its error code.
  std::string_view what = error.what();
  auto code_end = what.find("] ");
  return std::string(code_end == std::string_view::npos ? what : what.substr(code_end + 2));
}

// Builds the document with nlohmann's own DOM builder and watches the keys on
// the way: a repeated routing field stops the reading, a repeated key directly
// inside the top-level `message` object is remembered, and any other
// repeated key keeps its last value.
class StrictReader {
 public:
  StrictReader(Json& root, std::string_view text) : dom_(root, false), text_(text) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return dom_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return dom_.string(value); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }

  bool start_object(std::size_t size) {
    if (!enter(Container::Object)) return false;
    if (open_.size() == 2 && open_.front() == Container::Object && last_top_key_ == kMessageField) {
      in_message_ = true;
      message_keys_.clear();
    }
    return dom_.start_object(size);
  }
  bool end_object() {
    if (open_.size() == 2) in_message_ = false;
    open_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return enter(Container::Array) && dom_.start_array(size); }
  bool end_array() {
    open_.pop_back();
    return dom_.end_array();
  }

  bool key(Json::string_t& key) {
    if (open_.size() == 1) {
      auto reserved = std::find(kReservedFields.begin(), kReservedFields.end(), key);
      if (reserved != kReservedFields.end()) {
        auto index = static_cast<std::size_t>(reserved - kReservedFields.begin());
        if (seen_reserved_[index]) {
          error_ = json_read::duplicate_field(key);
          return false;
        }
        seen_reserved_[index] = true;
      }
      // A repeated `message` replaces the earlier one, and with it its faults.
      if (key == kMessageField) duplicate_in_message_.reset();
      last_top_key_ = key;
    } else if (open_.size() == 2 && in_message_ && !message_keys_.insert(key).second &&
               !duplicate_in_message_) {
      duplicate_in_message_ = key;
    }
    return dom_.key(key);
  }

  template <class Exception>
  bool parse_error(std::size_t byte, const std::string& /*last_token*/, const Exception& error) {
    error_ = describe_parse_error(error, byte, text_, open_.empty() ? Container::None : open_.back());
    return false;
  }

  const std::optional<std::string>& error() const noexcept { return error_; }
  std::optional<std::string> take_duplicate_in_message() { return std::move(duplicate_in_message_); }

 private:
  bool enter(Container kind) {
    if (open_.size() == kMaxNesting) {
      error_ = "recursion limit exceeded";
      return false;
    }
    open_.push_back(kind);
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::string_view text_;
  std::vector<Container> open_;
  std::array<bool, kReservedFields.size()> seen_reserved_{};
  std::string last_top_key_;
  bool in_message_ = false;
  std::unordered_set<std::string> message_keys_;
  std::optional<std::string> duplicate_in_message_;
  std::optional<std::string> error_;
};

}  // namespace

Expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes)
    return Unexpected("message of " + std::to_string(text.size()) + " bytes is longer than the limit of " +
                      std::to_string(kMaxMessageBytes) + " bytes");
  Json root;
  StrictReader reader(root, text);
  if (!Json::sax_parse(text.begin(), text.end(), &reader))
    return Unexpected(reader.error().value_or("invalid JSON"));
  if (!root.is_object()) return Unexpected(json_read::invalid_type(root, "struct BridgeMessage"));

  auto cmd = json_read::required_string(root, "cmd");
  if (!cmd) return Unexpected(std::move(cmd).error());
  auto host_module = json_read::optional_string(root, "__hostModule");
  if (!host_module) return Unexpected(std::move(host_module).error());
  auto callback = json_read::required_u64(root, "callback");
  if (!callback) return Unexpected(std::move(callback).error());
  auto error = json_read::required_u64(root, "error");
  if (!error) return Unexpected(std::move(error).error());

  for (auto field : kReservedFields) root.erase(std::string(field));
  return BridgeMessage{
      .cmd = std::move(*cmd),
      .host_module = std::move(*host_module),
      .callback = *callback,
      .error = *error,
      .payload = std::move(root),
      .duplicate_in_message = reader.take_duplicate_in_message(),
  };
}

}  // namespace qovra
