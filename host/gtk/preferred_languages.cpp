/*
 * Passes the desktop's languages to WebKit: GLib's locale names go through language_tags() and
 * reach the context in the same order.
 */
#include "host/gtk/preferred_languages.hpp"

#include <string>
#include <vector>

#include "host/language_tags.hpp"

namespace qovra::gtk {

void set_preferred_languages(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) names.emplace_back(*name);
  const std::vector<std::string> tags = language_tags(names);
  // These pointers borrow from `tags`, which must stay unchanged until the call below; nullptr
  // ends the array.
  std::vector<const gchar*> languages;
  for (const std::string& tag : tags) languages.push_back(tag.c_str());
  languages.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, languages.data());
}

}  // namespace qovra::gtk
