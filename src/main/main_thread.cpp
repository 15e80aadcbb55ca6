#include "src/main/main_thread.hpp"

#include <thread>

namespace qovra {

namespace {

// Static initialisers run on the process's first thread, before main().
const std::thread::id main_thread_id = std::this_thread::get_id();

}  // namespace

bool on_main_thread() noexcept { return std::this_thread::get_id() == main_thread_id; }

}  // namespace qovra
