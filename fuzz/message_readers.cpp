// The two readers of a posted message: whatever the fast reader gives back
// must be exactly what nlohmann's reader gives (the same fields, error text,
// repeated key, and payload down to each number's kind and each string's
// bytes), and the public reader must agree with the reference in every case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/message_readers.hpp"
#include "script_shape.hpp"
#include "support/message_description.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qovra;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto reference = testing::describe_message(message_readers::parse_reference(text));
  if (auto fast = message_readers::parse_fast(text)) {
    auto read = testing::describe_message(*fast);
    if (read != reference) fuzz::fault("fast reader: " + read + "\nreference: " + reference, text);
  }
  if (testing::describe_message(parse_bridge_message(text)) != reference)
    fuzz::fault("public reader differs from the reference", text);
  return 0;
}
