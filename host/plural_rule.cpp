/*
 * Turns a catalogue's plural rule into an expression tree and evaluates it for a number.
 * PluralRule::parse() cuts the form count and the expression out of the header value, and
 * PluralParser appends the expression's nodes to the rule, operands before the operator that uses
 * them. Nodes refer to each other by index, so the vector may grow while parsing. Any syntax error
 * or exceeded limit travels up as an empty index and makes parse() answer none. form_for() then
 * evaluates from the root and keeps the result within the declared forms.
 */
#include "host/plural_rule.hpp"

#include <charconv>

namespace qovra {

namespace {

// Far above any language's rule; it bounds the evaluation's recursion.
constexpr std::size_t kMaxNodes = 256;
// Bounds the parser's own recursion, which deepens with each parenthesis, each branch of ?: and
// each "!". The outermost choice() counts as one, so 31 nested parentheses still parse. A chain
// such as n+n+n adds nodes but no depth.
constexpr int kMaxDepth = 32;
// More forms than any language has, and than a catalogue should ask for.
constexpr std::size_t kMaxForms = 16;

}  // namespace

// Recursive descent over C's precedence levels, as gettext reads the rule.
class PluralParser {
 public:
  PluralParser(std::string_view text, PluralRule& rule) : text_(text), rule_(rule) {}

  bool parse_all() {
    auto root = choice();
    skip_space();
    // Text left after a complete expression, as in "n 1", refuses the rule.
    if (!root || at_ != text_.size()) return false;
    rule_.root_ = *root;
    return true;
  }

 private:
  using Index = std::optional<std::uint32_t>;
  using Kind = PluralRule::Node::Kind;

  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) ++at_;
  }
  // Consumes the token only when it comes next; on a mismatch just the blanks before it are
  // skipped, so the caller can try another token.
  bool take(std::string_view token) {
    skip_space();
    if (text_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }
  Index add(PluralRule::Node node) {
    if (rule_.nodes_.size() >= kMaxNodes) return std::nullopt;
    rule_.nodes_.push_back(node);
    return static_cast<std::uint32_t>(rule_.nodes_.size() - 1);
  }
  Index binary(char op, Index a, Index b) {
    if (!a || !b) return std::nullopt;
    return add({Kind::Binary, op, 0, *a, *b, 0});
  }

  // Both branches recurse into choice(), which makes ?: group to the right: in "n==1 ? 0 : n==2 ?
  // 1 : 2" the second choice is the "no" branch of the first. The early returns leave depth_
  // raised, which does not matter because a failure ends the whole parse.
  Index choice() {
    if (++depth_ > kMaxDepth) return std::nullopt;
    Index condition = either();
    if (condition && take("?")) {
      Index yes = choice();
      if (!yes || !take(":")) return std::nullopt;
      Index no = choice();
      if (!no) return std::nullopt;
      condition = add({Kind::Choice, 0, 0, *condition, *yes, *no});
    }
    --depth_;
    return condition;
  }
  Index either() {
    Index left = both();
    while (left && take("||")) left = binary('|', left, both());
    return left;
  }
  Index both() {
    Index left = equality();
    while (left && take("&&")) left = binary('&', left, equality());
    return left;
  }
  Index equality() {
    Index left = relation();
    for (;;) {
      if (left && take("==")) {
        left = binary('=', left, relation());
      } else if (left && take("!=")) {
        left = binary('!', left, relation());
      } else {
        return left;
      }
    }
  }
  Index relation() {
    Index left = sum();
    for (;;) {
      // The two-character operators must be tried first: taking "<" from "n<=1" would leave "=1",
      // which is no operand. Nodes store a single character, so 'l' and 'g' stand for <= and >=.
      if (left && take("<=")) {
        left = binary('l', left, sum());
      } else if (left && take(">=")) {
        left = binary('g', left, sum());
      } else if (left && take("<")) {
        left = binary('<', left, sum());
      } else if (left && take(">")) {
        left = binary('>', left, sum());
      } else {
        return left;
      }
    }
  }
  Index sum() {
    Index left = product();
    for (;;) {
      if (left && take("+")) {
        left = binary('+', left, product());
      } else if (left && take("-")) {
        left = binary('-', left, product());
      } else {
        return left;
      }
    }
  }
  Index product() {
    Index left = unary();
    for (;;) {
      if (left && take("*")) {
        left = binary('*', left, unary());
      } else if (left && take("/")) {
        left = binary('/', left, unary());
      } else if (left && take("%")) {
        left = binary('%', left, unary());
      } else {
        return left;
      }
    }
  }
  Index unary() {
    // "!=" is an operator of its own, never a negation.
    skip_space();
    // Negation binds tighter than any binary operator: "!n%2" is read as (!n)%2.
    if (text_.substr(at_, 2) != "!=" && take("!")) {
      if (++depth_ > kMaxDepth) return std::nullopt;
      Index operand = unary();
      --depth_;
      if (!operand) return std::nullopt;
      return add({Kind::Not, 0, 0, *operand, 0, 0});
    }
    return primary();
  }
  Index primary() {
    if (take("n")) return add({Kind::N, 0, 0, 0, 0, 0});
    if (take("(")) {
      Index inner = choice();
      if (!inner || !take(")")) return std::nullopt;
      return inner;
    }
    skip_space();
    std::uint64_t value = 0;
    const char* begin = text_.data() + at_;
    auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
    // Takes unsigned decimal numbers only; a sign or a value beyond 64 bits fails the parse.
    if (error != std::errc() || end == begin) return std::nullopt;
    at_ += static_cast<std::size_t>(end - begin);
    return add({Kind::Number, 0, value, 0, 0, 0});
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
  PluralRule& rule_;
};

// Node 2 compares node 0 (n) with node 1 (the number 1), so the root gives 0 for one item and 1
// for none or five.
PluralRule::PluralRule() {
  // n != 1
  nodes_ = {{Node::Kind::N}, {Node::Kind::Number, 0, 1}, {Node::Kind::Binary, '!', 0, 0, 1, 0}};
  root_ = 2;
}

std::optional<PluralRule> PluralRule::parse(std::string_view header_value) {
  // "nplurals=<count>; plural=<expression>;" in either order, each part
  // ending at a semicolon.
  const auto part = [&](std::string_view name) -> std::optional<std::string_view> {
    // In "nplurals=2; plural=n != 1;" the search for "plural" first hits offset 1, is turned away
    // by the "n" before it, and goes on to offset 12.
    for (std::size_t at = header_value.find(name); at != std::string_view::npos;
         at = header_value.find(name, at + 1)) {
      // "plural=" is also the end of "nplurals=": a name stands alone.
      if (at > 0 && header_value[at - 1] != ' ' && header_value[at - 1] != ';' &&
          header_value[at - 1] != '\t')
        continue;
      std::string_view rest = header_value.substr(at + name.size());
      std::size_t rest_start = rest.find_first_not_of(" \t");
      if (rest_start == std::string_view::npos || rest[rest_start] != '=') continue;
      rest = rest.substr(rest_start + 1);
      // Without a closing semicolon the part runs to the end of the value.
      return rest.substr(0, rest.find(';'));
    }
    return std::nullopt;
  };
  auto count_text = part("nplurals");
  auto expression = part("plural");
  if (!count_text || !expression) return std::nullopt;
  std::string_view count = *count_text;
  while (!count.empty() && (count.front() == ' ' || count.front() == '\t')) count.remove_prefix(1);
  while (!count.empty() && (count.back() == ' ' || count.back() == '\t')) count.remove_suffix(1);
  std::size_t forms = 0;
  auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), forms);
  // The whole trimmed text must be the number, so "2x" is refused. At least one form is required
  // because form 0 is the fallback everywhere.
  if (error != std::errc() || end != count.data() + count.size() || forms == 0 || forms > kMaxForms)
    return std::nullopt;

  PluralRule rule;
  // Drops the default rule's nodes, which would otherwise count towards kMaxNodes.
  rule.nodes_.clear();
  rule.forms_ = forms;
  PluralParser parser(*expression, rule);
  if (!parser.parse_all()) return std::nullopt;
  return rule;
}

