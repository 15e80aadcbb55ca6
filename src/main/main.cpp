// QovraChat: start reading here.

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "host/platform.hpp"
#include "host/runtime_preamble.hpp"
#include "src/main/startup.hpp"

int main(int argc, char** argv) {
  qovra::install_runtime_preamble();
  auto platform = qovra::make_platform();
  int code = qovra::run_application(*platform, {argv, static_cast<std::size_t>(argc)}, std::cerr);
  // The process ends at once: workers still waiting on the loop are not
  // joined, as the loop will never answer them.
  std::fflush(nullptr);
  std::_Exit(code);
}
