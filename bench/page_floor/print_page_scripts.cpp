// Prints what the main window's page gets before its own scripts run, for
// a bare engine to carry the same page-side work: the channel's window.ipc
// (posting straight to the engine's handler, as the bare client has no
// private world) and the program's page scripts, in injection order.

#include <iostream>

#include "bridge/page_names.hpp"
#include "bridge/page_scripts.hpp"
#include "src/config/app_config.hpp"

int main() {
  auto config = qovra::build_app_config();
  if (!config) {
    std::cerr << config.error().describe() << '\n';
    return 1;
  }
  std::cout << "Object.defineProperty(window, 'ipc', {value: Object.freeze({postMessage: "
               "s => window.webkit.messageHandlers.ipc.postMessage(s)})});\n";
  for (const auto& script :
       qovra::build_page_scripts(**config, qovra::PageNames::generate(), "main", {"main"}))
    std::cout << script << "\n;\n";
  return 0;
}
