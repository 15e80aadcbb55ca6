/*
 * Runs the application from start to exit code on a fake platform, and checks in a child process
 * that a stack overflow is reported. Expectations about windows sit in the scenario, which runs
 * while the application is still alive; those after run() look at the exit code, the error stream
 * and what the platform recorded. A scenario ends the loop by sending Destroyed, the event that
 * leads to quit().
 */
#include "src/main/startup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "fake_platform.hpp"
#include "host/runtime_preamble.hpp"
#include "support/temp_dir.hpp"

namespace qovra {
namespace {

using testing::FakePlatform;

constexpr std::string_view kFatal = "An error occurred while running the application: ";

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::make_temp_dir("qovra-startup");
    // Only the root exists at this point; the data folder is left for start-up to create.
    platform_.data_dir = root_ / "data";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  int run() {
    // A writable array, because C++ does not let a char* point at a string literal.
    char program[] = "qovra-chat";
    char* arguments[] = {program};
    return run_application(platform_, arguments, err_);
  }

  std::filesystem::path root_;
  FakePlatform platform_;
  std::ostringstream err_;
};

TEST_F(StartupTest, OpensTheMainWindowOnTheServiceAndEndsWithZeroWhenItIsGone) {
  auto config = build_app_config();
  ASSERT_TRUE(config);
  platform_.scenario = [&](FakePlatform& platform) {
    // A failed ASSERT leaves only this lambda, so Destroyed is not sent and the fake's run() falls
    // back to -1 unless something else quits.
    ASSERT_EQ(platform.windows.size(), 1u);
    const auto& window = platform.windows.front();
    EXPECT_EQ(window.description.label, "main");
    EXPECT_EQ(window.description.settings.title, "QovraChat");
    EXPECT_EQ(window.description.settings.inner_width, 1280);
    EXPECT_EQ(window.description.settings.inner_height, 800);
    EXPECT_EQ(window.description.start_url, std::string((*config)->app_url.buffer())) << "no index.html appended";
    EXPECT_EQ(window.description.scripts.size(), 3u);
    ASSERT_EQ(window.description.schemes.size(), 1u);
    EXPECT_EQ(window.description.schemes.front().scheme, "host");
    EXPECT_EQ(window.description.data_folder, root_ / "data" / "ai.qovra.chat-desktop");
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "data" / "ai.qovra.chat-desktop")) << "created with parents";
    EXPECT_NE(window.description.icon, nullptr);

    EXPECT_FALSE(window.callbacks.on_event(window_event::CloseRequested{})) << "nobody listens: the window closes";
    EXPECT_FALSE(platform.exit_code) << "a close request alone ends nothing";
    window.callbacks.on_event(window_event::Destroyed{});
  };
  EXPECT_EQ(run(), kExitNormal);
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(platform_.program_name, "ai.qovra.chat-desktop");
  EXPECT_EQ(platform_.display_name, "QovraChat");
}

