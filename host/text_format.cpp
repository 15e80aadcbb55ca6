/*
 * Scans the format left to right, copies the literal text before each percent sign, then puts an
 * argument in the directive's place. The argument's stored type decides how it is printed; the
 * conversion letter only has to be a known one.
 */
#include "host/text_format.hpp"

#include <charconv>

namespace qovra {

namespace {

void append(std::string& out, const TextArgument& argument) {
  if (const auto* text = std::get_if<std::string_view>(&argument)) {
    out += *text;
    return;
  }
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion fits.
  char digits[24];
  auto [end, error] = std::holds_alternative<std::int64_t>(argument)
                          ? std::to_chars(digits, digits + sizeof digits, std::get<std::int64_t>(argument))
                          : std::to_chars(digits, digits + sizeof digits, std::get<std::uint64_t>(argument));
  if (error == std::errc()) out.append(digits, end);
}

bool is_length(char c) { return c == 'h' || c == 'l' || c == 'z' || c == 'j' || c == 't'; }

}  // namespace

std::string format_text_arguments(std::string_view format, std::span<const TextArgument> arguments) {
  std::string out;
  out.reserve(format.size() + 16 * arguments.size());
  std::size_t next = 0;
  for (std::size_t at = 0; at < format.size();) {
    const std::size_t percent = format.find('%', at);
    out.append(format.substr(at, percent == std::string_view::npos ? std::string_view::npos : percent - at));
    if (percent == std::string_view::npos) break;
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      out += '%';
      at = percent + 2;
      continue;
    }
    // %[<number>$][length]<conversion>
    std::size_t cursor = percent + 1;
    std::size_t index = next;
    bool numbered = false;
    std::size_t number = 0;
    auto [end, error] = std::from_chars(format.data() + cursor, format.data() + format.size(), number);
    // Digits are an argument number only when a '$' follows: "%2$s" gives index 1 and leaves the
    // cursor on 's'. In "%5d" the cursor stays on '5', an unknown conversion, so the text is kept.
    // Zero is refused because number - 1 would wrap.
    if (error == std::errc() && end < format.data() + format.size() && *end == '$' && number > 0) {
      index = number - 1;
      numbered = true;
      cursor = static_cast<std::size_t>(end - format.data()) + 1;
    }
    while (cursor < format.size() && is_length(format[cursor])) ++cursor;
    const char conversion = cursor < format.size() ? format[cursor] : '\0';
    const bool known = conversion == 's' || conversion == 'd' || conversion == 'i' || conversion == 'u';
    if (!known || index >= arguments.size()) {
      // Kept as written, so the fault shows where it is.
      out += '%';
      at = percent + 1;
      continue;
    }
    append(out, arguments[index]);
    // Numbered directives do not move the running position: in "%2$s %s" the second one takes the
    // first argument.
    if (!numbered) ++next;
    at = cursor + 1;
  }
  return out;
}

}  // namespace qovra
