// The GTK 3 / WebKitGTK 4.1 platform: event loop, windows, opener.

#include <gtk/gtk.h>

#include "host/gtk/accessible.hpp"
#include "host/gtk/shell_opener.hpp"
#include "host/gtk/ui_dispatcher.hpp"
#include "host/gtk/window_host.hpp"
#include "host/platform.hpp"
#include "host/gtk/sandbox.hpp"
#include "host/gtk/theme.hpp"
#include "host/gtk/translations.hpp"

namespace qovra {

namespace {

class GtkPlatform final : public Platform {
 public:
  GtkPlatform() = default;
  ~GtkPlatform() override {
    if (loop_ != nullptr) g_main_loop_unref(loop_);
  }
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;

  std::optional<std::filesystem::path> user_data_dir() const override {
    const gchar* dir = g_get_user_data_dir();
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    return std::filesystem::path(dir);
  }

  Result<void> create_event_loop(const std::string& program_name, const std::string& display_name) override {
    // Its reasons are shown in the user's language.
    gtk::bind_translations();
    // What the engine paints on the GPU (a CSS filter's result, as on a
    // chat's icons) it cannot read back into a print document, which gets
    // a black box in its place; painted on the CPU it prints as shown. Set
    // before any thread or web process starts, which read it; a value the
    // user gives wins.
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    // Checks while GTK starts and the first window is built.
    sandbox_ = std::make_unique<gtk::SandboxCheck>();
    dictionaries_ = std::make_unique<gtk::DictionarySearch>();
    // Both halves of the X window class, and the Wayland application id,
    // are the desktop entry's name, so launchers and task bars match the
    // window to its entry and icon. GTK's start-up sets the class to the
    // capitalised program name, so ours follows it.
    g_set_prgname(program_name.c_str());
    // No command-line options of our own, and GTK's are not wanted either.
    if (!gtk_init_check(nullptr, nullptr)) return fail("the display cannot be opened");
    gdk_set_program_class(program_name.c_str());
    gtk::name_application(display_name);
    dispatcher_ = std::make_unique<gtk::GlibUiDispatcher>();
    theme_ = std::make_unique<gtk::ThemeWatch>();
    loop_ = g_main_loop_new(nullptr, FALSE);
    return {};
  }

  UiDispatcher& ui() override { return *dispatcher_; }
  ShellOpener& opener() override { return opener_; }

  Result<std::unique_ptr<WindowHost>> create_window(const WindowDescription& description,
                                                    WindowCallbacks callbacks) override {
    auto host = gtk::GtkWindowHost::create(description, std::move(callbacks), *dispatcher_, *theme_,
                                           *sandbox_, *dictionaries_);
    if (!host) return Unexpected(std::move(host).error());
    return std::unique_ptr<WindowHost>(std::move(*host));
  }

  int run() override {
    g_main_loop_run(loop_);
    return exit_code_;
  }

  void quit(int code) override {
    exit_code_ = code;
    dispatcher_->close();
    g_main_loop_quit(loop_);
  }

 private:
  gtk::GioShellOpener opener_;
  std::unique_ptr<gtk::GlibUiDispatcher> dispatcher_;
  std::unique_ptr<gtk::ThemeWatch> theme_;
  std::unique_ptr<gtk::SandboxCheck> sandbox_;
  std::unique_ptr<gtk::DictionarySearch> dictionaries_;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = 0;
};

}  // namespace

std::unique_ptr<Platform> make_platform() { return std::make_unique<GtkPlatform>(); }

}  // namespace qovra
