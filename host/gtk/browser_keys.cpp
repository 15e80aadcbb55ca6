#include "host/gtk/browser_keys.hpp"

#include "host/gtk/find_bar.hpp"
#include "host/gtk/print.hpp"

namespace qovra::gtk {

namespace {

constexpr guint kNone = 0;
constexpr guint kCtrl = GDK_CONTROL_MASK;
constexpr guint kShift = GDK_SHIFT_MASK;
constexpr guint kAlt = GDK_MOD1_MASK;

// A paste event with the clipboard's image as its one file, named as
// browsers name it, at the element that has the keys; a text field keeps
// the engine's own paste.
constexpr const char* kPasteImage = R"JS(
  let target = document.activeElement || document.body;
  while (target.shadowRoot && target.shadowRoot.activeElement) target = target.shadowRoot.activeElement;
  if (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)) return;
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const data = new DataTransfer();
  data.items.add(new File([bytes], 'image.png', { type: 'image/png' }));
  target.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true, composed: true }));
)JS";
// A world of its own: the page sees the event, not the script.
constexpr const char* kPasteWorld = "qovra-paste";

// X's mouse buttons 8 and 9 are the side buttons, back and forward.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

}  // namespace

BrowserKeys::BrowserKeys(GtkWindow* window, WebKitWebView* web_view, FindBar& find)
    : window_(window), web_view_(web_view), find_(find) {
  // The web view hands every key to the page first and claims it; a key the
  // page did not handle comes through the window a second time, and only
  // then does it reach a handler that runs after the window's own.
  signals_.connect_after(window_, "key-press-event", G_CALLBACK(on_key_after_page), this);
  signals_.connect(window_, "key-press-event", G_CALLBACK(on_key_before_page), this);
  signals_.connect(web_view_, "button-press-event", G_CALLBACK(on_button_press), this);
}

BrowserKeys::~BrowserKeys() { *alive_ = false; }

bool BrowserKeys::act(Action action) {
  switch (action) {
    case Action::Reload:
      webkit_web_view_reload(web_view_);
      return true;
    case Action::ReloadBypassingCache:
      webkit_web_view_reload_bypass_cache(web_view_);
      return true;
    case Action::Back:
      if (!webkit_web_view_can_go_back(web_view_)) return false;
      webkit_web_view_go_back(web_view_);
      return true;
    case Action::Forward:
      if (!webkit_web_view_can_go_forward(web_view_)) return false;
      webkit_web_view_go_forward(web_view_);
      return true;
    case Action::Find:
      find_.open();
      return true;
    case Action::FindNext:
      find_.next();
      return true;
    case Action::FindPrevious:
      find_.previous();
      return true;
    case Action::CloseFind:
      return find_.close();
    case Action::Print:
      print_page(web_view_, window_);
      return true;
    case Action::PasteImage:
      // The engine's paste event outside a text field carries nothing of
      // an image on the clipboard: after it, the image comes as a browser
      // gives it, the file of a paste event. The key goes on to the page.
      // Some owners (xclip) answer any target with their text, so the
      // image is asked for only when the owner lists it.
      gtk_clipboard_request_targets(gtk_widget_get_clipboard(GTK_WIDGET(web_view_), GDK_SELECTION_CLIPBOARD),
                                    on_clipboard_targets, new PasteRequest{alive_, this});
      return false;
  }
  return false;
}

namespace {

enum class Turn { AfterPage, BeforePage };

}  // namespace

