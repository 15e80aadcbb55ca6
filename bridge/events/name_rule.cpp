#include "bridge/events/name_rule.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace qovra {

namespace {

// "Alphabetic" is Unicode's letter property (the L categories plus letter
// numbers and the vowel signs of scripts such as Devanagari); N is every digit
// and number.
constexpr std::string_view kPattern = R"(\A[\p{Alphabetic}\p{N}\-/:_]*\z)";

struct CodeDeleter {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

const pcre2_code* compiled_rule() {
  // Compiled once; a compiled pattern may be shared by threads that each use
  // their own match data.
  static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return std::unique_ptr<pcre2_code, CodeDeleter>(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern.data()), kPattern.size(), PCRE2_UTF | PCRE2_UCP,
                      &error, &offset, nullptr));
  }();
  return code.get();
}

}  // namespace

bool is_valid_name(std::string_view text) {
  const pcre2_code* code = compiled_rule();
  if (code == nullptr) return false;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(code, nullptr));
  if (!data) return false;
  // Text that is not valid UTF-8 makes the match fail with an error code.
  // An empty view may carry no pointer at all.
  const char* subject = text.empty() ? "" : text.data();
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject), text.size(), 0, 0, data.get(), nullptr);
  return rc >= 0;
}

}  // namespace qovra
