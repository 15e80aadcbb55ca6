#pragma once
// Spell checking of editable fields in the languages of the user's locale,
// with the engine's guesses in the context menu. UI thread only.

#include <webkit2/webkit2.h>

#include <future>
#include <string>
#include <vector>

namespace qovra::gtk {

// The installed dictionaries, looked for on a thread of its own: loading
// the spelling library's providers takes milliseconds that start-up need
// not wait for while the toolkit starts.
class DictionarySearch {
 public:
  DictionarySearch();
  // Waits for the search still running. UI thread only.
  const std::vector<std::string>& dictionaries();

 private:
  std::future<std::vector<std::string>> search_;
  std::vector<std::string> found_;
};

// Turns spell checking on for `context` with one installed dictionary per
// language of the user's locale; leaves it off when none fits, with one
// line on standard error naming the languages.
void enable_spell_checking(WebKitWebContext* context, DictionarySearch& search);

}  // namespace qovra::gtk