// `index` must name an existing node. The recursion ends because operands have lower indexes than
// the node that uses them.
std::uint64_t PluralRule::evaluate(std::uint32_t index, std::uint64_t n) const noexcept {
  const Node& node = nodes_[index];
  switch (node.kind) {
    case Node::Kind::Number:
      return node.value;
    case Node::Kind::N:
      return n;
    case Node::Kind::Not:
      return evaluate(node.a, n) == 0 ? 1 : 0;
    case Node::Kind::Choice:
      return evaluate(node.a, n) != 0 ? evaluate(node.b, n) : evaluate(node.c, n);
    case Node::Kind::Binary:
      break;
  }
  const std::uint64_t a = evaluate(node.a, n);
  // Both sides of && and || are pure: no short circuit is needed.
  const std::uint64_t b = evaluate(node.b, n);
  switch (node.op) {
    case '*':
      return a * b;
    // Where C would trap, the rule picks the first form.
    case '/':
      return b == 0 ? 0 : a / b;
    case '%':
      return b == 0 ? 0 : a % b;
    case '+':
      return a + b;
    case '-':
      // Unsigned arithmetic wraps: for n = 1, "n-2" gives the largest 64-bit value, which
      // form_for() turns into form 0 when it is the final result.
      return a - b;
    case '<':
      return a < b;
    case '>':
      return a > b;
    case 'l':
      return a <= b;
    case 'g':
      return a >= b;
    case '=':
      return a == b;
    // In a binary node '!' means "not equal"; negation has a node kind of its own.
    case '!':
      return a != b;
    case '&':
      return a != 0 && b != 0;
    case '|':
      return a != 0 || b != 0;
    default:
      return 0;
  }
}

std::size_t PluralRule::form_for(unsigned long n) const noexcept {
  const std::uint64_t form = evaluate(root_, n);
  // With two forms and the rule "n", 1 selects form 1, while 2 is out of range and selects form 0.
  return form < forms_ ? static_cast<std::size_t>(form) : 0;
}

}  // namespace qovra