TEST_F(StartupTest, PageMessagesReachTheBridgeAndAreAnsweredInThePage) {
  platform_.scenario = [](FakePlatform& platform) {
    const auto& window = platform.windows.front();
    // Callback id 1 comes back as window["_1"] in the answering script, which tells the success
    // path from error id 2.
    window.callbacks.on_message(R"({"cmd":"greet","callback":1,"error":2,"name":"Ann"})");
    ASSERT_EQ(window.host->scripts.size(), 1u);
    EXPECT_NE(window.host->scripts.front().find(R"(window["_1"]("Hello, Ann! You've been greeted from )"),
              std::string::npos)
        << window.host->scripts.front();
    window.callbacks.on_event(window_event::Destroyed{});
    // The refusal shows that Destroyed reached quit() before on_event returned, as quit() is what
    // closes the dispatcher.
    EXPECT_FALSE(platform.manual_ui().post([] {})) << "the loop takes no more work once it ends";
  };
  EXPECT_EQ(run(), kExitNormal);
}

TEST_F(StartupTest, EveryStartUpFailureIsToldThenWrittenAndEndsWith101) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&, const std::filesystem::path&)> arrange;
    std::string expected;
    StartupProblem problem;
  };
  const Case cases[] = {
      {"no event loop", [](FakePlatform& p, auto&) { p.loop_failure = "the display cannot be opened"; },
       "the display cannot be opened", StartupProblem::WindowSystem},
      {"no window", [](FakePlatform& p, auto&) { p.window_failure = "the window cannot be created"; },
       "the window cannot be created", StartupProblem::WindowSystem},
      {"profile folder under a file",
       [](FakePlatform& p, const std::filesystem::path& root) {
         // A folder cannot be made beneath a regular file, whatever rights the test runs with. The
         // temporary stream closes at the end of this statement, so the file is there before
         // start-up.
         std::ofstream(root / "file") << "x";
         p.data_dir = root / "file" / "data";
       },
       "the web view's data folder cannot be created", StartupProblem::DataFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own platform, so failures and told records do not carry over to the next.
    FakePlatform platform;
    platform.data_dir = root_ / "data";
    // Comes after the default data folder is set, so that the last case can replace it.
    c.arrange(platform, root_);
    bool ran = false;
    platform.scenario = [&](FakePlatform&) { ran = true; };
    std::ostringstream err;
    platform.written_before_telling = &err;
    char program[] = "qovra-chat";
    char* arguments[] = {program};
    EXPECT_EQ(run_application(platform, arguments, err), kExitFailed);
    EXPECT_TRUE(err.str().starts_with(std::string(kFatal) + c.expected)) << err.str();
    EXPECT_TRUE(err.str().ends_with("\n"));
    // Told once, first, with the same description.
    ASSERT_EQ(platform.told.size(), 1u);
    EXPECT_EQ(platform.told[0].problem, c.problem);
    // The prefix, the told description and one line break make up the whole stream, so nothing
    // else was written to it.
    EXPECT_EQ(std::string(kFatal) + platform.told[0].description + "\n", err.str());
    EXPECT_FALSE(platform.told[0].after_standard_error);
    EXPECT_FALSE(ran) << "the loop never runs";
    // Holds for the window failure too: the fake returns the error before it records a window.
    EXPECT_TRUE(platform.windows.empty());
  }
}

TEST_F(StartupTest, TheEventLoopIsOnlyCreatedOnTheMainThread) {
  // Starts at 0 so that the check below passes only if run() delivered its own code. join() comes
  // before the reads, which keeps code, err_ and platform_ free of a data race.
  int code = 0;
  std::thread other([&] { code = run(); });
  other.join();
  EXPECT_EQ(code, kExitFailed);
  EXPECT_TRUE(err_.str().starts_with(std::string(kFatal) +
                                     "Initializing the event loop outside of the main thread is a significant "
                                     "cross-platform compatibility hazard. "))
      << err_.str();
  // The thread check has to come before the platform is asked for a loop, since even a failed
  // request would be counted.
  EXPECT_EQ(platform_.loops_created, 0);
  ASSERT_EQ(platform_.told.size(), 1u);
  EXPECT_EQ(platform_.told[0].problem, StartupProblem::Other);
}

#if defined(__has_feature)
// Clang answers through __has_feature, GCC through __SANITIZE_THREAD__. The fallback to 0 keeps
// the #elif below valid for compilers that lack __has_feature.
#define QOVRA_HAS_THREAD_SANITIZER __has_feature(thread_sanitizer)
#else
#define QOVRA_HAS_THREAD_SANITIZER 0
#endif

// Volatile makes the compiler read it on every call, so it cannot assume that the recursion has no
// end.
volatile bool deep_enough = false;  // never set: the stack runs out first

[[gnu::noinline]] int recurse(int depth) {
  // Uses up at least 1 KiB per call: an 8 MiB stack is gone after at most 8192 calls.
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (deep_enough) return frame[0];
  // Reading the frame after the call returns keeps it alive and stops the compiler from turning
  // the recursion into a loop.
  return recurse(depth + 1) + frame[0];
}

TEST(StackGuard, AStackOverflowOfTheMainThreadIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports stack overflows itself";
#elif defined(__SANITIZE_THREAD__) || QOVRA_HAS_THREAD_SANITIZER
  // Its signal handling stands between the fault and the guard, and a data
  // race checker has nothing to find in one thread overflowing.
  GTEST_SKIP() << "ThreadSanitizer handles the fault signal itself";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child runs the test on its main thread
  // The preamble is installed inside the statement, so only the child process gets the guard and
  // dies; the pattern is looked for in the child's standard error.
  EXPECT_DEATH(
      {
        install_runtime_preamble();
        std::exit(recurse(0));
      },
      "thread 'main' has overflowed its stack");
#endif
}

}  // namespace
}  // namespace qovra
