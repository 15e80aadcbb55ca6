#include "host/win32/startup_failure.hpp"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "host/texts.hpp"
#include "host/win32/com/utf16.hpp"
#include "host/win32/missing_runtime.hpp"

namespace qovra::win32 {

namespace {

void tell_where_to_download() {
  const std::wstring text = utf8_to_utf16(
      // TRANSLATORS: when the browser cannot be started for the runtime's
      // download page; %s is the page's address.
      format_text(
          translate(
              "The download page cannot be opened from here. Open this address in your web browser: %s"),
          utf16_to_utf8(runtime_download_page())));
  MessageBoxW(nullptr, text.c_str(), kStartupFailureTitle, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace

void show_startup_failure(StartupProblem problem, const Error& error) noexcept {
  try {
    const StartupNotice notice = startup_notice(problem, error);
    const std::wstring headline = utf8_to_utf16(notice.headline);
    const std::wstring advice = utf8_to_utf16(notice.advice);
    const std::wstring details = utf8_to_utf16(notice.details);
    // TRANSLATORS: the button of the missing-runtime message box that opens
    // Microsoft's download page.
    const std::wstring download = utf8_to_utf16(translate("Download the runtime"));
    const std::wstring close = utf8_to_utf16(translate("Close"));
    const bool offers_download = problem == StartupProblem::RuntimeMissing;

    std::vector<TASKDIALOG_BUTTON> buttons;
    if (offers_download) buttons.push_back({kDownloadButton, download.c_str()});
    buttons.push_back({IDCLOSE, close.c_str()});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hInstance = GetModuleHandleW(nullptr);
    // Escape and the title bar's close button close it too.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = kStartupFailureTitle;
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszMainInstruction = headline.c_str();
    config.pszContent = advice.c_str();
    config.pszFooter = details.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = buttons.front().nButtonID;
    int pressed = 0;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
      // The plain box says the same, with the page's address for a button.
      std::wstring text = headline + L"\n\n" + advice + L"\n\n" + details;
      if (offers_download) text += L"\n\n" + runtime_download_page();
      MessageBoxW(nullptr, text.c_str(), kStartupFailureTitle, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
      return;
    }
    if (pressed == kDownloadButton && !open_runtime_download_page()) tell_where_to_download();
  } catch (...) {
    // Out of memory: standard error still gets the fatal text.
  }
}

}  // namespace qovra::win32
