#pragma once
// The one form in which a disabled capability is refused.

#include <string>
#include <string_view>

namespace qovra {

inline constexpr std::string_view kAllowlistDocs = "https://chat.qovra.ai/docs/desktop/allowlist";

// "'" + capability + "' not in the allowlist (" + reference + ")"
inline std::string allowlist_refusal(std::string_view capability) {
  std::string out = "'";
  out += capability;
  out += "' not in the allowlist (";
  out += kAllowlistDocs;
  out += ')';
  return out;
}

}  // namespace qovra
