/*
 * Parses a version such as 1.2.3-rc.1+build.5 and writes it back. Parsing cuts from the right:
 * build metadata at the first plus, then the pre-release at the first hyphen, and what is left
 * must be exactly three numbers. Identifiers stay text and leading zeros in numbers are refused,
 * so to_string gives back an accepted text unchanged.
 */
#include "src/config/semver.hpp"

#include <charconv>

namespace qovra {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for an empty text, so callers test for emptiness first.
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A lone "0" is allowed; "01" is not.
bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits.front() == '0'; }

// Splits `text` at dots; every part must be a non-empty run of [0-9A-Za-z-].
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  std::vector<std::string> out;
  while (true) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // Catches an empty text, "a..b" and a leading dot, and also a trailing dot, which leaves
    // nothing for the next round.
    if (part.empty()) return fail("empty identifier");
    for (char c : part) {
      if (!is_identifier_char(c)) return fail("invalid character in identifier `" + std::string(part) + "`");
    }
    // In a pre-release "rc.01" fails, while "0a1" passes because it is not all digits. Build
    // metadata does not ask for this check, so "001" is fine there.
    if (numeric_without_leading_zero && all_digits(part) && has_leading_zero(part)) {
      return fail("numeric identifier `" + std::string(part) + "` has a leading zero");
    }
    out.emplace_back(part);
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

Result<std::uint64_t> parse_number(std::string_view digits, const char* what) {
  if (digits.empty() || !all_digits(digits)) return fail(std::string(what) + " is not a number");
  if (has_leading_zero(digits)) return fail(std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The text is known to be all digits, so what can fail here is the range: 18446744073709551616
  // is one too many for 64 bits.
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return fail(std::string(what) + " is too large");
  }
  return value;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  const auto invalid = [text](Error cause) {
    return fail("invalid version `" + std::string(text) + "`", std::move(cause));
  };

  std::string_view rest = text;
  SemVer version;

  // Must come before the hyphen search: in "1.0.0+a-b" the hyphen belongs to the build metadata. A
  // second plus is refused as an invalid identifier character.
  const auto plus = rest.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(rest.substr(plus + 1), false);
    if (!build) return invalid(Error("build metadata", std::move(build).error()));
    version.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  const auto minus = rest.find('-');
  if (minus != std::string_view::npos) {
    auto pre = parse_identifiers(rest.substr(minus + 1), true);
    if (!pre) return invalid(Error("pre-release", std::move(pre).error()));
    version.pre_release = std::move(*pre);
    rest = rest.substr(0, minus);
  }

  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  const char* const names[] = {"major version", "minor version", "patch version"};
  for (int i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) {
      return invalid(Error("expected major.minor.patch"));
    }
    auto number = parse_number(rest.substr(0, dot), names[i]);
    if (!number) return invalid(std::move(number).error());
    *fields[i] = *number;
    if (i < 2) rest.remove_prefix(dot + 1);
  }
  return version;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  const auto append = [&out](char lead, const std::vector<std::string>& identifiers) {
    if (identifiers.empty()) return;
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
      // The lead character goes before the first identifier and dots between the rest: "rc" and
      // "1" become "-rc.1".
      out += i == 0 ? lead : '.';
      out += identifiers[i];
    }
  };
  append('-', pre_release);
  append('+', build);
  return out;
}

}  // namespace qovra
