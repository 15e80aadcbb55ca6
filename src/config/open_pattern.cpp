#define PCRE2_CODE_UNIT_WIDTH 8
#include "src/config/open_pattern.hpp"

#include <pcre2.h>

namespace qovra {
namespace {

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

}  // namespace

Result<OpenPattern> OpenPattern::compile(std::string source) {
  // The line-feed convention is set explicitly so that "." excludes exactly
  // the line feed whatever default the installed PCRE2 was built with.
  std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
      pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
  if (!context) return fail("cannot compile the open pattern: out of memory");
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                   PCRE2_UTF | PCRE2_UCP, &error_code, &error_offset, context.get());
  if (code == nullptr) {
    return fail("cannot compile the open pattern `" + source + "` at offset " + std::to_string(error_offset),
                Error(pcre2_message(error_code)));
  }
  return OpenPattern(std::move(source), std::shared_ptr<pcre2_code>(code, &pcre2_code_free));
}

bool OpenPattern::matches(std::string_view subject) const {
  // Match data is per call: the compiled code is shared read-only between
  // threads, the match data is not.
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(code_.get(), nullptr), &pcre2_match_data_free);
  if (!data) return false;
  // PCRE2 checks the subject's UTF-8 itself and answers an error (never a
  // match) when it is not valid.
  const char* const text = subject.empty() ? "" : subject.data();  // never a null subject
  const int rc =
      pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text), subject.size(), 0, 0, data.get(), nullptr);
  return rc >= 0;
}

}  // namespace qovra
