#pragma once
// printf's directives for translated texts, checked by type at run time:
// a translation may put the arguments in another order ("%2$s … %1$s"), and
// a directive that does not fit its argument prints the argument as it is
// rather than reading memory it does not own. Pure, any thread.

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qovra {

using TextArgument = std::variant<std::string_view, std::int64_t, std::uint64_t>;

// `format` with each of %s, %d, %i, %u (with or without a length: hh h l ll
// z j t), their numbered forms (%1$s) and %% filled in. A directive past the
// last argument, or one this does not know, is kept as written.
std::string format_text_arguments(std::string_view format, std::span<const TextArgument> arguments);

namespace text_format_detail {
inline TextArgument argument(std::string_view text) { return text; }
inline TextArgument argument(const std::string& text) { return std::string_view(text); }
inline TextArgument argument(const char* text) { return std::string_view(text != nullptr ? text : ""); }
template <std::signed_integral T>
TextArgument argument(T number) {
  return static_cast<std::int64_t>(number);
}
template <std::unsigned_integral T>
TextArgument argument(T number) {
  return static_cast<std::uint64_t>(number);
}
}  // namespace text_format_detail

template <class... Arguments>
std::string format_text(std::string_view format, const Arguments&... arguments) {
  const TextArgument list[] = {text_format_detail::argument(arguments)..., TextArgument()};
  return format_text_arguments(format, std::span<const TextArgument>(list, sizeof...(Arguments)));
}

}  // namespace qovra
