#pragma once
// Scripts for the pages, gathered per turn of the loop. Every evaluation is a
// message to the web process that costs it far more than running a reply of
// a few hundred bytes, so while a batch is open on the UI thread, each window
// keeps the scripts handed to it and evaluates them together, in hand-over
// order, when the outermost batch closes.

#include <functional>
#include <string>
#include <vector>

namespace qovra {

// An open batch. Opened around work that may hand over many scripts at once
// (the page's messages of one delivery, one drain of the UI queue). UI thread
// only; batches nest.
class ScriptBatch {
 public:
  ScriptBatch() noexcept;
  ~ScriptBatch();
  ScriptBatch(const ScriptBatch&) = delete;
  ScriptBatch& operator=(const ScriptBatch&) = delete;

  // True while a batch is open on this thread.
  static bool open() noexcept;
  // Inside a batch: runs `hook` once the outermost batch has closed and its
  // scripts have gone.
  static void after_close(std::function<void()> hook);
};

// One window's way to the engine. UI thread only.
class ScriptQueue {
 public:
  // What a lone script's exception does: the engine reports it to the page
  // itself (AsItIs), or the engine keeps it and the script runs in a try
  // block that reports it to the page's error handlers (Guarded).
  enum class Lone { AsItIs, Guarded };

  // `evaluate` hands one text to the engine.
  explicit ScriptQueue(std::function<void(const std::string&)> evaluate, Lone lone = Lone::AsItIs);
  ~ScriptQueue();
  ScriptQueue(const ScriptQueue&) = delete;
  ScriptQueue& operator=(const ScriptQueue&) = delete;

  // At once when no batch is open; else kept until the outermost one closes.
  void evaluate(std::string script);
  // Hands over what is kept: a lone script as the queue's Lone says, several
  // as one text in which each runs in its own try block, so that a script
  // that throws ends only itself and its error still reaches the page's
  // error handlers.
  void flush() noexcept;

  // The text that runs `scripts` one after another, as flush() builds it.
  static std::string join(const std::vector<std::string>& scripts);

 private:
  void evaluate_lone(const std::string& script);

  std::function<void(const std::string&)> evaluate_;
  Lone lone_;
  std::vector<std::string> kept_;
};

}  // namespace qovra
