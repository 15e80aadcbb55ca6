#include "host/gtk/find_bar.hpp"

#include <glib/gi18n-lib.h>

#include "host/gtk/accessible.hpp"
#include "host/gtk/screen_style.hpp"
#include "host/gtk/translations.hpp"

namespace qovra::gtk {

namespace {

// Counting stops here; a page with more shows "1000+ matches".
constexpr guint kMaxCount = 1000;
constexpr auto kOptions =
    static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);
constexpr const char* kStyle =
    ".qovra-find { background-color: @theme_bg_color; border: 1px solid @borders; border-top: none;"
    " border-radius: 0 0 6px 6px; padding: 4px 6px; box-shadow: 0 1px 4px alpha(black, 0.15); }"
    ".qovra-find .dim-label { min-width: 9em; }";

// `tooltip` holds one %s, for the key's name as the desktop writes it in
// the user's language. Without a name of its own, an icon button is read out
// by its icon ("Up").
GtkWidget* icon_button(const char* icon, const char* tooltip, guint key, GdkModifierType modifiers,
                       const char* name, const char* description) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gchar* shortcut = gtk_accelerator_get_label(key, modifiers);
  gchar* text = g_strdup_printf(tooltip, shortcut);
  gtk_widget_set_tooltip_text(button, text);
  g_free(text);
  g_free(shortcut);
  describe(button, name, description);
  // A click leaves the keys in the entry; Tab still reaches the button.
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

const char* idle_entry_description() {
  return _("Type the text to find; Enter goes to the next match, Shift+Enter to the previous one");
}

}  // namespace

FindBar::FindBar(GtkOverlay* overlay, WebKitWebView* web_view)
    : overlay_(overlay), web_view_(web_view), finder_(webkit_web_view_get_find_controller(web_view)) {}

bool FindBar::built() const noexcept { return revealer_ != nullptr; }

void FindBar::build() {
  if (built()) return;
  revealer_ = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer_), GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  gtk_widget_set_valign(revealer_, GTK_ALIGN_START);
  gtk_widget_set_halign(revealer_, GTK_ALIGN_END);
  gtk_widget_set_margin_end(revealer_, 24);

  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  bar_ = bar;
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "qovra-find");
  add_screen_style(GTK_WIDGET(overlay_), kStyle);
  describe_group(bar, ATK_ROLE_TOOL_BAR, _("Find bar"), _("Finds text in the page"));

  entry_ = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), _("Find in page"));
  describe(entry_, _("Find in page"), idle_entry_description());
  count_ = gtk_label_new("");
  gtk_style_context_add_class(gtk_widget_get_style_context(count_), "dim-label");
  gtk_label_set_xalign(GTK_LABEL(count_), 0);
  // TRANSLATORS: a button's tooltip; %s is its key, "Shift+F3".
  GtkWidget* previous = icon_button("go-up-symbolic", _("Previous match (%s)"), GDK_KEY_F3, GDK_SHIFT_MASK,
                                    _("Previous match"), _("Goes to the previous match in the page (Shift+F3)"));
  // TRANSLATORS: a button's tooltip; %s is its key, "F3".
  GtkWidget* next = icon_button("go-down-symbolic", _("Next match (%s)"), GDK_KEY_F3, GdkModifierType(0),
                                _("Next match"), _("Goes to the next match in the page (F3)"));
  GtkWidget* close =
      // TRANSLATORS: the find bar's close button's tooltip; %s is its key, "Escape".
      icon_button("window-close-symbolic", _("Close (%s)"), GDK_KEY_Escape, GdkModifierType(0),
                  _("Close find bar"), _("Closes the find bar and goes back to the page (Escape)"));
  gtk_box_pack_start(GTK_BOX(bar), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), count_, FALSE, FALSE, 4);
  for (GtkWidget* button : {previous, next, close}) gtk_box_pack_start(GTK_BOX(bar), button, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(revealer_), bar);
  gtk_widget_show_all(bar);
  gtk_overlay_add_overlay(overlay_, revealer_);
  gtk_widget_show(revealer_);

  // The search entry's own keys: Ctrl+G, Ctrl+Shift+G, Escape and Enter.
  signals_.connect(entry_, "search-changed", G_CALLBACK(on_search_changed), this);
  signals_.connect(entry_, "next-match", G_CALLBACK(on_next), this);
  signals_.connect(entry_, "previous-match", G_CALLBACK(on_previous), this);
  signals_.connect(entry_, "activate", G_CALLBACK(on_next), this);
  signals_.connect(entry_, "stop-search", G_CALLBACK(on_stop), this);
  signals_.connect(entry_, "key-press-event", G_CALLBACK(on_entry_key), this);
  signals_.connect(previous, "clicked", G_CALLBACK(on_previous), this);
  signals_.connect(next, "clicked", G_CALLBACK(on_next), this);
  signals_.connect(close, "clicked", G_CALLBACK(on_stop), this);
  signals_.connect(finder_, "counted-matches", G_CALLBACK(on_counted), this);
  signals_.connect(finder_, "failed-to-find-text", G_CALLBACK(on_failed), this);
  signals_.connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

