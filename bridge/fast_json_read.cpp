#include "bridge/fast_json_read.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

// Boost.JSON as headers only: this is its one translation unit.
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/src.hpp>

#include "bridge/strict_reader.hpp"

namespace qovra {

namespace {

using boost::json::error_code;
using boost::json::string_view;

constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

// Turns Boost's events into nlohmann's SAX calls, strings and numbers whole.
class NlohmannCalls {
 public:
  static constexpr std::size_t max_array_size = kUnknownSize;
  static constexpr std::size_t max_object_size = kUnknownSize;
  static constexpr std::size_t max_string_size = kUnknownSize;
  static constexpr std::size_t max_key_size = kUnknownSize;

  explicit NlohmannCalls(StrictReader& reader) : reader_(reader) {}

  bool refused() const noexcept { return refused_; }

  bool on_document_begin(error_code& /*ec*/) { return true; }
  bool on_document_end(error_code& /*ec*/) { return true; }
  bool on_array_begin(error_code& /*ec*/) { return take(reader_.start_array(kUnknownSize)); }
  bool on_array_end(std::size_t /*n*/, error_code& /*ec*/) { return take(reader_.end_array()); }
  bool on_object_begin(error_code& /*ec*/) { return take(reader_.start_object(kUnknownSize)); }
  bool on_object_end(std::size_t /*n*/, error_code& /*ec*/) { return take(reader_.end_object()); }

  bool on_string_part(string_view part, std::size_t /*n*/, error_code& /*ec*/) {
    string_.append(part.data(), part.size());
    return true;
  }
  bool on_string(string_view last, std::size_t /*n*/, error_code& /*ec*/) {
    // The string is handed over, not copied again: most long strings come
    // in one piece and go from the text straight into their value.
    Json::string_t whole;
    if (string_.empty()) {
      whole.assign(last.data(), last.size());
    } else {
      string_.append(last.data(), last.size());
      whole = std::move(string_);
      string_.clear();
    }
    return take(reader_.string(whole));
  }

  bool on_key_part(string_view part, std::size_t /*n*/, error_code& /*ec*/) {
    key_.append(part.data(), part.size());
    return true;
  }
  bool on_key(string_view last, std::size_t /*n*/, error_code& /*ec*/) {
    key_.append(last.data(), last.size());
    bool accepted = reader_.key(key_);
    key_.clear();
    return take(accepted);
  }

  bool on_number_part(string_view part, error_code& /*ec*/) {
    number_.append(part.data(), part.size());
    return true;
  }
  // Boost's own values are not used: its kinds differ from nlohmann's (a
  // non-negative integer is int64 where it fits) and its doubles need not
  // round as strtod does. The text decides, as in nlohmann's lexer.
  bool on_int64(std::int64_t /*value*/, string_view last, error_code& /*ec*/) { return number(last); }
  bool on_uint64(std::uint64_t /*value*/, string_view last, error_code& /*ec*/) { return number(last); }
  bool on_double(double /*value*/, string_view last, error_code& /*ec*/) { return number(last); }

  bool on_bool(bool value, error_code& /*ec*/) { return take(reader_.boolean(value)); }
  bool on_null(error_code& /*ec*/) { return take(reader_.null()); }
  // Comments are not allowed in the options; never called.
  bool on_comment_part(string_view /*part*/, error_code& /*ec*/) { return take(false); }
  bool on_comment(string_view /*last*/, error_code& /*ec*/) { return take(false); }

 private:
  bool take(bool accepted) {
    refused_ = refused_ || !accepted;
    return accepted;
  }

  bool number(string_view last) {
    number_.append(last.data(), last.size());
    bool accepted = read_number();
    number_.clear();
    return take(accepted);
  }

  // An integer without fraction or exponent is read as one when it fits:
  // unsigned without a sign, signed with one ("-0" too); anything else is a
  // double. A double out of range is left to nlohmann's reader, which refuses
  // the overflows and takes the underflows in its own way.
  bool read_number() {
    const char* first = number_.data();
    const char* last = first + number_.size();
    if (number_.find_first_of(".eE") == std::string::npos) {
      if (number_.front() == '-') {
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last) return reader_.number_integer(value);
      } else {
        std::uint64_t value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last) return reader_.number_unsigned(value);
      }
    }
    double value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return false;
    return reader_.number_float(value, number_);
  }

  StrictReader& reader_;
  Json::string_t string_;
  Json::string_t key_;
  std::string number_;
  bool refused_ = false;
};

}  // namespace

bool read_json_fast(std::string_view text, StrictReader& reader) {
  boost::json::parse_options options;
  // One level more than the reader allows, so the reader refuses first.
  options.max_depth = kMaxMessageNesting + 1;
  boost::json::basic_parser<NlohmannCalls> parser(options, reader);
  error_code ec;
  auto taken = parser.write_some(false, text.data(), text.size(), ec);
  return !ec && !parser.handler().refused() && parser.done() && taken == text.size();
}

}  // namespace qovra
