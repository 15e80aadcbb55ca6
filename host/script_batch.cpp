#include "host/script_batch.hpp"

#include <algorithm>

namespace qovra {

namespace {

constexpr std::string_view kTryOpen = "try {";
// The line break ends a line comment the script may close with.
constexpr std::string_view kTryClose = "\n} catch (e) { reportError(e) }\n";

// The UI thread's open batches and the queues that keep scripts meanwhile,
// in the order they started keeping them.
thread_local int open_batches = 0;
thread_local std::vector<ScriptQueue*> waiting_queues;
thread_local std::vector<std::function<void()>> closing_hooks;

}  // namespace

ScriptBatch::ScriptBatch() noexcept { ++open_batches; }

ScriptBatch::~ScriptBatch() {
  if (--open_batches > 0) return;
  auto queues = std::move(waiting_queues);
  waiting_queues.clear();
  for (auto* queue : queues) queue->flush();
  auto hooks = std::move(closing_hooks);
  closing_hooks.clear();
  for (auto& hook : hooks) {
    try {
      hook();
    } catch (...) {
    }
  }
}

bool ScriptBatch::open() noexcept { return open_batches > 0; }

void ScriptBatch::after_close(std::function<void()> hook) { closing_hooks.push_back(std::move(hook)); }

ScriptQueue::ScriptQueue(std::function<void(const std::string&)> evaluate, Lone lone)
    : evaluate_(std::move(evaluate)), lone_(lone) {}

ScriptQueue::~ScriptQueue() { std::erase(waiting_queues, this); }

void ScriptQueue::evaluate_lone(const std::string& script) {
  if (lone_ == Lone::AsItIs) return evaluate_(script);
  std::string guarded;
  guarded.reserve(kTryOpen.size() + script.size() + kTryClose.size());
  guarded += kTryOpen;
  guarded += script;
  guarded += kTryClose;
  evaluate_(guarded);
}

void ScriptQueue::evaluate(std::string script) {
  if (open_batches == 0) return evaluate_lone(script);
  if (kept_.empty()) waiting_queues.push_back(this);
  kept_.push_back(std::move(script));
}

void ScriptQueue::flush() noexcept {
  auto scripts = std::move(kept_);
  kept_.clear();
  try {
    if (scripts.size() == 1)
      evaluate_lone(scripts.front());
    else if (!scripts.empty())
      evaluate_(join(scripts));
  } catch (...) {
    // Out of memory for the text: the scripts are lost, as in a closed page.
  }
}

std::string ScriptQueue::join(const std::vector<std::string>& scripts) {
  std::size_t size = 0;
  for (const auto& script : scripts) size += kTryOpen.size() + script.size() + kTryClose.size();
  std::string text;
  text.reserve(size);
  for (const auto& script : scripts) {
    text += kTryOpen;
    text += script;
    text += kTryClose;
  }
  return text;
}

}  // namespace qovra
