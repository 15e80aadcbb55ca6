#pragma once
// What a web view loads first for a start address: the address itself, with
// a custom scheme rewritten to the form the web view carries it in, or, for
// an address that cannot be a base (data:), the HTML text after its first
// comma. Used by layers whose web view knows no custom schemes.

#include <string>
#include <string_view>
#include <vector>

#include "host/local_protocol.hpp"

namespace qovra {

struct StartPage {
  enum class Kind { Address, Html, Nothing };
  Kind kind = Kind::Nothing;
  std::string text;  // the address, or the HTML
};

StartPage start_page(std::string_view start_url, const std::vector<SchemeHandler>& schemes,
                     std::string_view transport);

}  // namespace qovra