// Alt+Left and Alt+Right go before the page: the engine takes every Alt+arrow
// the page declines as its own keyboard scrolling, so after the page they
// would never come. Ctrl+V, which the engine always claims, is seen before
// the page and goes on to it.
std::optional<BrowserKeys::Action> BrowserKeys::binding_for(const GdkEventKey* event, bool before_page) {
  struct Entry {
    guint keyval;
    guint modifiers;
    Turn turn;
    Action action;
  };
  static constexpr Entry kBindings[] = {
      {GDK_KEY_F5, kNone, Turn::AfterPage, Action::Reload},
      {GDK_KEY_r, kCtrl, Turn::AfterPage, Action::Reload},
      {GDK_KEY_Reload, kNone, Turn::AfterPage, Action::Reload},
      {GDK_KEY_F5, kCtrl, Turn::AfterPage, Action::ReloadBypassingCache},
      {GDK_KEY_r, kCtrl | kShift, Turn::AfterPage, Action::ReloadBypassingCache},
      {GDK_KEY_Left, kAlt, Turn::BeforePage, Action::Back},
      {GDK_KEY_Back, kNone, Turn::AfterPage, Action::Back},
      {GDK_KEY_Right, kAlt, Turn::BeforePage, Action::Forward},
      {GDK_KEY_Forward, kNone, Turn::AfterPage, Action::Forward},
      {GDK_KEY_f, kCtrl, Turn::AfterPage, Action::Find},
      {GDK_KEY_F3, kNone, Turn::AfterPage, Action::FindNext},
      {GDK_KEY_g, kCtrl, Turn::AfterPage, Action::FindNext},
      {GDK_KEY_F3, kShift, Turn::AfterPage, Action::FindPrevious},
      {GDK_KEY_g, kCtrl | kShift, Turn::AfterPage, Action::FindPrevious},
      {GDK_KEY_Escape, kNone, Turn::AfterPage, Action::CloseFind},
      {GDK_KEY_p, kCtrl, Turn::AfterPage, Action::Print},
      {GDK_KEY_v, kCtrl, Turn::BeforePage, Action::PasteImage},
  };
  // Shift turns "r" into "R"; the binding names the key, not the letter.
  const guint keyval = gdk_keyval_to_lower(event->keyval);
  // Under a second layout (Cyrillic, Greek...) Ctrl+R is still the key
  // that gives "r" in the first.
  guint first_layout = keyval;
  if (event->group != 0 &&
      gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_window_get_display(event->window)),
                                          event->hardware_keycode, static_cast<GdkModifierType>(event->state),
                                          0, &first_layout, nullptr, nullptr, nullptr))
    first_layout = gdk_keyval_to_lower(first_layout);
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const Turn turn = before_page ? Turn::BeforePage : Turn::AfterPage;
  for (guint key : {keyval, first_layout})
    for (const Entry& binding : kBindings)
      if (binding.keyval == key && binding.modifiers == modifiers && binding.turn == turn)
        return binding.action;
  return std::nullopt;
}

gboolean BrowserKeys::on_key_before_page(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
  try {
    if (auto action = binding_for(event, true)) return static_cast<BrowserKeys*>(data)->act(*action);
  } catch (...) {
  }
  return FALSE;
}

gboolean BrowserKeys::on_key_after_page(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
  try {
    if (auto action = binding_for(event, false)) return static_cast<BrowserKeys*>(data)->act(*action);
  } catch (...) {
  }
  return FALSE;
}

void BrowserKeys::on_clipboard_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count,
                                       gpointer data_self) noexcept {
  std::unique_ptr<PasteRequest> request(static_cast<PasteRequest*>(data_self));
  if (!*request->alive || targets == nullptr) return;
  const GdkAtom png = gdk_atom_intern_static_string("image/png");
  for (gint i = 0; i < count; ++i)
    if (targets[i] == png) {
      gtk_clipboard_request_contents(clipboard, png, on_clipboard_image, request.release());
      return;
    }
}

namespace {

// What the owner sends as "image/png" reaches the page only if it is one.
bool decodes_as_image(const guchar* bytes, gint length) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_mime_type("image/png", nullptr));
  if (!loader) return false;
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes, static_cast<gsize>(length), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  return written && closed && gdk_pixbuf_loader_get_pixbuf(loader.get()) != nullptr;
}

}  // namespace

void BrowserKeys::on_clipboard_image(GtkClipboard*, GtkSelectionData* data, gpointer data_self) noexcept {
  std::unique_ptr<PasteRequest> request(static_cast<PasteRequest*>(data_self));
  gint length = 0;
  const guchar* bytes = data != nullptr ? gtk_selection_data_get_data_with_length(data, &length) : nullptr;
  if (!*request->alive || bytes == nullptr || length <= 0) return;
  try {
    if (!decodes_as_image(bytes, length)) return;
    gchar* encoded = g_base64_encode(bytes, static_cast<gsize>(length));
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "png", g_variant_new_take_string(encoded));
    webkit_web_view_call_async_javascript_function(request->keys->web_view_, kPasteImage, -1,
                                                   g_variant_builder_end(&arguments), kPasteWorld, nullptr,
                                                   nullptr, nullptr, nullptr);
  } catch (...) {
  }
}

gboolean BrowserKeys::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) noexcept {
  if (event->button != kBackButton && event->button != kForwardButton) return FALSE;
  // A double click of a side button is two presses, each already a step.
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  auto* self = static_cast<BrowserKeys*>(data);
  try {
    self->act(event->button == kBackButton ? Action::Back : Action::Forward);
  } catch (...) {
  }
  return TRUE;
}

}  // namespace qovra::gtk
