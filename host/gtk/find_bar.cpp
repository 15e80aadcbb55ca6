#include "host/gtk/find_bar.hpp"

#include <glib/gi18n-lib.h>

#include <cmath>

#include "host/gtk/accessible.hpp"
#include "host/gtk/overlay_bar.hpp"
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
    ".qovra-find.bottom { border-top: 1px solid @borders; border-bottom: none; border-radius: 6px 6px 0 0; }"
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

// Room the bar keeps around a match, so its frame does not touch it.
constexpr int kMatchMargin = 4;
// The engine selects the match it goes to; this says where the selection is
// in the viewport, in CSS pixels, or null when it is not in the top document.
// The document's selection cannot hold a range inside a shadow root (it
// shows as collapsed at the host), so such a match is found again through
// the composed range with every open shadow root; one inside a closed root
// stays a range around its host, and its place is "unknown".
constexpr const char* kLocateMatch = R"JS((() => {
  const s = document.getSelection();
  if (!s || s.rangeCount === 0) return null;
  let range = s.getRangeAt(0);
  if (s.isCollapsed) {
    const roots = [];
    const collect = (root) => {
      for (const element of root.querySelectorAll('*'))
        if (element.shadowRoot) { roots.push(element.shadowRoot); collect(element.shadowRoot); }
    };
    collect(document);
    const [composed] = s.getComposedRanges({ shadowRoots: roots });
    if (!composed || composed.collapsed) return null;
    if (composed.startContainer.nodeType !== Node.TEXT_NODE || composed.endContainer.nodeType !== Node.TEXT_NODE)
      return 'unknown';
    range = document.createRange();
    range.setStart(composed.startContainer, composed.startOffset);
    range.setEnd(composed.endContainer, composed.endOffset);
  }
  const r = range.getBoundingClientRect();
  return [r.left, r.top, r.width, r.height];
})())JS";
// A world of its own: the page cannot see or change what the bar asks.
constexpr const char* kWorld = "qovra-find-bar";

struct Corner {
  GtkAlign horizontal;
  GtkAlign vertical;
};
// Where the bar goes, best first: the first that leaves the match clear.
constexpr Corner kCorners[] = {{GTK_ALIGN_END, GTK_ALIGN_START},
                               {GTK_ALIGN_START, GTK_ALIGN_START},
                               {GTK_ALIGN_END, GTK_ALIGN_END},
                               {GTK_ALIGN_START, GTK_ALIGN_END}};

void place(GtkWidget* revealer, GtkWidget* bar, const Corner& corner) {
  gtk_widget_set_halign(revealer, corner.horizontal);
  gtk_widget_set_valign(revealer, corner.vertical);
  gtk_widget_set_margin_start(revealer, corner.horizontal == GTK_ALIGN_START ? kBarEdgeMargin : 0);
  gtk_widget_set_margin_end(revealer, corner.horizontal == GTK_ALIGN_END ? kBarEdgeMargin : 0);
  const bool bottom = corner.vertical == GTK_ALIGN_END;
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer), bottom ? GTK_REVEALER_TRANSITION_TYPE_SLIDE_UP
                                                                  : GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  GtkStyleContext* style = gtk_widget_get_style_context(bar);
  if (bottom) {
    gtk_style_context_add_class(style, "bottom");
  } else {
    gtk_style_context_remove_class(style, "bottom");
  }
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
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  bar_ = bar;
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "qovra-find");
  place(revealer_, bar_, kCorners[0]);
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
  GtkWidget* previous =
      icon_button("go-up-symbolic", _("Previous match (%s)"), GDK_KEY_F3, GDK_SHIFT_MASK, _("Previous match"),
                  _("Goes to the previous match in the page (Shift+F3)"));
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
  signals_.connect(finder_, "found-text", G_CALLBACK(on_found), this);
  signals_.connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
  repaint_behind(revealer_, GTK_WIDGET(web_view_), signals_);
}

FindBar::~FindBar() { g_cancellable_cancel(locating_.get()); }

