// The open pattern: the shipped one against any subject the page can send,
// and any source through the compiler. Input: one byte choosing which, then
// the subject or the source.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script_shape.hpp"
#include "src/config/app_config.hpp"
#include "src/config/open_pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qovra;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    auto pattern = OpenPattern::compile(std::string(text));
    if (!pattern) return 0;
    for (std::string_view subject : {"", "https://chat.qovra.ai/", "mailto:a@b", "\xff", "a\nb"})
      (void)pattern->matches(subject);
    return 0;
  }
  static const auto config = *build_app_config();
  if (!config->open_pattern->matches(text)) return 0;
  bool web_mail_phone = text.starts_with("mailto:") || text.starts_with("tel:") || text.starts_with("http://") ||
                        text.starts_with("https://");
  if (!web_mail_phone) fuzz::fault("the shipped pattern admits another kind of address", text);
  return 0;
}
