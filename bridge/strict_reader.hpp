#pragma once
// The document builder behind every reader of a posted message. It takes
// nlohmann's SAX calls, whichever parser makes them, and watches the keys on
// the way: a repeated routing field stops the reading, a repeated key
// directly inside the top-level `message` object is remembered, and any
// other repeated key keeps its last value.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace qovra {

// Deeper values are refused: later readers and writers of a value recurse,
// and a page must not be able to exhaust a thread's stack with brackets.
inline constexpr std::size_t kMaxMessageNesting = 128;

inline constexpr std::array<std::string_view, 4> kRoutingFields = {"cmd", "__hostModule", "callback",
                                                                   "error"};

// One document per reader; a reader that refused is not used again.
class StrictReader {
 public:
  // `text` is only quoted in syntax errors; `root` receives the document.
  StrictReader(Json& root, std::string_view text) : root_(root), text_(text) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Json::number_integer_t value) { return add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) { return add(value); }
  // Takes the text over, so a long string is never copied; the caller's
  // string is left empty.
  bool string(Json::string_t& value) { return add(std::move(value)); }
  bool binary(Json::binary_t& value) { return add(std::move(value)); }

  bool start_object(std::size_t size);
  bool end_object();
  bool start_array(std::size_t size);
  bool end_array();
  bool key(Json::string_t& key);

  // nlohmann's syntax and range errors, worded as the reader's own message.
  bool parse_error(std::size_t byte, const std::string& last_token, const nlohmann::detail::exception& error);

  const std::optional<std::string>& error() const noexcept { return error_; }
  std::optional<std::string> take_duplicate_in_message() { return std::move(duplicate_in_message_); }

 private:
  enum class Container { Object, Array };

  template <class Value>
  bool add(Value&& value) {
    place(Json(std::forward<Value>(value)));
    return true;
  }
  Json* place(Json&& value);
  bool enter(Container kind, Json::value_t type);

  Json& root_;
  std::string_view text_;
  // The open containers, outermost first, as kinds and as the values built.
  std::vector<Container> open_;
  std::vector<Json*> open_values_;
  Json* next_member_ = nullptr;  // the member the last key made, awaiting its value
  // Per open container: where each key of a large object stands. Looking a
  // key up in the object itself is linear, and a page could post an object
  // of many thousands of keys.
  std::vector<std::unordered_map<std::string, std::size_t>> member_index_;
  std::array<bool, kRoutingFields.size()> seen_routing_{};
  std::string last_top_key_;
  bool in_message_ = false;
  std::unordered_set<std::string> message_keys_;
  std::optional<std::string> duplicate_in_message_;
  std::optional<std::string> error_;
};

}  // namespace qovra
