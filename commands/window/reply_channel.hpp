#pragma once
// A one-shot reply channel from the UI thread to a waiting worker. The
// answering end is shared by the copies of the task posted to the UI thread;
// when the last copy is gone without answering (the window was gone, or the
// loop dropped the task), the waiting worker wakes with nothing.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qovra::commands {

template <class T>
class ReplyChannel {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<T> answer;
    bool closed = false;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { settle(std::nullopt); }

    // Any thread. Only the first answer counts.
    void send(T answer) { settle(std::move(answer)); }

   private:
    void settle(std::optional<T> answer) {
      {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return;
        state_->answer = std::move(answer);
        state_->closed = true;
      }
      state_->changed.notify_all();
    }
    std::shared_ptr<State> state_;
  };

  ReplyChannel() : state_(std::make_shared<State>()), sender_(std::make_shared<Sender>(state_)) {}

  // The answering end, to be moved into the task posted to the UI thread.
  // Taken once; afterwards the channel holds no answering end of its own.
  std::shared_ptr<Sender> take_sender() { return std::move(sender_); }

  // Blocks until answered, or until every answering end is gone.
  std::optional<T> wait() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->closed; });
    return std::move(state_->answer);
  }

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<Sender> sender_;
};

}  // namespace qovra::commands
