#pragma once
// Absolute web addresses, read the way a browser reads them.

#include <string_view>

#include <boost/url/url.hpp>

#include "bridge/error.hpp"

namespace qovra {

// Parses an absolute address (scheme required) and puts it in the form a
// browser gives it: scheme in lower case and, for http and https, a host that
// must be present, in lower case, no port when it is the scheme's default one
// and "/" for an empty path. Blanks and control characters are not trimmed:
// text that is not a well-formed address is an error.
Result<boost::urls::url> parse_web_address(std::string_view text);

}  // namespace qovra
