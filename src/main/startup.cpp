/*
 * Takes the program from configuration to exit code: the configured windows are checked and
 * resolved first, then the event loop is created, and only then does the application create the
 * windows and run. The first step that fails ends the sequence and hands its failure up as a
 * value. run_application turns exceptions into the same kind of failure, so both ways end in one
 * report and exit code 101.
 */
#include "src/main/startup.hpp"

#include "bridge/events/name_rule.hpp"
#include "host/local_protocol.hpp"
#include "src/main/application.hpp"
#include "src/main/main_thread.hpp"
#include "src/main/startup_texts.hpp"

namespace qovra {

namespace {

Result<std::vector<PendingWindow>> prepare_windows(const AppConfig& config) {
  std::vector<PendingWindow> pending;
  for (const auto& settings : config.windows) {
    if (!is_valid_name(settings.label)) return fail(std::string(kWindowLabelRuleText));
    auto address = resolve_start_address(config, settings.start_address);
    if (!address) return Unexpected(std::move(address).error());
    if (address->scheme() == "data") return fail(std::string(startup_text::kDataUrl));
    // The address text is copied, since `address` ends with this pass of the loop.
    pending.push_back({settings, std::string(address->buffer()),
                       window_origin(*address, transport_scheme(config.security))});
  }
  return pending;
}

// Steps that fail end start-up; each returns the exit code of the run.
Expected<int, StartupFailure> start_and_run(Platform& platform, std::span<char* const> arguments) {
  const auto failed = [](StartupProblem problem, Error error) {
    return Unexpected(StartupFailure{problem, std::move(error)});
  };
  auto config = build_app_config();
  if (!config) return failed(StartupProblem::Other, std::move(config).error());
  auto names = PageNames::generate();
  auto pending = prepare_windows(**config);
  if (!pending) return failed(StartupProblem::Other, std::move(pending).error());

  // Checked before the loop is created, so the wrong thread gets this text and not a window system
  // failure.
  if (!on_main_thread())
    return failed(StartupProblem::Other, Error(std::string(startup_text::kNotMainThread)));
  if (auto loop = platform.create_event_loop((*config)->bundle.identifier, (*config)->product.name); !loop)
    return failed(StartupProblem::WindowSystem, std::move(loop).error());

  LaunchEnvironment launch;
  for (const char* argument : arguments) launch.arguments.emplace_back(argument);
  // From here on `config` holds a null pointer. The loops below still work because each pending
  // window carries its own copy of its settings.
  Application app(platform, std::move(*config), std::move(names), std::move(launch));
  // This platform needs no web view runtime folder, and the program
  // registers no plug-ins and no start-up hook.

  std::vector<std::string> labels;
  // Labels are gathered in a pass of their own so that the first window's scripts already know the
  // later ones: with windows a and b, both get the list a, b.
  for (const auto& window : *pending) labels.push_back(window.settings.label);
  for (const auto& window : *pending)
    if (auto created = app.create_window(window, labels); !created) return Unexpected(std::move(created).error());
  return app.run();
}

// The user hears of it first, then standard error gets the fatal text.
int report(Platform& platform, StartupFailure failure, std::ostream& err) {
  platform.tell_startup_failure(failure.problem, failure.error);
  err << startup_text::kFatal << ": " << failure.error.describe() << std::endl;
  return kExitFailed;
}

}  // namespace

int run_application(Platform& platform, std::span<char* const> arguments, std::ostream& err) {
  try {
    auto code = start_and_run(platform, arguments);
    // A run that ended normally passes on the loop's own exit code, and nothing is reported.
    if (code) return *code;
    return report(platform, std::move(code).error(), err);
  } catch (const std::exception& e) {
    return report(platform, {StartupProblem::Other, Error(e.what())}, err);
  } catch (...) {
    return report(platform, {StartupProblem::Other, Error(std::string(startup_text::kUnknownFailure))}, err);
  }
}

}  // namespace qovra
