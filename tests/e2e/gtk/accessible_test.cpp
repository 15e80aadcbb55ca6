// What a screen reader is told about a control that has been destroyed
// while it still holds the control's accessible object.

#include "host/gtk/accessible.hpp"

#include <gtest/gtest.h>

namespace qovra::gtk {
namespace {

// Checks, for five kinds of GTK widget, that an accessible object which outlives its widget still
// answers with a state set, and that the defunct state is absent while the widget lives and
// present once it is destroyed.
TEST(Accessible, AControlDestroyedWhileAReaderHoldsItSaysItIsGone) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  name_application("QovraChat");
  for (GtkWidget* widget : {gtk_label_new("Done"), gtk_button_new_with_label("Open"), gtk_entry_new(),
                            gtk_toggle_button_new(), gtk_window_new(GTK_WINDOW_TOPLEVEL)}) {
    // Takes over a new widget's floating reference, or adds one to the toplevel window, which GTK
    // itself owns; the unref after the destroy balances either.
    g_object_ref_sink(widget);
    // The reference of its own keeps the accessible valid for the second question, after the
    // widget is gone.
    auto* accessible = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(widget)));
    const char* type = G_OBJECT_TYPE_NAME(accessible);
    AtkStateSet* states = atk_object_ref_state_set(accessible);
    ASSERT_NE(states, nullptr) << type;
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT)) << type;
    g_object_unref(states);

    gtk_widget_destroy(widget);
    g_object_unref(widget);
    states = atk_object_ref_state_set(accessible);
    ASSERT_NE(states, nullptr) << type << " answers no state set: the bridge writes a CRITICAL for it";
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT)) << type;
    g_object_unref(states);
    g_object_unref(accessible);
  }
}

}  // namespace
}  // namespace qovra::gtk
