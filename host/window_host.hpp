#pragma once
// The seam between the portable core and one platform window with its web
// view. Implemented by the platform layer (host/gtk); the core holds it only
// through Window (window_registry.hpp).

#include <string>

#include "host/window_query.hpp"

namespace qovra {

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // UI thread only. Hands `script` to the web view for the current top-level
  // document; its result and any script error are ignored.
  virtual void evaluate_script(std::string script) = 0;

  // UI thread only. The address of the document the web view shows now.
  virtual std::string current_url() const = 0;

  // UI thread only. Answers one window query from the live window.
  virtual QueryAnswer answer(WindowQuery query) const = 0;
};

}  // namespace qovra
