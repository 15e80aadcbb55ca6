/*
 * Turns spell checking on for the locale's languages that have an installed Enchant dictionary.
 * Building a DictionarySearch starts the listing on another thread; enable_spell_checking waits
 * for its result, matches it with the locale names and gives the chosen tags to the WebKit
 * context.
 */
#include "host/gtk/spelling.hpp"

#include <enchant.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/spelling_languages.hpp"

namespace qovra::gtk {

namespace {

// The dictionaries of every provider the engine's checker can use: it asks
// the same library for them.
std::vector<std::string> installed_dictionaries() {
  std::vector<std::string> tags;
  EnchantBroker* broker = enchant_broker_init();
  if (broker == nullptr) return tags;
  enchant_broker_list_dicts(
      broker,
      [](const char* tag, const char*, const char*, const char*, void* out) {
        if (tag != nullptr) static_cast<std::vector<std::string>*>(out)->emplace_back(tag);
      },
      &tags);
  enchant_broker_free(broker);
  return tags;
}

}  // namespace

DictionarySearch::DictionarySearch() : search_(std::async(std::launch::async, installed_dictionaries)) {}

// get() empties the future, so the first call waits and later ones return the stored found_. If
// the listing threw, the future is spent as well and found_ stays empty.
const std::vector<std::string>& DictionarySearch::dictionaries() {
  if (search_.valid()) {
    try {
      found_ = search_.get();
    } catch (...) {
      // Out of memory listing them: no spell checking, as with none installed.
    }
  }
  return found_;
}

void enable_spell_checking(WebKitWebContext* context, DictionarySearch& search) {
  std::vector<std::string> locale;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name)
    locale.emplace_back(*name);
  const std::vector<std::string> chosen = spelling_languages(locale, search.dictionaries());
  if (chosen.empty()) {
    // A C or POSIX locale names no language, so nothing is reported for it; rfind from position 0
    // only tests the start, which catches "C.UTF-8".
    if (!locale.empty() && locale.front() != "C" && locale.front().rfind("C.", 0) != 0 &&
        locale.front() != "POSIX")
      std::cerr << "QovraChat: no spelling dictionary for " << locale.front() << "; spell checking is off"
                << std::endl;
    return;
  }
  // These pointers borrow from `chosen`, which must outlive the call below; the null marks the end
  // of the array.
  std::vector<const gchar*> languages;
  for (const std::string& tag : chosen) languages.push_back(tag.c_str());
  languages.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, languages.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace qovra::gtk
