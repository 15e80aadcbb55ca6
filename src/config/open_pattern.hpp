#pragma once
// The compiled pattern that decides which addresses the shell may open.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"

struct pcre2_real_code_8;

namespace qovra {

class OpenPattern {
 public:
  // Compiles with PCRE2 in UTF and Unicode-property mode, so \w is
  // Unicode-aware; no other flags. A pattern that does not compile is an error.
  static Result<OpenPattern> compile(std::string source);

  // Searches the pattern in `subject` (UTF-8). Safe to call from any thread.
  // Text that is not valid UTF-8 never matches.
  bool matches(std::string_view subject) const;

  const std::string& source() const noexcept { return source_; }

 private:
  OpenPattern(std::string source, std::shared_ptr<pcre2_real_code_8> code)
      : source_(std::move(source)), code_(std::move(code)) {}

  std::string source_;
  std::shared_ptr<pcre2_real_code_8> code_;
};

}  // namespace qovra
