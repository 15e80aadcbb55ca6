// The program as a screen reader sees it: its name, and the names and
// descriptions of its own controls, read from the desktop's accessibility
// bus by a separate process; and the keys that move through them.

#include <string>
#include <vector>

#include "support/e2e_test.hpp"

namespace qovra::e2e {
namespace {

struct Control {
  const char* role;
  const char* name;
};

class AccessibilityTest : public E2eTest {
 protected:
  // The program with its accessibility bridge on: the test's session bus
  // starts the accessibility bus when the bridge asks for it.
  AppProcess& launch_with_bridge(const std::string& page) {
    if (app_server_) app_server_->set_root(page);
    Environment env = environment();
    env.erase("NO_AT_BRIDGE");
    return start_program(env);
  }

  // The program's tree once every condition holds (the controls in
  // `showing` are on screen, those in `hidden` are not, one of `focused`
  // has the keys and, when given, the first of them that description); fails the test (and
  // still returns the tree) when they do not in time.
  Json tree(const std::vector<Control>& showing, const std::vector<Control>& hidden = {},
            const std::vector<Control>& focused = {}, const std::string& description = {}) {
    std::vector<std::string> arguments{QOVRA_E2E_TREE_SCRIPT, std::to_string(app_->pid())};
    auto add = [&](const char* option, const Control& control) {
      arguments.push_back(option);
      arguments.push_back(std::string(control.role) + "=" + control.name);
    };
    for (const auto& control : showing) add("--showing", control);
    for (const auto& control : hidden) add("--hidden", control);
    for (const auto& control : focused) add("--focused", control);
    if (!description.empty()) {
      add("--described", focused.front());
      arguments.push_back(description);
    }
    Environment env = environment();
    env.erase("NO_AT_BRIDGE");
    AppProcess reader("/usr/bin/python3", env, arguments);
    EXPECT_EQ(reader.wait_exit(60s), 0) << reader.output();
    // The output may still be on its way when the process has ended.
    reader.wait_output("\nEND", 5s);
    const std::string output = reader.output();
    const auto line = output.find("TREE ");
    if (line == std::string::npos) {
      ADD_FAILURE() << "no tree read:\n" << output;
      return Json::object();
    }
    Json result = Json::parse(output.substr(line + 5, output.find('\n', line) - line - 5), nullptr, false);
    if (!result.is_object()) {
      ADD_FAILURE() << "no tree read:\n" << output;
      return Json::object();
    }
    EXPECT_TRUE(result.value("ok", false))
        << "the tree never got there; focused: " << result["focused"].dump() << "\n"
        << result["tree"].dump(1);
    return result;
  }

  // Typed keys reach the page. After the page handed the keys on with Tab,
  // or lost them to a dialog, the engine passes the first key it gets back
  // to the window instead of the page; the next ones reach the page.
  void expect_keys_in_page() {
    x_->type("qw");
    Json key = report("key");
    if (key == "q") key = report("key");
    EXPECT_EQ(key, "w") << "the keys are back in the page";
  }

  // The first object of `role` and `name` in `tree`, or null.
  static const Json* find(const Json& tree, const std::string& role, const std::string& name) {
    if (tree.value("role", "") == role && tree.value("name", "") == name) return &tree;
    if (!tree.contains("children")) return nullptr;
    for (const auto& child : tree["children"])
      if (const Json* found = find(child, role, name)) return found;
    return nullptr;
  }

