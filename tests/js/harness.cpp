// The native side of the browser-engine tests: the real bridge (page
// scripts, router, built-in modules, event channel) over a window host that
// speaks JSON lines. The test runner renders the page in Chromium, forwards
// every text the page posts to this program's standard input and evaluates
// in the page every script this program prints.
//
// Options: --app-url U, --windows L1,L2,... and --switch freeze-prototype or
// --switch global-page-api (each turns on that configuration switch).
//
// Input lines:
//   {"type":"message","window":L,"url":U,"text":T}  the page of L (at U) posted T
//   {"type":"event","window":L,"event":E,...}      a window notice for L
// Output lines:
//   {"type":"scripts","window":L,"scripts":[...]}  the three page scripts of L
//   {"type":"core","script":S}                     the core fragment on its own
//   {"type":"ready"}
//   {"type":"script","window":L,"script":S}        evaluate S in the page of L
//   {"type":"opened","path":P}                     the Shell module opened P
//   {"type":"keepOpen","window":L,"value":B}       answer to a close request

#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "bridge/events/event_channel.hpp"
#include "bridge/page_names.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/router.hpp"
#include "bridge/scope_set.hpp"
#include "commands/modules.hpp"
#include "host/window_registry.hpp"
#include "src/config/app_config.hpp"
#include "src/config/web_address.hpp"

namespace qovra {
namespace {

// One writer for standard output, shared by the UI thread and workers.
class Output {
 public:
  void line(const Json& value) {
    std::lock_guard lock(mutex_);
    std::cout << value.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
  }

 private:
  std::mutex mutex_;
};

// The main thread's loop: posted tasks run in order of arrival.
class LoopUi : public UiDispatcher {
 public:
  bool post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
    cv_.notify_one();
    return true;
  }
  bool is_ui_thread() const override { return std::this_thread::get_id() == ui_thread_; }

  // Runs tasks until a task calls quit().
  void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !tasks_.empty() || quitting_; });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  void quit() {
    std::lock_guard lock(mutex_);
    quitting_ = true;
    cv_.notify_one();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  std::thread::id ui_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool quitting_ = false;
  bool closed_ = false;
};

class LineHost : public WindowHost {
 public:
  LineHost(std::string label, std::string url, Output& out)
      : url(std::move(url)), label_(std::move(label)), out_(out) {}

  void evaluate_script(std::string script) override {
    Json line = Json::object();
    line["type"] = "script";
    line["window"] = label_;
    line["script"] = std::move(script);
    out_.line(line);
  }
  std::string current_url() const override { return url; }
  QueryAnswer answer(WindowQuery) const override { return false; }

  std::string url;  // the page's address as the runner last reported it

 private:
  std::string label_;
  Output& out_;
};

class ReportingOpener : public ShellOpener {
 public:
  explicit ReportingOpener(Output& out) : out_(out) {}
  Result<void> open(const std::string& path, const std::optional<std::string>&) override {
    Json line = Json::object();
    line["type"] = "opened";
    line["path"] = path;
    out_.line(line);
    return {};
  }

