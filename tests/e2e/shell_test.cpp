// Links to the outside open in the desktop's default handler; the local
// protocol answers every request with its one diagnostic line.

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

class ShellTest : public E2eTest {
 protected:
  // Makes a recording program the default handler of web addresses in the
  // program's private home, the way a desktop registers one.
  std::filesystem::path register_recording_handler() {
    // Wine's hand-off to the desktop runs the fixture's recording xdg-open.
    if (platform() == Platform::Windows) return root_ / "opened.txt";
    auto record = root_ / "opened.txt";
    auto program = root_ / "record-open.sh";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << record.string() << ".part\"\nmv \""
                           << record.string() << ".part\" \"" << record.string() << "\"\n";
    chmod(program.c_str(), 0755);
    std::filesystem::create_directories(data_home_ / "applications");
    std::ofstream(data_home_ / "applications" / "qovra-e2e-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << program.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    std::ofstream(config_home_ / "mimeapps.list") << "[Default Applications]\n"
                                                     "x-scheme-handler/http=qovra-e2e-recorder.desktop\n"
                                                     "x-scheme-handler/https=qovra-e2e-recorder.desktop\n";
    return record;
  }

  static std::optional<std::string> wait_file(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(path)) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      // Another process writes it; there is nothing to wait on but the file.
      std::this_thread::sleep_for(50ms);
    }
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(ShellTest, ALinkToANewWindowOpensInTheDefaultHandlerAndThePageStays) {
  auto record = register_recording_handler();
  launch("link.html");
  report("ready");
  Rect area = x_->geometry(main_window());
  x_->click_at(area.x + 200, area.y + 100);

  auto opened = wait_file(record, 30s);
  ASSERT_TRUE(opened) << "the default handler was not started; output:\n" << app_->output();
  EXPECT_EQ(*opened, expected().opened_prefix + "https://example.org/docs?topic=links\n");

  x_->resize(main_window(), 1000, 700);
  EXPECT_EQ(report("after-click")["location"], app_origin() + "/") << "the page did not navigate";
}

TEST_F(ShellTest, EveryLocalProtocolRequestFailsWithOneDiagnosticLine) {
  launch("protocol.html");
  Json fetched = report("fetched");
  EXPECT_EQ(fetched[expected().local_origin + "/a%20b/?q=1#f"], "failed") << fetched.dump();
  EXPECT_EQ(fetched[expected().local_origin + "/"], "failed");
  // The page may hear of a failure before the program's line reaches the
  // test.
  for (const char* line : {"Asset `a b` not found", "Asset `index.html` not found"}) app_->wait_output(line, 10s);
  std::string output = app_->output();
  auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (auto at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Asset `a b` not found; fallback to a b.html\n"), 1u) << output;
  EXPECT_EQ(count("Asset `index.html` not found; fallback to index.html.html\n"), 1u) << output;
}

}  // namespace
}  // namespace qovra::e2e