  // Each control is in the tree under its name, with a description.
  static void expect_described(const Json& result, const std::vector<Control>& controls) {
    for (const auto& [role, name] : controls) {
      const Json* control = find(result["tree"], role, name);
      if (control == nullptr) {
        ADD_FAILURE() << "no " << role << " named \"" << name << "\" in\n" << result["tree"].dump(1);
        continue;
      }
      EXPECT_NE((*control)["description"], "") << role << " \"" << name << "\" has no description";
    }
  }
};

TEST_F(AccessibilityTest, OwnControlsSayWhatTheyDoAndEscapeGivesTheKeysBackToThePage) {
  launch_with_bridge("accessibility.html");
  report("ready");
  x_->focus(main_window());

  // The download strip: one line done, one still running.
  const std::vector<Control> strip = {{"panel", "Downloads"},
                                      {"push button", "Open report.pdf"},
                                      {"push button", "Show report.pdf in folder"},
                                      {"progress bar", "Downloading big.bin"},
                                      {"push button", "Cancel big.bin"},
                                      {"push button", "Close downloads"}};
  Json result = tree(strip);
  EXPECT_EQ(result["tree"]["role"], "application");
  EXPECT_EQ(result["tree"]["name"], "QovraChat") << "the program's name, not its identifier";
  expect_described(result, strip);

  // Tab leaves the page's last field for the strip, which stays while it
  // has the keys; Escape closes it and the page has the keys again.
  x_->key("Tab");
  tree({}, {},
       {{"push button", "Close downloads"},
        {"push button", "Open report.pdf"},
        {"push button", "Cancel big.bin"}});
  x_->key("Escape");
  tree({}, {{"panel", "Downloads"}});
  expect_keys_in_page();

  // The find bar: its entry has the keys, and each control tells its job,
  // not its icon.
  x_->key("ctrl+f");
  const std::vector<Control> find_bar = {{"tool bar", "Find bar"},
                                         {"text", "Find in page"},
                                         {"push button", "Previous match"},
                                         {"push button", "Next match"},
                                         {"push button", "Close find bar"}};
  const Control entry{"text", "Find in page"};
  result = tree(find_bar, {}, {entry});
  expect_described(result, find_bar);
  x_->type("apple");
  // The count is the entry's description, which a screen reader reads out
  // when it changes.
  tree({}, {}, {entry}, "1 match");
  // Tab goes on through the bar's buttons in their order.
  for (const Control& next : {Control{"push button", "Previous match"}, Control{"push button", "Next match"},
                              Control{"push button", "Close find bar"}}) {
    x_->key("Tab");
    tree({}, {}, {next});
  }
  x_->key("Escape");
  tree({}, {{"tool bar", "Find bar"}});
  expect_keys_in_page();

  // A permission dialog: named, its question its description, and each
  // answer described; Escape answers nothing and gives the keys back.
  x_->type("l");
  const std::vector<Control> dialog = {
      {"alert", "Permission request"}, {"push button", "Allow"}, {"push button", "Deny"}};
  result = tree(dialog);
  expect_described(result, dialog);
  x_->key("Escape");
  EXPECT_EQ(report("location")["ok"], false);
  tree({}, {{"alert", "Permission request"}});
  // Without a window manager nobody gives the window the keyboard back.
  x_->focus(main_window());
  expect_keys_in_page();

  app_server_->cut_downloads();
  close_and_expect_exit();
}

// The problem page is the engine's to present: its button says why it is
// there through the page's own markup.
TEST_F(AccessibilityTest, TheProblemPagesButtonCarriesTheReason) {
  app_server_.reset();
  launch_with_bridge("");
  const Control retry{"push button", "Try again"};
  Json button;
  if (missing("page_document")) {
    Json result = tree({retry});
    const Json* found = find(result["tree"], retry.role, retry.name);
    ASSERT_NE(found, nullptr);
    button = *found;
  } else {
    // The page's tree as the engine hands it to a screen reader.
    auto found = page_accessible(retry.role, retry.name);
    ASSERT_TRUE(found) << "no button named \"" << retry.name << "\" in the page's tree";
    button = *found;
  }
  EXPECT_TRUE(button["description"].get<std::string>().starts_with("QovraChat cannot reach its service"))
      << button["description"];
  close_and_expect_exit();
}

}  // namespace
}  // namespace qovra::e2e
