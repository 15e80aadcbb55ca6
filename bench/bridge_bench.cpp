// The bridge's hot paths: one application call from text to reply script,
// the reply script for a large result, and the worker pool's hand-over.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "bridge/message.hpp"
#include "bridge/reply.hpp"
#include "bridge/router.hpp"
#include "bridge/worker_pool.hpp"
#include "commands/modules.hpp"
#include "support/fake_host.hpp"

namespace qovra {
namespace {

constexpr std::string_view kGreet =
    R"({"cmd":"greet","callback":3735928559,"error":3735928560,"name":"Ann"})";

void BM_ParseGreet(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_bridge_message(kGreet));
}
BENCHMARK(BM_ParseGreet);

// Reading alone, for a message with a name of `state.range(0)` bytes.
void BM_ParseLongGreet(benchmark::State& state) {
  const std::string text = R"({"cmd":"greet","name":")" +
                           std::string(static_cast<std::size_t>(state.range(0)), 'x') +
                           R"(","callback":1,"error":2})";
  for (auto _ : state) benchmark::DoNotOptimize(parse_bridge_message(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLongGreet)->Arg(1 << 10)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

// Parse, classify the origin, route, run `greet` and build its reply script,
// for a message with a name of `state.range(0)` bytes (0: "Ann").
void BM_GreetRoundTrip(benchmark::State& state) {
  AppConfig config;
  config.app_url = boost::urls::url("https://chat.qovra.ai/");
  testing::ManualUi ui;
  testing::FakeWindowHost host("https://chat.qovra.ai/c/42");
  WindowRegistry windows;
  ScopeSet scopes(config);
  testing::RecordingOpener opener;
  PageNames names{"emit", "listeners"};
  BridgeServices services{config, windows, scopes, opener, names};
  WorkerPool pool;
  Router router(services, builtin_modules(), pool);
  auto window = std::make_shared<Window>("main", ui, &host);
  const std::string text = state.range(0) == 0
                               ? std::string(kGreet)
                               : R"({"cmd":"greet","callback":3735928559,"error":3735928560,"name":")" +
                                     std::string(static_cast<std::size_t>(state.range(0)), 'x') + "\"}";
  for (auto _ : state) {
    router.handle_message(window, text);
    benchmark::DoNotOptimize(host.scripts.back());
    host.scripts.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GreetRoundTrip)->Arg(0);
// The kit's big case: a name of 1 MiB up, a greeting of 1 MiB back.
BENCHMARK(BM_GreetRoundTrip)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// About 1 MB of compact JSON: an object of records with apostrophes and
// backslashes to escape.
Json large_object() {
  Json value = Json::object();
  for (int i = 0; value.dump().size() < 1'000'000; ++i) {
    Json rows = Json::array();
    for (int j = 0; j < 100; ++j)
      rows.push_back(
          {{"id", i * 100 + j}, {"title", "Ann's drawing \\ sketch " + std::to_string(j)}, {"scale", 1.5}});
    value["page" + std::to_string(i)] = std::move(rows);
  }
  return value;
}

void BM_ReplyScriptLargeObject(benchmark::State& state) {
  const Json value = large_object();
  const auto size = value.dump().size();
  for (auto _ : state) benchmark::DoNotOptimize(build_reply_script(1, 2, value));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["json_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ReplyScriptLargeObject)->Unit(benchmark::kMillisecond);

// Reading about 1 MB of records, as a message's payload.
void BM_ParseLargeObject(benchmark::State& state) {
  const std::string text = R"({"cmd":"save","callback":1,"error":2,"data":)" + large_object().dump() + "}";
  for (auto _ : state) benchmark::DoNotOptimize(parse_bridge_message(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLargeObject)->Unit(benchmark::kMillisecond);

// One task at a time, each waited for, with a pause before each that is
// longer than a worker looks for more work: a sequential module call's way
// to a sleeping worker, and the waiting thread's wake-up back.
void BM_PoolLoneTask(benchmark::State& state) {
  WorkerPool pool;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    state.ResumeTiming();
    std::atomic<bool> done = false;
    pool.submit([&] {
      done.store(true, std::memory_order_release);
      done.notify_one();
    });
    done.wait(false, std::memory_order_acquire);
  }
}
BENCHMARK(BM_PoolLoneTask)->UseRealTime();

// A burst of 10,000 small tasks, as from one delivery of pipelined calls.
void BM_PoolBurst(benchmark::State& state) {
  constexpr int kTasks = 10000;
  WorkerPool pool;
  for (auto _ : state) {
    std::atomic<int> left = kTasks;
    for (int i = 0; i < kTasks; ++i)
      pool.submit([&] {
        if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) left.notify_one();
      });
    for (int seen = left.load(); seen != 0; seen = left.load()) left.wait(seen);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_PoolBurst)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qovra
