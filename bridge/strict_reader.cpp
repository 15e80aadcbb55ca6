#include "bridge/strict_reader.hpp"

#include <algorithm>

#include "bridge/json_read.hpp"

namespace qovra {

namespace {

constexpr std::string_view kMessageField = "message";

// Objects with fewer members find a key by looking through them.
constexpr std::size_t kIndexedFrom = 32;

enum class Inner { None, Object, Array };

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

std::string_view word_syntax_error(const SyntaxReport& report, Inner inner) {
  for (const auto& wording : kLexerWordings)
    if (!report.lexer_message.empty() && report.lexer_message.starts_with(wording.prefix))
      return wording.text;
  if (report.expected_token == "end of input") return "trailing characters";
  if (report.unexpected_token == "end of input") {
    switch (inner) {
      case Inner::Object:
        return "EOF while parsing an object";
      case Inner::Array:
        return "EOF while parsing a list";
      case Inner::None:
        return "EOF while parsing a value";
    }
  }
  if (report.context == "object key")
    return report.unexpected_token == "'}'" ? "trailing comma" : "key must be a string";
  if (report.context == "object separator") return "expected `:`";
  if (report.context == "array") return "expected `,` or `]`";
  if (report.context == "object") return "expected `,` or `}`";
  if (report.unexpected_token == "']'" && inner == Inner::Array) return "trailing comma";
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
                                 std::string_view text, Inner inner) {
  constexpr int kNumberOverflow = 406;
  if (error.id == kNumberOverflow) return "number out of range" + at_position(text, byte);
  if (auto report = split_syntax_report(error.what()))
    return std::string(word_syntax_error(*report, inner)) + at_position(text, byte);
  // Not a shape this reader knows: keep its words, without its error code.
  std::string_view what = error.what();
  auto code_end = what.find("] ");
  return std::string(code_end == std::string_view::npos ? what : what.substr(code_end + 2));
}

}  // namespace

bool StrictReader::start_object(std::size_t /*size*/) {
  if (!enter(Container::Object, Json::value_t::object)) return false;
  if (open_.size() == 2 && open_.front() == Container::Object && last_top_key_ == kMessageField) {
    in_message_ = true;
    message_keys_.clear();
  }
  return true;
}

bool StrictReader::end_object() {
  if (open_.size() == 2) in_message_ = false;
  open_.pop_back();
  open_values_.pop_back();
  member_index_.pop_back();
  return true;
}

bool StrictReader::start_array(std::size_t /*size*/) { return enter(Container::Array, Json::value_t::array); }

bool StrictReader::end_array() {
  open_.pop_back();
  open_values_.pop_back();
  member_index_.pop_back();
  return true;
}

bool StrictReader::key(Json::string_t& key) {
  if (open_.size() == 1) {
    auto routing = std::find(kRoutingFields.begin(), kRoutingFields.end(), key);
    if (routing != kRoutingFields.end()) {
      auto index = static_cast<std::size_t>(routing - kRoutingFields.begin());
      if (seen_routing_[index]) {
        error_ = json_read::duplicate_field(key);
        return false;
      }
      seen_routing_[index] = true;
    }
    // A repeated `message` replaces the earlier one, and with it its faults.
    if (key == kMessageField) duplicate_in_message_.reset();
    last_top_key_ = key;
  } else if (open_.size() == 2 && in_message_ && !message_keys_.insert(key).second &&
             !duplicate_in_message_) {
    duplicate_in_message_ = key;
  }
  // A repeated key keeps its first place and takes the new value.
  auto& object = open_values_.back()->get_ref<Json::object_t&>();
  auto& index = member_index_.back();
  if (index.empty() && object.size() < kIndexedFrom) {
    next_member_ = &object[key];
    return true;
  }
  if (index.empty())
    for (std::size_t i = 0; i < object.size(); ++i) index.emplace((object.begin() + i)->first, i);
  auto [slot, added] = index.try_emplace(key, object.size());
  if (added) object.emplace_back(key, nullptr);
  next_member_ = &(object.begin() + slot->second)->second;
  return true;
}

bool StrictReader::parse_error(std::size_t byte, const std::string& /*last_token*/,
                               const nlohmann::detail::exception& error) {
  auto inner = open_.empty() ? Inner::None : open_.back() == Container::Object ? Inner::Object : Inner::Array;
  error_ = describe_parse_error(error, byte, text_, inner);
  return false;
}

Json* StrictReader::place(Json&& value) {
  if (open_values_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  if (open_.back() == Container::Array) {
    auto& array = open_values_.back()->get_ref<Json::array_t&>();
    array.push_back(std::move(value));
    return &array.back();
  }
  *next_member_ = std::move(value);
  return next_member_;
}

bool StrictReader::enter(Container kind, Json::value_t type) {
  if (open_.size() == kMaxMessageNesting) {
    error_ = "recursion limit exceeded";
    return false;
  }
  auto* made = place(Json(type));
  open_.push_back(kind);
  open_values_.push_back(made);
  member_index_.emplace_back();
  return true;
}

}  // namespace qovra
