/*
 * Builds a window's web context and settles its options before handing it over. make_profile() has
 * new_context() create it, with storage in the window's folder if one is given, then applies
 * sandbox, cache model, spelling and languages, and finally registers the custom schemes. Some of
 * these the engine takes only at construction, others only before a web process starts, so all
 * come before the first load.
 */
#include "host/gtk/profile.hpp"

#include <string>
#include <vector>

#include "host/gtk/local_protocol.hpp"
#include "host/gtk/memory_limits.hpp"
#include "host/gtk/sandbox.hpp"
#include "host/language_tags.hpp"

namespace qovra::gtk {

namespace {

// A context whose whole profile (cookies in SQLite, storage, caches) lives
// in `folder`, so the service's login survives restarts.
WebKitWebContext* new_context(const std::optional<std::filesystem::path>& folder) {
  limit_network_process_memory();
  MemoryPressureSettingsPtr memory = web_process_memory_settings();
  // Without a folder no cookie file is set, so cookies last no longer than the context.
  if (!folder)
    return WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory.get(), nullptr));
  // A folder /p keeps data in /p, caches in /p/cache and cookies in /p/cookies.sqlite.
  std::string data = folder->string();
  std::string cache = (*folder / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  std::string cookies = (*folder / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // Both properties are construct-only and cannot be set on a finished context.
  WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                              manager, "memory-pressure-settings",
                                                              memory.get(), nullptr));
  // The context holds its own reference by now; this drops the one from creation.
  g_object_unref(manager);
  return context;
}

// The languages GLib reads from LANGUAGE and the locale, most preferred
// first, so that navigator.languages and the Accept-Language header the
// service receives follow the desktop.
void set_preferred_languages(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) names.emplace_back(*name);
  const std::vector<std::string> tags = language_tags(names);
  std::vector<const gchar*> languages;
  // These pointers reach into the strings of tags, which must stay alive and unchanged until the
  // call below.
  for (const std::string& tag : tags) languages.push_back(tag.c_str());
  languages.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, languages.data());
}

}  // namespace

GObjectPtr<WebKitWebContext> make_profile(const WindowDescription& description, DictionarySearch& dictionaries) {
  GObjectPtr<WebKitWebContext> context(new_context(description.data_folder));
  confine_web_processes(context.get());
  set_cache_model(context.get());
  enable_spell_checking(context.get(), dictionaries);
  set_preferred_languages(context.get());
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  for (const auto& scheme : description.schemes) {
    // Secure keeps HTTPS pages from blocking the scheme as mixed content; CORS-enabled lets pages
    // of other origins send it CORS requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.scheme.c_str());
    register_uri_scheme(context.get(), scheme);
  }
  return context;
}

}  // namespace qovra::gtk