 private:
  Output& out_;
};

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto end = text.find(separator, start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

PhysicalSize size_of(const Json& line) {
  return {line.at("width").get<std::uint32_t>(), line.at("height").get<std::uint32_t>()};
}

std::optional<WindowEvent> window_event_of(const Json& line) {
  const std::string kind = line.at("event").get<std::string>();
  if (kind == "resize") return window_event::Resized{size_of(line)};
  if (kind == "move")
    return window_event::Moved{{line.at("x").get<std::int32_t>(), line.at("y").get<std::int32_t>()}};
  if (kind == "close-requested") return window_event::CloseRequested{};
  if (kind == "destroyed") return window_event::Destroyed{};
  if (kind == "focus") return window_event::Focused{};
  if (kind == "blur") return window_event::Blurred{};
  if (kind == "scale-change")
    return window_event::ScaleChanged{line.at("scaleFactor").get<double>(), size_of(line)};
  if (kind == "theme")
    return window_event::ThemeChanged{line.at("theme") == "dark" ? Theme::Dark : Theme::Light};
  std::vector<std::filesystem::path> paths;
  if (line.contains("paths"))
    for (const auto& p : line.at("paths")) paths.emplace_back(p.get<std::string>());
  if (kind == "file-drop-hover") return window_event::FileDrop{{FileDropNotice::Kind::Hovered, paths}};
  if (kind == "file-drop") return window_event::FileDrop{{FileDropNotice::Kind::Dropped, paths}};
  if (kind == "file-drop-cancelled") return window_event::FileDrop{{FileDropNotice::Kind::Cancelled, {}}};
  return std::nullopt;
}

int run(int argc, char** argv) {
  std::string app_url;
  std::string labels = "main";
  std::vector<std::string> switches;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--app-url") app_url = argv[i + 1];
    if (option == "--windows") labels = argv[i + 1];
    if (option == "--switch") switches.push_back(argv[i + 1]);
  }
  auto built = build_app_config();
  if (!built) {
    std::cerr << built.error().describe() << '\n';
    return 2;
  }
  // The compiled-in configuration, pointed at the runner's own server.
  AppConfig config = **built;
  if (!app_url.empty()) {
    auto url = parse_web_address(app_url);
    if (!url) {
      std::cerr << url.error().describe() << '\n';
      return 2;
    }
    config.app_url = *url;
  }
  for (const auto& name : switches) {
    if (name == "freeze-prototype") config.security.freeze_prototype = true;
    if (name == "global-page-api") config.global_page_api = true;
  }

  Output out;
  LoopUi ui;
  WindowRegistry windows;
  ScopeSet scopes(config);
  ReportingOpener opener(out);
  const PageNames names = PageNames::generate();
  BridgeServices services{config, windows, scopes, opener, names};
  EventChannel channel(services);

  std::map<std::string, std::unique_ptr<LineHost>> hosts;
  for (const auto& label : split(labels, ',')) {
    auto host = std::make_unique<LineHost>(label, std::string(config.app_url.buffer()), out);
    // Like the window host: the scripts know the windows created before.
    Json line = Json::object();
    line["type"] = "scripts";
    line["window"] = label;
    line["scripts"] = build_page_scripts(config, names, label, windows.labels());
    out.line(line);
    windows.add(std::make_shared<Window>(label, ui, host.get()));
    hosts.emplace(label, std::move(host));
  }
  Json core = Json::object();
  core["type"] = "core";
  core["script"] = core_script(config);
  out.line(core);
  out.line(Json{{"type", "ready"}});

  // Declared after everything its tasks use, so it is joined first.
  WorkerPool pool;
  Router router(services, builtin_modules(), pool);

  auto handle = [&](const Json& line) {
    const std::string label = line.at("window").get<std::string>();
    auto window = windows.find(label);
    if (!window) return;
    if (line.at("type") == "message") {
      hosts.at(label)->url = line.at("url").get<std::string>();
      router.handle_message(window, line.at("text").get<std::string>());
      return;
    }
    auto event = window_event_of(line);
    if (!event) return;
    const bool keep_open = channel.on_window_event(*window, *event);
    if (std::holds_alternative<window_event::CloseRequested>(*event))
      out.line(Json{{"type", "keepOpen"}, {"window", label}, {"value", keep_open}});
    if (std::holds_alternative<window_event::Destroyed>(*event)) windows.remove(label);
  };

  std::thread reader([&] {
    std::string text;
    while (std::getline(std::cin, text)) {
      Json line = Json::parse(text, nullptr, false);
      if (line.is_discarded() || !line.is_object()) continue;
      ui.post([&handle, line = std::move(line)] {
        try {
          handle(line);
        } catch (const std::exception& e) {
          std::cerr << "harness: " << e.what() << '\n';
        }
      });
    }
    ui.post([&ui] { ui.quit(); });
  });
  ui.run();
  reader.join();
  ui.close();
  return 0;
}

}  // namespace
}  // namespace qovra

int main(int argc, char** argv) { return qovra::run(argc, argv); }
