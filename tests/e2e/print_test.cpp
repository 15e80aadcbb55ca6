// Printing through the desktop's print dialog, as a user prints: what is
// on paper is what the window shows.

#include <fstream>
#include <sstream>
#include <thread>

#include "support/e2e_test.hpp"
#include "support/screen.hpp"
#include "support/screenshot.hpp"

namespace qovra::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kGreen = 0x22aa44;
constexpr std::uint32_t kRed = 0xcc2222;
constexpr std::uint32_t kBlack = 0x000000;

// A binary PPM (what pdftoppm writes) as a capture.
Capture read_ppm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  in.get();
  Capture image;
  if (magic != "P6" || depth != 255) return image;
  image.width = width;
  image.height = height;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
    image.pixels.push_back((std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2]);
  return image;
}

class PrintTest : public E2eTest {
 protected:
  // "Print to File" writes into the user's documents folder.
  void SetUp() override {
    E2eTest::SetUp();
    fs::create_directories(root_ / "home" / "Documents");
    fs::create_directories(config_home_);
    std::ofstream(config_home_ / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
  }

  // The document the desktop's "Print to File" printer wrote under the
  // program's home, once it is whole.
  std::optional<fs::path> wait_printed() {
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
      std::error_code ignored;
      for (const auto& entry : fs::recursive_directory_iterator(root_ / "home", ignored)) {
        if (entry.path().extension() != ".pdf") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("%%EOF") != std::string::npos) return entry.path();
      }
      // Another process writes it; there is nothing to wait on but the file.
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // Prints the page through the dialog as a user does, to a file, and
  // answers its first page as pixels; `picture` names a screenshot of it.
  Capture print_first_page(const char* picture) {
    x_->focus(main_window());
    x_->key("ctrl+p");
    auto dialog = x_->wait_window(app_->pid(), "Print", 30s);
    if (!dialog) {
      ADD_FAILURE() << "no print dialog; output:\n" << app_->output();
      return {};
    }
    x_->focus(*dialog);
    // Choose the one printer there is, to a file, as a user does: a click on
    // it in the list. Once the dialog has drawn the choice, print.
    const Capture before = settled(*dialog);
    const Rect area = x_->geometry(*dialog);
    x_->click_at(area.x + 80, area.y + 88);
    settled(*dialog, before);
    if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
      save_screenshot(fs::path(shots) / "print-dialog.png");
    x_->key("Return");
    auto pdf = wait_printed();
    if (!pdf) {
      ADD_FAILURE() << "nothing was printed; output:\n" << app_->output();
      return {};
    }
    // At 96 dots per inch a CSS pixel is about a dot: the engine scales the
    // page a little to its printable width.
    const fs::path pages = root_ / "printed";
    AppProcess render("/usr/bin/pdftoppm", environment(),
                      {"-r", "96", "-f", "1", "-l", "1", "-singlefile", pdf->string(), pages.string()});
    EXPECT_EQ(render.wait_exit(60s), 0) << render.output();
    if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS")) {
      AppProcess png("/usr/bin/pdftoppm", environment(),
                     {"-png", "-r", "96", "-f", "1", "-l", "1", "-singlefile", pdf->string(),
                      (fs::path(shots) / picture).string()});
      png.wait_exit(60s);
    }
    return read_ppm(pages.string() + ".ppm");
  }
};

TEST_F(PrintTest, ADrawnCanvasPrintsAsItShowsOnWhite) {
  launch("print_canvas.html");
  report("ready");
  // The page's last frame reaches the screen a little after the page drew it.
  Capture shown = capture(main_window());
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       shown.count(kGreen) < 200 * 120 && std::chrono::steady_clock::now() < deadline;)
    shown = capture(main_window());
  if (const char* shots = std::getenv("QOVRA_E2E_SCREENSHOTS"))
    save_screenshot(fs::path(shots) / "print-screen.png");
  const int green = shown.count(kGreen), red = shown.count(kRed);
  ASSERT_GT(green, 200 * 120 * 9 / 10) << "the canvas is not on screen";
  ASSERT_GT(red, 100 * 80 * 9 / 10);

  const Capture printed = print_first_page("printed-canvas");
  ASSERT_GT(printed.width, 0);
  EXPECT_NEAR(printed.count(kGreen, 12), green, green / 4) << "the green shape is not on paper as on screen";
  EXPECT_NEAR(printed.count(kRed, 12), red, red / 4) << "the red shape is not on paper as on screen";
  // The canvas's clear pixels are paper, not a black box.
  EXPECT_LT(printed.count(kBlack, 40), 400 * 300 / 20);
  close_and_expect_exit();
}

TEST_F(PrintTest, IconsInAShadowRootPrintInTheirColour) {
  constexpr std::uint32_t kGrey = 0x888888;
  launch("print_icons.html");
  report("ready");
  Capture shown = capture(main_window());
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       shown.count(kGrey) < 3 * 2000 && std::chrono::steady_clock::now() < deadline;)
    shown = capture(main_window());
  const int grey = shown.count(kGrey);
  ASSERT_GT(grey, 3 * 2000) << "the icons are not on screen";
  ASSERT_LT(shown.count(kBlack, 40), 50);

  const Capture printed = print_first_page("printed-icons");
  ASSERT_GT(printed.width, 0);
  EXPECT_NEAR(printed.count(kGrey, 12), grey, grey / 4) << "the icons are not on paper as on screen";
  EXPECT_LT(printed.count(kBlack, 40), 200) << "an icon printed as a black box";
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
