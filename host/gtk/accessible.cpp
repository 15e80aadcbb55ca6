#include "host/gtk/accessible.hpp"

#include <gtk/gtk-a11y.h>

#include <cstdarg>
#include <memory>
#include <utility>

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

// GTK's accessibles of a label, a button, an entry, a window (and a few
// more) answer no state set at all once their control is destroyed, and the accessibility
// bridge, asked by a screen reader about one in that moment, writes two
// CRITICALs; ATK's answer for an object whose control is gone is DEFUNCT.
using StateGetter = AtkStateSet* (*)(AtkObject*);
constexpr std::size_t kAnswersWhenGone = 7;
StateGetter toolkit_states[kAnswersWhenGone] = {};

template <std::size_t N>
AtkStateSet* states_or_defunct(AtkObject* accessible) {
  if (gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)) == nullptr) {
    AtkStateSet* states = atk_state_set_new();
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  return toolkit_states[N](accessible);
}

template <std::size_t... N>
void answer_defunct_when_gone(std::index_sequence<N...>) {
  const GType types[] = {GTK_TYPE_LABEL_ACCESSIBLE,         GTK_TYPE_BUTTON_ACCESSIBLE,
                         GTK_TYPE_TOGGLE_BUTTON_ACCESSIBLE, GTK_TYPE_ENTRY_ACCESSIBLE,
                         GTK_TYPE_WINDOW_ACCESSIBLE,        GTK_TYPE_CHECK_MENU_ITEM_ACCESSIBLE,
                         GTK_TYPE_EXPANDER_ACCESSIBLE};
  static_assert(sizeof types / sizeof types[0] == kAnswersWhenGone);
  const StateGetter answers[] = {states_or_defunct<N>...};
  for (std::size_t i = 0; i < kAnswersWhenGone; ++i) {
    // Kept for the program's life: the patched class must not go away.
    auto* object_class = ATK_OBJECT_CLASS(g_type_class_ref(types[i]));
    if (object_class->ref_state_set == answers[i]) continue;
    toolkit_states[i] = object_class->ref_state_set;
    object_class->ref_state_set = answers[i];
  }
}

}  // namespace

void name_application(const std::string& name) {
  answer_defunct_when_gone(std::make_index_sequence<kAnswersWhenGone>());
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
