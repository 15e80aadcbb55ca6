/*
 * Speaks a line protocol with the compositor: every act is one request line followed by a wait for
 * one answer line. Answers carry nothing that the code matches to a request, so they are paired by
 * order alone and calls must not overlap.
 */
#include "support/compositor.hpp"

#include <poll.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <thread>

namespace qovra::e2e {

std::string Compositor::ask(const std::string& request) {
  std::string line = request + "\n";
  if (write(control_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("the compositor's control socket is closed");
  std::string answer;
  char c;
  // The 10 seconds apply to each byte, not to the line. A timeout or a closed socket ends the loop
  // with whatever has come, perhaps nothing.
  pollfd readable{control_, POLLIN, 0};
  while (poll(&readable, 1, 10000) == 1 && read(control_, &c, 1) == 1 && c != '\n') answer += c;
  return answer;
}

std::optional<Toplevel> Compositor::toplevel() {
  std::istringstream answer(ask("toplevel"));
  std::string word;
  Toplevel t;
  int focused = 0;
  if (!(answer >> word) || word != "toplevel") return std::nullopt;
  // For example, "toplevel 42 0 0 800 600 852 652 1 1 name" gives process 42, an 800 x 600 window
  // on an 852 x 652 surface, scale 1, focused.
  answer >> t.pid >> t.geometry.x >> t.geometry.y >> t.geometry.width >> t.geometry.height >>
      t.surface_width >> t.surface_height >> t.scale >> focused >> t.app_id;
  t.focused = focused != 0;
  return t;
}

std::optional<Toplevel> Compositor::wait_toplevel(pid_t pid, std::chrono::milliseconds timeout,
                                                  const std::function<bool(const Toplevel&)>& wanted) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Asks at least once, even with a zero timeout.
  do {
    if (auto shown = toplevel(); shown && shown->pid == pid && (!wanted || wanted(*shown))) return shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void Compositor::resize(int width, int height) {
  ask("resize " + std::to_string(width) + " " + std::to_string(height));
}

void Compositor::move(int x, int y) { ask("move " + std::to_string(x) + " " + std::to_string(y)); }

void Compositor::focus(bool focused) { ask(focused ? "focus 1" : "focus 0"); }

void Compositor::maximize() { ask("maximize"); }

void Compositor::request_close() { ask("close"); }

}  // namespace qovra::e2e
