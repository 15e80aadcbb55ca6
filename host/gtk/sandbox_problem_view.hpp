#pragma once
// What a window shows in place of its web view while the web page sandbox
// cannot start: the product's icon and name, what is wrong, how to fix it,
// and a "Try again" button. Native widgets, as no web page can be shown.
// UI thread only.

#include <gtk/gtk.h>

#include <functional>

#include "host/gtk/gobject_ptr.hpp"
#include "host/gtk/sandbox.hpp"

namespace qovra::gtk {

class SandboxProblemView {
 public:
  // Lays the view over `overlay` and hides `covered` (the web view) until
  // the view goes. `try_again` runs on the button.
  SandboxProblemView(GtkOverlay* overlay, GtkWidget* covered, GtkWindow* window, std::function<void()> try_again);
  // Shows the web view again.
  ~SandboxProblemView();
  SandboxProblemView(const SandboxProblemView&) = delete;
  SandboxProblemView& operator=(const SandboxProblemView&) = delete;

  void show(const SandboxProblem& problem);

 private:
  static void on_clicked(GtkButton*, gpointer self) noexcept;

  GObjectPtr<GtkWidget> covered_;
  GObjectPtr<GtkWidget> box_;
  GtkWidget* what_ = nullptr;
  GtkWidget* remedy_ = nullptr;
  GtkWidget* button_ = nullptr;
  std::function<void()> try_again_;
  SignalConnections signals_;
};

}  // namespace qovra::gtk
