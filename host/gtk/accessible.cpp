#include "host/gtk/accessible.hpp"

#include <cstdarg>
#include <memory>

namespace qovra::gtk {

namespace {

using NameGetter = const gchar* (*)(AtkObject*);
NameGetter toolkit_root_name = nullptr;

// GTK's root object answers its name from the program name and ignores a
// name set on it; this lets a set name win, as it does on every other
// object, and otherwise answers as GTK would.
const gchar* root_name(AtkObject* root) {
  if (root->name != nullptr) return root->name;
  return toolkit_root_name != nullptr ? toolkit_root_name(root) : nullptr;
}

}  // namespace

void name_application(const std::string& name) {
  g_set_application_name(name.c_str());
  AtkObject* root = atk_get_root();
  if (root == nullptr) return;  // no accessibility bridge in this process
  auto* root_class = ATK_OBJECT_GET_CLASS(root);
  if (root_class->get_name != root_name) {
    toolkit_root_name = root_class->get_name;
    root_class->get_name = root_name;
  }
  atk_object_set_name(root, name.c_str());
}

void describe(GtkWidget* widget, const std::string& name, const std::string& description) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  atk_object_set_name(accessible, name.c_str());
  atk_object_set_description(accessible, description.c_str());
}

void set_description(GtkWidget* widget, const std::string& description) {
  atk_object_set_description(gtk_widget_get_accessible(widget), description.c_str());
}

void describe_group(GtkWidget* widget, AtkRole role, const std::string& name,
                    const std::string& description) {
  atk_object_set_role(gtk_widget_get_accessible(widget), role);
  describe(widget, name, description);
}

std::string format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::unique_ptr<gchar, decltype(&g_free)> text(g_strdup_vprintf(format, arguments), g_free);
  va_end(arguments);
  return text ? std::string(text.get()) : std::string();
}

}  // namespace qovra::gtk
