#pragma once
// The page a window shows instead of the engine's error text when its page
// cannot be shown: the product's name and icon, one sentence on what went
// wrong, and a "Try again" button, with a countdown while the program waits
// to try again by itself. The same page on both platforms; each layer gives
// it the user's texts and shows it.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qovra {

// The page's own words in the user's language.
struct ProblemPageTexts {
  std::string language_tag;  // for the page's lang attribute: "de", "pt-BR"
  std::string try_again;     // the button
  std::string trying_now;    // the line under the sentence while trying
  // The line with `seconds` (at least 1) left before the next try.
  std::function<std::string(unsigned long seconds)> trying_in;
};

struct ProblemPage {
  // One plain sentence; written into the page as text, never as markup.
  std::string sentence;
  // When the program tries again by itself, if it does.
  std::optional<std::chrono::seconds> next_try;
  // Where the button goes. Empty: it reloads the page, which the layer
  // turns into a load of the address that failed.
  std::string retry_address;
};

std::string problem_page_html(const ProblemPage& page, const ProblemPageTexts& texts);

// Ends `text` with `stop` unless it ends a sentence already, in its own
// script or ours; trailing blanks go.
std::string as_sentence_end(std::string text, std::string_view stop);

}  // namespace qovra
