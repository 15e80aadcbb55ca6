/*
 * Assembles the scripts a window's page is given, by filling templates held as resources.
 * build_page_scripts returns three texts in a fixed order: the message posting script, the window
 * metadata, and the initialization script, which nests the pattern, ipc, core and event scripts.
 * Values reach a template as JSON through Placeholder::value, and ready script text through
 * Placeholder::raw. The PageNames given here must be those the host uses for its event scripts, or
 * deliveries will not find the page's dispatcher.
 */
#include "bridge/page_scripts.hpp"

#include <algorithm>

#include "bridge/events/event_scripts.hpp"
#include "bridge/template.hpp"
#include "resources/js_api_bundle.hpp"
#include "resources/js_core.hpp"
#include "resources/js_freeze_prototype.hpp"
#include "resources/js_init.hpp"
#include "resources/js_ipc.hpp"
#include "resources/js_metadata.hpp"
#include "resources/js_page_loaded.hpp"
#include "resources/js_pattern.hpp"
#include "resources/js_post_message.hpp"
#include "resources/js_serialiser.hpp"

namespace qovra {

namespace {

std::string_view pattern_name(BridgePattern pattern) {
  switch (pattern) {
    case BridgePattern::Brownfield:
      return "brownfield";
    case BridgePattern::Isolation:
      return "isolation";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new pattern is left out.
  return "brownfield";
}

// Writes the list of window labels and the page's own label. A window not yet among the known ones
// is added at the end: label "b" with known "a" gives ["a","b"], and a label already present is
// not repeated.
std::string metadata_script(const std::string& label, const std::vector<std::string>& known_labels) {
  Json labels = Json::array();
  for (const auto& known : known_labels) labels.push_back(known);
  if (std::find(known_labels.begin(), known_labels.end(), label) == known_labels.end())
    labels.push_back(label);
  // Both values are already script text from script_json, hence raw; passing them as values would
  // encode them a second time.
  return render_template(
      resource_text(resources::js_metadata),
      {Placeholder::raw("labels", script_json(labels)), Placeholder::raw("label", script_json(Json(label)))});
}

std::string initialization_script(const AppConfig& config, const PageNames& names) {
  // An option that is off still supplies its placeholder, with empty text, so the template gets
  // the same set of names under every configuration.
  std::string freeze = config.security.freeze_prototype
                           ? std::string(resource_text(resources::js_freeze_prototype))
                           : std::string();
  // The bundle runs in a function of its own, before the core script.
  std::string bundle;
  if (config.global_page_api) {
    // The wrapper keeps the bundle's top-level declarations out of the global scope. The line
    // break before the closing brace matters if the bundle ends in a line comment, which would
    // otherwise swallow the brace.
    bundle = "(function () {\n";
    bundle += resource_text(resources::js_api_bundle);
    bundle += "\n})();";
  }
  Json pattern = Json::object();
  pattern["pattern"] = pattern_name(config.pattern);
  // This program has no isolation application, so its origin is empty.
  std::string ipc =
      render_template(resource_text(resources::js_ipc), {Placeholder::value("isolation_origin", Json(""))});
  // Nested templates are rendered first and go in as finished text. The listen function and the
  // dispatcher are built from the same names, as they meet in the page through them.
  return render_template(
      resource_text(resources::js_init),
      {Placeholder::raw("freeze_prototype", std::move(freeze)),
       Placeholder::raw("pattern", render_template(resource_text(resources::js_pattern),
                                                   {Placeholder::value("pattern", pattern)})),
       Placeholder::raw("ipc", std::move(ipc)), Placeholder::raw("bundle", std::move(bundle)),
       Placeholder::raw("listen", listen_function_script(names)),
       Placeholder::raw("core", core_script(config)), Placeholder::raw("event", dispatcher_script(names)),
       Placeholder::raw("page_loaded", std::string(resource_text(resources::js_page_loaded)))});
}

}  // namespace

// The metadata depends on the window and on the labels known at the time of the call, so the
// result belongs to one window and must be built anew for another.
std::array<std::string, 3> build_page_scripts(const AppConfig& config, const PageNames& names,
                                              const std::string& label,
                                              const std::vector<std::string>& known_labels) {
  std::string post_message =
      render_template(resource_text(resources::js_post_message),
                      {Placeholder::raw("serialiser", std::string(resource_text(resources::js_serialiser)))});
  return {std::move(post_message), metadata_script(label, known_labels),
          initialization_script(config, names)};
}

// Depends on the configuration alone, not on a window. The protocol is the bare scheme name,
// "http" or "https", without a colon.
std::string core_script(const AppConfig& config) {
  return render_template(
      resource_text(resources::js_core),
      {Placeholder::value("os_name", Json(kPageOsName)),
       Placeholder::value("protocol", Json(config.security.plain_http_local_scheme ? "http" : "https"))});
}

}  // namespace qovra
