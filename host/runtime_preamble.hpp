#pragma once
// What runs before the start-up sequence: a stack overflow is reported
// instead of ending the process silently. Each target system has its own
// implementation, chosen by the build.

namespace qovra {

// Main thread, once, before the start-up sequence. A fault on the main
// thread's stack guard (on Windows, a stack overflow of any thread) writes
// "thread '<name>' has overflowed its stack" to standard error and aborts;
// any other fault keeps its default handling. Where the system names
// threads, the main thread is named "main". Standard output and error
// write their line feeds unchanged (on Windows, not as CR LF).
void install_runtime_preamble() noexcept;

}  // namespace qovra
