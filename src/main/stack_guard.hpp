#pragma once
// Reports a stack overflow of the main thread instead of dying silently.

namespace qovra {

// Main thread, once, before the start-up sequence. Gives the thread an
// alternate signal stack and a SIGSEGV handler that reports a hit on the
// stack's guard page and aborts; any other fault keeps its default action.
void install_stack_guard() noexcept;

}  // namespace qovra
