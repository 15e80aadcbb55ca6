#pragma once
// The process's first thread, recorded before main() runs.

namespace qovra {

// Any thread. True on the thread that ran the program's static
// initialisers, which is the process's first thread.
bool on_main_thread() noexcept;

}  // namespace qovra
