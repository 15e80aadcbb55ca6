#pragma once
// A start-up failure as the user meets it: which step failed, in terms of
// what they can do about it, and the words that tell them. The platform
// layer shows the words where a program has no console to write to.

#include <string>

#include "base/error.hpp"

namespace qovra {

enum class StartupProblem {
  DataFolder,      // the folder for the web view's profile cannot be made
  ProfileInUse,    // another copy uses the profile with other options
  RuntimeMissing,  // the web view's runtime is not installed
  WebViewRefused,  // the runtime is there but would not start the web view
  WindowSystem,    // the event loop or the window cannot be made
  Other,
};

struct StartupFailure {
  StartupProblem problem;
  Error error;
};

// What a box or dialog says, in the user's language: one sentence on what
// failed, what the user can do, and the failure's own description, which
// stays in English as standard error has it.
struct StartupNotice {
  std::string headline;
  std::string advice;
  std::string details;
};

// Needs the platform layer's texts (host/texts.hpp). Any thread.
StartupNotice startup_notice(StartupProblem problem, const Error& error);

}  // namespace qovra
