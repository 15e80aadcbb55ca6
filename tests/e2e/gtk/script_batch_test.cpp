// The GLib dispatcher hands a page the scripts of one drain of its queue
// together.

#include "host/script_batch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/gtk/ui_dispatcher.hpp"

namespace qovra::gtk {
namespace {

struct Engine {
  std::vector<std::string> evaluated;
  ScriptQueue queue{[this](const std::string& text) { evaluated.push_back(text); }};
};

TEST(ScriptBatch, ScriptsOfOneDrainOfTheUiQueueGoTogether) {
  GlibUiDispatcher ui;
  Engine engine;
  for (const char* script : {"a()", "b()", "c()"}) ui.post([&, script] { engine.queue.evaluate(script); });
  while (engine.evaluated.empty()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(engine.evaluated, (std::vector<std::string>{ScriptQueue::join({"a()", "b()", "c()"})}));
}

}  // namespace
}  // namespace qovra::gtk
