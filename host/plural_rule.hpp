#pragma once
// A catalogue's plural rule: the C expression of its "Plural-Forms" header
// ("nplurals=2; plural=(n != 1);"), compiled once and evaluated for each
// count. Pure, any thread once made.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qovra {

class PluralRule {
 public:
  // English's rule: the first form for one, the second for every other
  // count.
  PluralRule();

  // The rule of a Plural-Forms value; none when it is no rule in the
  // language gettext reads (n, unsigned numbers, ! * / % + - < > <= >= ==
  // != && || ?: and parentheses), or names no forms.
  static std::optional<PluralRule> parse(std::string_view header_value);

  // The form for `n`: always below forms(); a rule that picks a form it
  // does not have gets the first.
  std::size_t form_for(unsigned long n) const noexcept;
  std::size_t forms() const noexcept { return forms_; }

 private:
  struct Node {
    enum class Kind : std::uint8_t { Number, N, Not, Binary, Choice } kind;
    char op = 0;  // Binary: the operator's first character, '=' for ==, 'l' for <=, 'g' for >=
    std::uint64_t value = 0;
    std::uint32_t a = 0, b = 0, c = 0;  // operands, indices into nodes_
  };
  friend class PluralParser;
  std::uint64_t evaluate(std::uint32_t node, std::uint64_t n) const noexcept;

  std::vector<Node> nodes_;
  std::uint32_t root_ = 0;
  std::size_t forms_ = 2;
};

}  // namespace qovra
