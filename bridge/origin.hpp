#pragma once
// Whose page is talking: the application's own origin, or a remote page that
// needs an entry in the remote access list.

#include <string>
#include <string_view>

#include <boost/url/url_view.hpp>

#include "base/expected.hpp"
#include "bridge/scope_set.hpp"

namespace qovra {

// True when `page_url` has the scheme, host and port of `app_url` (an
// explicit default port counts as none) and `app_url` can serve as a base.
// A page address that does not parse is not local.
bool is_local_page(boost::urls::url_view app_url, std::string_view page_url);

// The first remote access entry that names `window_label` and admits the
// page at `page_url`, or the "Scope not defined ..." refusal. Holds the
// list's lock for the whole walk.
Expected<RemoteAccessEntry, std::string> find_remote_scope(const RemoteAccessList& list,
                                                           std::string_view window_label,
                                                           std::string_view page_url);

}  // namespace qovra
