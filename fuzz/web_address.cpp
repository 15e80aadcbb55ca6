// Reading and resolving web addresses of the configuration. The browser
// form is stable: reading an address already in that form gives it back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script_shape.hpp"
#include "src/config/web_address.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qovra;
  using qovra::fuzz::fault;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto stable = [](const boost::urls::url& url, std::string_view from) {
    auto again = parse_web_address(url.buffer());
    if (!again) fault("browser form does not read again", std::string(from) + "\n=> " + std::string(url.buffer()));
    if (again->buffer() != url.buffer())
      fault("browser form is not stable",
            std::string(from) + "\n=> " + std::string(url.buffer()) + "\n=> " + std::string(again->buffer()));
  };

  if (auto url = parse_web_address(text)) stable(*url, text);
  static const auto base = *parse_web_address("https://chat.qovra.ai/a/b/c?q#f");
  if (auto url = resolve_web_address(base, text)) stable(*url, text);
  return 0;
}
