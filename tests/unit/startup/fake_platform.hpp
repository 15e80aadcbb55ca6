/*
 * Stands in for the window system: the arguments start-up passes land in public fields, and two
 * optional strings make creating the loop or a window fail. run() plays the scenario on the
 * calling thread, where a test can fire the recorded callbacks. quit() leaves its code for run()
 * to return. A test sets the folder, failures and scenario before start-up begins.
 */
#pragma once
// A platform without a window system: records the windows start-up asks
// for, and runs a test's scenario as "the loop".

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "host/platform.hpp"
#include "support/fake_host.hpp"

namespace qovra::testing {

class FakePlatform : public Platform {
 public:
  struct CreatedWindow {
    WindowDescription description;
    WindowCallbacks callbacks;
    FakeWindowHost* host;  // owned by the application
  };

  std::optional<std::filesystem::path> user_data_dir() const override { return data_dir; }

  Result<void> create_event_loop(const std::string& name, const std::string& shown_name) override {
    // Counted before the failure check, so zero means start-up never asked for a loop.
    ++loops_created;
    program_name = name;
    display_name = shown_name;
    if (loop_failure) return fail(*loop_failure);
    return {};
  }

  UiDispatcher& ui() override { return ui_; }
  ShellOpener& opener() override { return opener_; }

  Result<std::unique_ptr<WindowHost>> create_window(const WindowDescription& description, WindowCallbacks callbacks) override {
    if (window_failure) return fail(*window_failure);
    auto host = std::make_unique<FakeWindowHost>(description.start_url);
    // The raw pointer is taken before ownership moves out below; it dangles once the application
    // destroys the window.
    windows.push_back({description, std::move(callbacks), host.get()});
    return std::unique_ptr<WindowHost>(std::move(host));
  }

  void tell_startup_failure(StartupProblem problem, const Error& error) noexcept override {
    // The stream is sampled at the moment of the call; with no stream set, after_standard_error is
    // false whatever was written.
    told.push_back(
        {problem, error.describe(), written_before_telling && !written_before_telling->str().empty()});
  }

  int run() override {
    if (scenario) scenario(*this);
    // -1 marks a scenario that ended without quit().
    return exit_code.value_or(-1);
  }

  void quit(int code) override {
    exit_code = code;
    ui_.close();
  }

  ManualUi& manual_ui() { return ui_; }

  std::optional<std::filesystem::path> data_dir;
  std::optional<std::string> loop_failure;
  std::optional<std::string> window_failure;
  std::function<void(FakePlatform&)> scenario;  // runs inside run()
  std::vector<CreatedWindow> windows;
  int loops_created = 0;
  std::string program_name;
  std::string display_name;
  std::optional<int> exit_code;
  struct Told {
    StartupProblem problem;
    std::string description;
    bool after_standard_error;  // something was written to it first
  };
  std::vector<Told> told;
  const std::ostringstream* written_before_telling = nullptr;

 private:
  ManualUi ui_;
  RecordingOpener opener_;
};

}  // namespace qovra::testing