void FindBar::open() {
  build();
  const bool was_open = gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_));
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), TRUE);
  // Built in this key's press, the entry must be realized before its
  // release arrives: GTK hands the release to the widget with the keys.
  gtk_widget_realize(entry_);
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
  place(revealer_, bar_, kCorners[0]);
  show_match(overlay_, nullptr);
  undock();
  if (had_keys) gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return true;
}

void FindBar::search() {
  const std::string text = gtk_entry_get_text(GTK_ENTRY(entry_));
  gtk_style_context_remove_class(gtk_widget_get_style_context(entry_), GTK_STYLE_CLASS_ERROR);
  if (text.empty()) {
    webkit_find_controller_search_finish(finder_);
    undock();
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

void FindBar::keep_clear_of_match() {
  webkit_web_view_evaluate_javascript(web_view_, kLocateMatch, -1, kWorld, nullptr, locating_.get(),
                                      on_match_located, this);
}

void FindBar::dock() {
  if (!gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return;
  GtkRequisition size{};
  gtk_widget_get_preferred_size(bar_, nullptr, &size);
  place(revealer_, bar_, kCorners[0]);
  show_match(overlay_, nullptr);
  gtk_widget_set_margin_top(GTK_WIDGET(web_view_), size.height);
}

void FindBar::undock() { gtk_widget_set_margin_top(GTK_WIDGET(web_view_), 0); }

void FindBar::move_clear_of(const GdkRectangle& match) {
  if (!gtk_revealer_get_reveal_child(GTK_REVEALER(revealer_))) return;
  undock();
  GtkRequisition size{};
  gtk_widget_get_preferred_size(bar_, nullptr, &size);
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(overlay_));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(overlay_));
  const bool rtl = gtk_widget_get_direction(revealer_) == GTK_TEXT_DIR_RTL;
  const GdkRectangle around{match.x - kMatchMargin, match.y - kMatchMargin, match.width + 2 * kMatchMargin,
                            match.height + 2 * kMatchMargin};
  show_match(overlay_, &around);
  for (const Corner& corner : kCorners) {
    const bool left = (corner.horizontal == GTK_ALIGN_START) != rtl;
    const GdkRectangle bar{left ? kBarEdgeMargin : width - kBarEdgeMargin - size.width,
                           corner.vertical == GTK_ALIGN_START ? 0 : height - size.height, size.width,
                           size.height};
    if (gdk_rectangle_intersect(&bar, &around, nullptr)) continue;
    place(revealer_, bar_, corner);
    return;
  }
  // A match as big as the window: wherever the bar goes, it covers some.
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

void FindBar::on_found(WebKitFindController*, guint, gpointer data) noexcept {
  static_cast<FindBar*>(data)->keep_clear_of_match();
}

void FindBar::on_match_located(GObject* web_view, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  GObjectPtr<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(web_view), result, &error));
  // An error may mean the bar is gone (the answer was cancelled): `data` is
  // not touched then.
  if (error != nullptr) {
    g_error_free(error);
    return;
  }
  auto* self = static_cast<FindBar*>(data);
  if (value && jsc_value_is_string(value.get())) return self->dock();
  if (!value || !jsc_value_is_array(value.get())) return;
  double numbers[4] = {};
  for (guint i = 0; i < 4; ++i) {
    GObjectPtr<JSCValue> number(jsc_value_object_get_property_at_index(value.get(), i));
    numbers[i] = jsc_value_to_double(number.get());
  }
  // CSS pixels to the widget's: the page zoom is the only factor between them.
  const double zoom = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(web_view));
  const int x = static_cast<int>(std::floor(numbers[0] * zoom));
  const int y = static_cast<int>(std::floor(numbers[1] * zoom));
  const GdkRectangle match{x, y, static_cast<int>(std::ceil((numbers[0] + numbers[2]) * zoom)) - x,
                           static_cast<int>(std::ceil((numbers[1] + numbers[3]) * zoom)) - y};
  self->move_clear_of(match);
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
