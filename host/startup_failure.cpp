#include "host/startup_failure.hpp"

#include "host/texts.hpp"

namespace qovra {

namespace {

struct Words {
  const char* headline;
  const char* advice;
};

Words words_for(StartupProblem problem) {
  // TRANSLATORS: the message box of a program that could not start: a
  // sentence on what failed, then what the user can do about it.
  switch (problem) {
    case StartupProblem::DataFolder:
      return {translate("QovraChat cannot create the folder where it keeps your data."),
              translate("Check that the folder named below can be written to and that the disk is not full, "
                        "then start QovraChat again.")};
    case StartupProblem::ProfileInUse:
      return {translate("QovraChat is already running with other settings."),
              translate("Close every QovraChat window, then start QovraChat again.")};
    case StartupProblem::RuntimeMissing:
      return {translate("QovraChat needs the Microsoft Edge WebView2 Runtime, which is not installed on this "
                        "computer."),
              translate("Download the runtime from Microsoft and install it, then start QovraChat again.")};
    case StartupProblem::WebViewRefused:
      return {translate("QovraChat cannot start the Microsoft Edge WebView2 Runtime, which shows its pages."),
              translate("Start QovraChat again. If this keeps happening, restart the computer or install the "
                        "runtime again from Microsoft.")};
    case StartupProblem::WindowSystem:
      return {translate("QovraChat cannot open its window."),
              translate("Start QovraChat again. If this keeps happening, restart the computer.")};
    case StartupProblem::Other:
      break;
  }
  return {translate("QovraChat cannot start."),
          translate("Start QovraChat again. If this keeps happening, install QovraChat again.")};
}

}  // namespace

StartupNotice startup_notice(StartupProblem problem, const Error& error) {
  const Words words = words_for(problem);
  // TRANSLATORS: under the advice, the failure as the program describes
  // it, in English.
  return {words.headline, words.advice, format_text(translate("Details: %s"), error.describe())};
}

}  // namespace qovra
