/*
 * Runs a child with both output streams on one pipe and follows it with two threads: one appends
 * what arrives to the collected output, the other waits for the process to end and records its
 * exit code. Both store their results under the mutex and then signal the condition variable on
 * which the waiting methods sleep. The two are independent, so an exit code can be known before
 * the last output has been read.
 */
#include "support/app_process.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace qovra::e2e {

AppProcess::AppProcess(const std::string& program, const Environment& environment,
                       const std::vector<std::string>& arguments) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once all entries exist, since a growing vector may move its strings.
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the reader would never see end of file.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start " + program);
  }
  output_fd_ = fds[0];

  reader_ = std::thread([this] {
    char buffer[4096];
    pollfd fd{output_fd_, POLLIN, 0};
    while (!stop_reading_) {
      // The 100 ms limit lets the loop notice stop_reading_ when nothing arrives; a plain read
      // could block for as long as another process holds the pipe open.
      if (poll(&fd, 1, 100) <= 0) continue;
      ssize_t n = read(output_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      {
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
      }
      changed_.notify_all();
    }
  });
  waiter_ = std::thread([this] {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    {
      std::lock_guard lock(mutex_);
      // A process ended by SIGKILL, signal 9, is recorded as 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    changed_.notify_all();
  });
}

AppProcess::~AppProcess() {
  if (running()) kill(pid_, SIGKILL);
  waiter_.join();
  // The engine's helper processes hold the pipe until they notice that the
  // program is gone; what they write after that is not waited for.
  stop_reading_ = true;
  reader_.join();
  // Closed only after the join, because the reader uses the descriptor until then.
  close(output_fd_);
}

std::optional<int> AppProcess::wait_exit(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return exit_code_.has_value(); });
  return exit_code_;
}

bool AppProcess::running() {
  std::lock_guard lock(mutex_);
  return !exit_code_.has_value();
}

bool AppProcess::wait_output(const std::string& text, std::chrono::milliseconds timeout, std::size_t times) {
  std::unique_lock lock(mutex_);
  // Counts from the start of the output at each wake-up, so text that came before the call counts
  // too. The end of the process does not cut the wait short.
  return changed_.wait_for(lock, timeout, [&] {
    std::size_t found = 0;
    for (auto at = output_.find(text); at != std::string::npos && found < times; at = output_.find(text, at + 1))
      ++found;
    return found >= times;
  });
}

std::string AppProcess::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

}  // namespace qovra::e2e
