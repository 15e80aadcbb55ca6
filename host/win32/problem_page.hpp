#pragma once
// The problem page's texts on Windows, from the program's catalogues in
// the user's language.

#include <string>

#include "host/problem_page.hpp"
#include "host/win32/sdk/webview2.hpp"

namespace qovra::win32 {

struct ProblemTexts {
  ProblemPageTexts page;
  // The sentence for a top document that failed to load with `status`.
  std::string (*unreachable)(COREWEBVIEW2_WEB_ERROR_STATUS status);
  // The sentence for a page whose process kept ending, the last time for
  // `reason`.
  std::string (*crash_loop)(COREWEBVIEW2_PROCESS_FAILED_REASON reason);
};

const ProblemTexts& problem_texts();

}  // namespace qovra::win32
