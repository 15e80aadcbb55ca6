#pragma once
// Absolute web addresses, read and resolved the way a browser does it.

#include <string_view>

#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>

#include "base/error.hpp"

namespace qovra {

// Parses an absolute address (scheme required) and puts it in the form a
// browser gives it: scheme in lower case and, for http and https, a host that
// must be present, in lower case, no port when it is the scheme's default one
// and "/" for an empty path. Blanks and control characters are not trimmed:
// text that is not a well-formed address is an error.
Result<boost::urls::url> parse_web_address(std::string_view text);

// Resolves a URL reference against an absolute `base`, then puts the result
// in the same form. Like a browser, ".." never climbs above the root.
Result<boost::urls::url> resolve_web_address(boost::urls::url_view base, std::string_view reference);

}  // namespace qovra
