/*
 * Finds out whether bubblewrap can start by running it once on `true`, and keeps the outcome as an
 * optional SandboxProblem. The constructor calls start(), which looks for both tools and then
 * leaves the spawning to a thread. problem() goes through finish(), which joins that thread, waits
 * for the probe and turns a failure into texts. Once done_ is set, finish() returns at once and
 * problem_ stands until check_again() starts over.
 */
#include "host/gtk/sandbox.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "host/gtk/sandbox_texts.hpp"

namespace qovra::gtk {

namespace {

// The engine starts both from these fixed places, never from PATH.
struct Tool {
  const char* path;
  const char* package;
};
constexpr std::array<Tool, 2> kTools{{
    {"/usr/bin/bwrap", "bubblewrap"},
    {"/usr/bin/xdg-dbus-proxy", "xdg-dbus-proxy"},
}};

// The engine's own switch; it turns the sandbox off for any value but "0".
bool turned_off_by_user() {
  const char* value = std::getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
  return value != nullptr && std::strcmp(value, "0") != 0;
}

void diagnose(std::string_view line) noexcept {
  try {
    std::cerr << "QovraChat: " << line << std::endl;
  } catch (...) {
  }
}

SandboxProblem missing(const Tool& tool) {
  return {sandbox_text::fill_in(sandbox_text::kMissingLine, tool.path, tool.package),
          sandbox_text::fill_in(_(sandbox_text::kMissing), tool.package, tool.path),
          sandbox_text::fill_in(_(sandbox_text::kMissingRemedy), tool.package)};
}

// Keeps the first line only, as the reason must fit on one: "a\nb\n" is trimmed to "a\nb", then
// cut to "a".
SandboxProblem failed(std::string detail) {
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
  if (auto end = detail.find('\n'); end != std::string::npos) detail.resize(end);
  return {sandbox_text::fill_in(sandbox_text::kFailedLine, detail),
          sandbox_text::fill_in(_(sandbox_text::kFailed), detail), std::string(_(sandbox_text::kFailedRemedy))};
}

}  // namespace

SandboxCheck::SandboxCheck() {
  if (turned_off_by_user()) {
    diagnose(sandbox_text::kTurnedOffLine);
    done_ = true;
    return;
  }
  start();
}

SandboxCheck::~SandboxCheck() {
  // The join comes first because the thread writes probe_; testing it earlier would be a data
  // race.
  if (spawner_.joinable()) spawner_.join();
  // A probe still running is not waited for; it ends by itself.
  if (probe_) g_subprocess_force_exit(probe_.get());
}

void SandboxCheck::start() {
  done_ = false;
  problem_.reset();
  // The first missing tool ends the check without a probe, so with both missing the user hears of
  // the second only after installing the first.
  for (const Tool& tool : kTools) {
    if (access(tool.path, X_OK) != 0) {
      problem_ = missing(tool);
      done_ = true;
      diagnose(problem_->reason);
      return;
    }
  }
  // The namespaces the engine asks for: whatever keeps this from starting
  // (user namespaces forbidden, no rights in a container) keeps the web
  // process from starting too. It runs while the window is built.
  static constexpr std::array<const char*, 11> kProbe{
      "/usr/bin/bwrap", "--ro-bind", "/",    "/",    "--proc", "/proc", "--dev", "/dev",
      "--unshare-all",  "true",      nullptr};
  spawner_ = std::jthread([this] {
    GErrorPtr error;
    probe_.reset(g_subprocess_newv(
        kProbe.data(),
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
        error.out()));
    // A null probe_ is how finish() learns that the spawn failed. An exception leaving the
    // thread's function would end the program, hence the catch.
    if (!probe_) {
      try {
        spawn_error_ = error.message();
      } catch (...) {
      }
    }
  });
}

void SandboxCheck::finish() {
  if (done_) return;
  done_ = true;
  if (spawner_.joinable()) spawner_.join();
  if (!probe_) {
    problem_ = failed(spawn_error_);
    diagnose(problem_->reason);
    return;
  }
  gchar* errors = nullptr;
  GErrorPtr error;
  // Reads standard error while waiting for the exit, so a probe that writes a lot cannot block on
  // a full pipe.
  const bool ran = g_subprocess_communicate_utf8(probe_.get(), nullptr, nullptr, nullptr, &errors, error.out());
  std::string detail = errors != nullptr ? errors : "";
  g_free(errors);
  if (!ran) {
    problem_ = failed(error.message());
  } else if (!g_subprocess_get_successful(probe_.get())) {
    // A probe that failed silently is described by how it ended: exit status 1 gives "it ended
    // with code 1". The status may be read only after a normal exit, the signal only otherwise.
    if (detail.empty())
      detail = g_subprocess_get_if_exited(probe_.get())
                   ? "it ended with code " + std::to_string(g_subprocess_get_exit_status(probe_.get()))
                   : "it was ended by signal " + std::to_string(g_subprocess_get_term_sig(probe_.get()));
    problem_ = failed(std::move(detail));
  }
  probe_.reset();
  if (problem_) diagnose(problem_->reason);
}

const std::optional<SandboxProblem>& SandboxCheck::problem() {
  finish();
  return problem_;
}

const std::optional<SandboxProblem>& SandboxCheck::check_again() {
  if (turned_off_by_user()) return problem_;
  // Unlike the constructor's check, this one blocks the caller until the new answer is there.
  start();
  return problem();
}

void confine_web_processes(WebKitWebContext* context) {
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

}  // namespace qovra::gtk
