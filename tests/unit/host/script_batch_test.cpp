// Scripts kept while a batch is open, and handed over when it closes.

#include "host/script_batch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qovra {
namespace {

// Records what one window's queue hands over, one entry per evaluation, so a joined batch counts
// as a single entry. The queue's callback holds the address of the Engine, which must therefore
// not be moved.
struct Engine {
  std::vector<std::string> evaluated;
  ScriptQueue queue{[this](const std::string& text) { evaluated.push_back(text); }};
};

TEST(ScriptBatch, WithoutABatchEachScriptGoesAtOnceAsItIs) {
  Engine engine;
  engine.queue.evaluate("a()");
  engine.queue.evaluate("b()");
  EXPECT_EQ(engine.evaluated, (std::vector<std::string>{"a()", "b()"}));
}

TEST(ScriptBatch, TheOutermostBatchHandsEachWindowItsScriptsAsOneTextInOrder) {
  Engine first;
  Engine second;
  {
    // The batch names no queue: while it is open it holds back the scripts of both windows.
    ScriptBatch outer;
    first.queue.evaluate("a()");
    {
      ScriptBatch inner;
      second.queue.evaluate("lone()");
      // The line comment is deliberate: join must put a newline before the closing brace, or the
      // comment would swallow the brace and the catch after it.
      first.queue.evaluate("b() // to the end of the line");
    }
    EXPECT_TRUE(first.evaluated.empty()) << "an inner batch hands nothing over";
    first.queue.evaluate("c()");
  }
  EXPECT_EQ(second.evaluated, (std::vector<std::string>{"lone()"})) << "a lone script goes as it is";
  EXPECT_EQ(first.evaluated,
            (std::vector<std::string>{ScriptQueue::join({"a()", "b() // to the end of the line", "c()"})}));
  // Each script has a try block of its own, so one that throws is reported and the next still
  // runs.
  EXPECT_EQ(ScriptQueue::join({"a()", "b() // x"}),
            "try {a()\n} catch (e) { reportError(e) }\ntry {b() // x\n} catch (e) { reportError(e) }\n");
}

TEST(ScriptBatch, AGuardedQueueRunsEvenALoneScriptInATryBlock) {
  std::vector<std::string> evaluated;
  // Guarded wraps a lone script too, whether it is sent without a batch or is the only one in it.
  ScriptQueue queue([&](const std::string& text) { evaluated.push_back(text); }, ScriptQueue::Lone::Guarded);
  queue.evaluate("a()");
  {
    ScriptBatch batch;
    queue.evaluate("b()");
  }
  {
    ScriptBatch batch;
    queue.evaluate("c()");
    queue.evaluate("d()");
  }
  EXPECT_EQ(evaluated, (std::vector<std::string>{ScriptQueue::join({"a()"}), ScriptQueue::join({"b()"}),
                                                 ScriptQueue::join({"c()", "d()"})}));
}

TEST(ScriptBatch, AWindowGoneBeforeTheBatchClosesIsLeftOut) {
  Engine kept;
  {
    ScriptBatch batch;
    // Declared after the batch and so destroyed before it, with a script still waiting. The
    // closing batch must not reach for the dead queue.
    auto gone = std::make_unique<Engine>();
    gone->queue.evaluate("lost()");
    kept.queue.evaluate("kept()");
  }
  EXPECT_EQ(kept.evaluated, (std::vector<std::string>{"kept()"}));
}

TEST(ScriptBatch, AHookRunsOnceAfterTheOutermostBatchHandedItsScriptsOver) {
  Engine engine;
  std::vector<std::string> seen;
  {
    ScriptBatch outer;
    {
      ScriptBatch inner;
      engine.queue.evaluate("a()");
      // The hook copies engine.evaluated when it runs, so finding a() there shows that the scripts
      // went out first.
      ScriptBatch::after_close([&] { seen = engine.evaluated; });
    }
    EXPECT_TRUE(seen.empty()) << "not when an inner batch closes";
    EXPECT_TRUE(ScriptBatch::open());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a()"}));
  EXPECT_FALSE(ScriptBatch::open());
  // The engine still holds a(), so a hook that ran again with the next batch would fill this list
  // once more.
  seen.clear();
  { ScriptBatch next; }
  EXPECT_TRUE(seen.empty()) << "a hook runs once";
}

}  // namespace
}  // namespace qovra
