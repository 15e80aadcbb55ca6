#pragma once
// A program under test as a child process with its own environment; its
// standard output and error are collected, together, as they come.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qovra::e2e {

using Environment = std::map<std::string, std::string>;

class AppProcess {
 public:
  // Starts `program` with `arguments` and exactly `environment`.
  AppProcess(const std::string& program, const Environment& environment,
             const std::vector<std::string>& arguments = {});
  // Kills the process if it still runs.
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  pid_t pid() const noexcept { return pid_; }
  // The exit code, once the process has ended within `timeout`; a process
  // killed by a signal reports 128 + the signal.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  bool running();
  // Waits until the output contains `text`, `times` times.
  bool wait_output(const std::string& text, std::chrono::milliseconds timeout, std::size_t times = 1);
  std::string output() const;

 private:
  pid_t pid_ = 0;
  int output_fd_ = -1;
  std::atomic<bool> stop_reading_ = false;
  std::thread reader_;
  std::thread waiter_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::optional<int> exit_code_;
};

}  // namespace qovra::e2e