FindBar::~FindBar() = default;

void FindBar::open() {
  build();
  const bool was_open = gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_));
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), TRUE);
  gtk_widget_grab_focus(entry_);  // selects the whole text, ready to be typed over
  if (!was_open) search();
}

void FindBar::next() {
  if (!built() || !gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return open();
  if (gtk_entry_get_text_length(GTK_ENTRY(entry_)) > 0) webkit_find_controller_search_next(finder_);
}

void FindBar::previous() {
  if (!built() || !gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return open();
  if (gtk_entry_get_text_length(GTK_ENTRY(entry_)) > 0) webkit_find_controller_search_previous(finder_);
}

bool FindBar::close() {
  if (!built() || !gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return false;
  // The keys may be in the entry or on one of the buttons.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(bar_)));
  const bool had_keys = focus != nullptr && (focus == bar_ || gtk_widget_is_ancestor(focus, bar_));
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), FALSE);
  webkit_find_controller_search_finish(finder_);
  if (had_keys) gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return true;
}

void FindBar::search() {
  const std::string text = gtk_entry_get_text(GTK_ENTRY(entry_));
  gtk_style_context_remove_class(gtk_widget_get_style_context(entry_), GTK_STYLE_CLASS_ERROR);
  if (text.empty()) {
    webkit_find_controller_search_finish(finder_);
    gtk_label_set_text(GTK_LABEL(count_), "");
    set_description(entry_, idle_entry_description());
    return;
  }
  webkit_find_controller_search(finder_, text.c_str(), kOptions, kMaxCount);
  webkit_find_controller_count_matches(finder_, text.c_str(), kOptions, kMaxCount);
}

void FindBar::show_count(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(count_), text.c_str());
  // A screen reader presents a new description of the control that has the
  // keys, so the count is heard while typing.
  set_description(entry_, text.c_str());
}

void FindBar::on_search_changed(GtkSearchEntry*, gpointer data) noexcept {
  try {
    static_cast<FindBar*>(data)->search();
  } catch (...) {
  }
}

void FindBar::on_next(GtkWidget*, gpointer data) noexcept { static_cast<FindBar*>(data)->next(); }

void FindBar::on_previous(GtkWidget*, gpointer data) noexcept { static_cast<FindBar*>(data)->previous(); }

void FindBar::on_stop(GtkWidget*, gpointer data) noexcept { static_cast<FindBar*>(data)->close(); }

gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
  // Shift+Enter goes back, as in every browser; the entry knows only Enter.
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                     event->keyval == GDK_KEY_ISO_Enter;
  if (!enter || (event->state & gtk_accelerator_get_default_mod_mask()) != GDK_SHIFT_MASK) return FALSE;
  static_cast<FindBar*>(data)->previous();
  return TRUE;
}

void FindBar::on_counted(WebKitFindController*, guint count, gpointer data) noexcept {
  auto* self = static_cast<FindBar*>(data);
  try {
    if (count == 0) {
      self->show_count(_("No matches"));
      gtk_style_context_add_class(gtk_widget_get_style_context(self->entry_), GTK_STYLE_CLASS_ERROR);
    } else if (count > kMaxCount) {
      self->show_count(
          // TRANSLATORS: more matches than the find bar counts; %u is 1000.
          printf_text(g_dngettext(GETTEXT_PACKAGE, "%u+ match", "%u+ matches", kMaxCount), kMaxCount));
    } else {
      self->show_count(printf_text(g_dngettext(GETTEXT_PACKAGE, "%u match", "%u matches", count), count));
    }
  } catch (...) {
  }
}

void FindBar::on_failed(WebKitFindController*, gpointer data) noexcept {
  auto* self = static_cast<FindBar*>(data);
  if (gtk_entry_get_text_length(GTK_ENTRY(self->entry_)) == 0) return;
  gtk_style_context_add_class(gtk_widget_get_style_context(self->entry_), GTK_STYLE_CLASS_ERROR);
}

void FindBar::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
  auto* self = static_cast<FindBar*>(data);
  // A new page: the old count and highlights mean nothing there.
  if (event != WEBKIT_LOAD_FINISHED || !gtk_revealer_get_reveal_child(GTK_REVEALER(self->revealer_))) return;
  try {
    self->search();
  } catch (...) {
  }
}

}  // namespace qovra::gtk
