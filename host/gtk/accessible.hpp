#pragma once
// What assistive technologies (screen readers, switch access) are told
// about the program and its own controls, through ATK, which GTK bridges to
// the desktop's accessibility bus. UI thread only.

#include <gtk/gtk.h>

#include <string>

namespace qovra::gtk {

// The program's name in the accessibility tree. GTK names the tree's root
// after the program name, which is the desktop entry's identifier; this
// leaves that identifier to the window class and gives people the
// product's name. Also has a control destroyed while a screen reader still
// holds it answer that it is gone. Call once, after GTK is initialised.
void name_application(const std::string& name);

// The accessible name (what the control is) and description (what it does)
// of `widget`, in place of what GTK would derive from its icon or label.
void describe(GtkWidget* widget, const std::string& name, const std::string& description);

// Only the description, for a control whose visible label names it well.
void set_description(GtkWidget* widget, const std::string& description);

// The same with a role of ATK's, for a container that groups controls.
void describe_group(GtkWidget* widget, AtkRole role, const std::string& name, const std::string& description);

// A translated text with printf-style arguments, as one std::string.
std::string format(const char* format, ...) G_GNUC_PRINTF(1, 2);

}  // namespace qovra::gtk
