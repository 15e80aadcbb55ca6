#pragma once
// The engine's sandbox for web processes (bubblewrap, seccomp, a D-Bus
// proxy): turned on for every context, and checked before the first web
// process starts, because the engine ends the whole program when it cannot
// start one. Main thread only.

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <thread>

#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

// Why pages cannot be shown confined, in words for the user.
struct SandboxProblem {
  std::string reason;  // one line, for standard error
  std::string what;    // what is wrong, for the window
  std::string remedy;  // how to fix it
};

class SandboxCheck {
 public:
  // Starts the check and returns at once; the answer is waited for only
  // when the first page is about to load.
  SandboxCheck();
  ~SandboxCheck();
  SandboxCheck(const SandboxCheck&) = delete;
  SandboxCheck& operator=(const SandboxCheck&) = delete;

  // The problem, if there is one; waits for the check still running. None
  // when the sandbox starts, or when the user turned it off.
  const std::optional<SandboxProblem>& problem();
  // Checks again, for a user who fixed the problem meanwhile.
  const std::optional<SandboxProblem>& check_again();

 private:
  void start();
  void finish();

  // Starting the probe waits for it to exec, so a thread of its own does
  // that; probe_ and spawn_error_ are its until it is joined.
  std::jthread spawner_;
  std::string spawn_error_;
  GObjectPtr<GSubprocess> probe_;
  bool done_ = false;
  std::optional<SandboxProblem> problem_;
};

// Confines every web process of `context` (main views and pop-ups alike).
// Call before the context starts any.
void confine_web_processes(WebKitWebContext* context);

}  // namespace qovra::gtk
