/*
 * Decides whether a URI fits a filter by turning the pattern into tokens, then walking tokens and
 * URI together from the left.
 */
#include "glob.hpp"

#include <vector>

namespace qovra::wv2 {

namespace {

struct Token {
  enum Kind { literal, any_one, any_run } kind;
  wchar_t ch;
};

std::vector<Token> tokens(std::wstring_view pattern) {
  std::vector<Token> out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    // A backslash at the very end has nothing to escape and stands for itself.
    if (c == L'\\' && i + 1 < pattern.size())
      out.push_back({Token::literal, pattern[++i]});
    else if (c == L'*')
      out.push_back({Token::any_run, 0});
    else if (c == L'?')
      out.push_back({Token::any_one, 0});
    else
      out.push_back({Token::literal, c});
  }
  return out;
}

}  // namespace

bool filter_matches(std::wstring_view pattern, std::wstring_view uri) noexcept {
  try {
    if (const auto hash = uri.find(L'#'); hash != std::wstring_view::npos) uri = uri.substr(0, hash);
    const auto t = tokens(pattern);
    // Iterative match with one backtrack point per star: linear for the
    // patterns a program uses, never exponential.
    size_t p = 0, u = 0, star = std::wstring_view::npos, resume = 0;
    while (u < uri.size()) {
      if (p < t.size() && t[p].kind == Token::any_run) {
        star = p++;
        resume = u;
      } else if (p < t.size() && (t[p].kind == Token::any_one || t[p].ch == uri[u])) {
        ++p;
        ++u;
      } else if (star != std::wstring_view::npos) {
        // The latest star takes one more character and matching resumes behind it. For a*c on
        // "abcc" the star grows from nothing to "b" and then "bc", so the last c fits.
        p = star + 1;
        u = ++resume;
      } else {
        return false;
      }
    }
    while (p < t.size() && t[p].kind == Token::any_run) ++p;
    // Tokens left over after trailing stars mean the URI was too short.
    return p == t.size();
  } catch (...) {
    return false;
  }
}

}  // namespace qovra::wv2
