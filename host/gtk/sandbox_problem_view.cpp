/*
 * Builds a centred column of native widgets over the hidden web view, and takes it away again when
 * destroyed. The constructor leaves both paragraphs empty; show() fills them and can be called
 * again when the problem changes. A click goes through on_clicked() to the caller's try_again,
 * which may destroy the view during the call. The view holds references to the column and the
 * covered widget, so the destructor can still ask for their parents after the window has dropped
 * them.
 */
#include "host/gtk/sandbox_problem_view.hpp"

#include "host/gtk/sandbox_texts.hpp"

namespace qovra::gtk {

namespace {

constexpr int kIconSize = 96;

// Returns null when the window has no icon or scaling fails; the column then simply starts with
// the name.
GtkWidget* icon_of(GtkWindow* window, GtkWidget* any_widget) {
  GdkPixbuf* icon = gtk_window_get_icon(window);
  if (icon == nullptr) return nullptr;
  // Sharp on a HiDPI monitor: the pixels are the monitor's, the size is
  // logical.
  const int scale = gtk_widget_get_scale_factor(any_widget);
  // At scale 2 the pixbuf is 192 pixels wide, and the surface, also given scale 2, draws it at 96
  // logical pixels.
  GObjectPtr<GdkPixbuf> sized(
      gdk_pixbuf_scale_simple(icon, kIconSize * scale, kIconSize * scale, GDK_INTERP_BILINEAR));
  if (!sized) return nullptr;
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(sized.get(), scale, nullptr);
  GtkWidget* image = gtk_image_new_from_surface(surface);
  // The image holds its own reference to the surface, so ours is given up here.
  cairo_surface_destroy(surface);
  return image;
}

GtkWidget* paragraph() {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  // The command to run can be copied.
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  return label;
}

}  // namespace

SandboxProblemView::SandboxProblemView(GtkOverlay* overlay, GtkWidget* covered, GtkWindow* window,
                                       std::function<void()> try_again)
    : covered_(GObjectPtr<GtkWidget>::ref(covered)), try_again_(std::move(try_again)) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  box_ = GObjectPtr<GtkWidget>::ref(box);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  g_object_set(box, "margin", 32, nullptr);
  if (GtkWidget* image = icon_of(window, box)) gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);

  GtkWidget* name = gtk_label_new("QovraChat");
  PangoAttrList* large = pango_attr_list_new();
  pango_attr_list_insert(large, pango_attr_scale_new(1.7));
  pango_attr_list_insert(large, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(GTK_LABEL(name), large);
  pango_attr_list_unref(large);
  gtk_box_pack_start(GTK_BOX(box), name, FALSE, FALSE, 0);

  // The labels and the button are plain pointers: the box owns them once packed.
  what_ = paragraph();
  gtk_box_pack_start(GTK_BOX(box), what_, FALSE, FALSE, 0);
  remedy_ = paragraph();
  gtk_style_context_add_class(gtk_widget_get_style_context(remedy_), "dim-label");
  gtk_box_pack_start(GTK_BOX(box), remedy_, FALSE, FALSE, 0);

  button_ = gtk_button_new_with_label(_(sandbox_text::kTryAgain));
  gtk_style_context_add_class(gtk_widget_get_style_context(button_), "suggested-action");
  gtk_widget_set_halign(button_, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_top(button_, 12);
  gtk_box_pack_start(GTK_BOX(box), button_, FALSE, FALSE, 0);
  signals_.connect(button_, "clicked", G_CALLBACK(on_clicked), this);

  gtk_widget_hide(covered_.get());
  gtk_overlay_add_overlay(overlay, box);
  gtk_widget_show_all(box);
  // Focus comes last, when the button is inside the overlay and shown, so that the keyboard can
  // press it at once.
  gtk_widget_grab_focus(button_);
}

SandboxProblemView::~SandboxProblemView() {
  // There is no parent left if the window's destruction has already emptied the overlay.
  if (GtkWidget* parent = gtk_widget_get_parent(box_.get()))
    gtk_container_remove(GTK_CONTAINER(parent), box_.get());
  // Unless the window is gone with it.
  if (gtk_widget_get_parent(covered_.get()) != nullptr) gtk_widget_show(covered_.get());
}

void SandboxProblemView::show(const SandboxProblem& problem) {
  // Set as plain text, not markup, so a "<" or "&" in the tool's error message appears as it is.
  gtk_label_set_text(GTK_LABEL(what_), problem.what.c_str());
  gtk_label_set_text(GTK_LABEL(remedy_), problem.remedy.c_str());
}

void SandboxProblemView::on_clicked(GtkButton*, gpointer data) noexcept {
  auto* self = static_cast<SandboxProblemView*>(data);
  try {
    // May destroy this view.
    auto try_again = self->try_again_;
    // Runs the local copy: destroying the view also destroys its try_again_, which must not happen
    // to a function still running. For the same reason `self` is not touched after this call.
    try_again();
  } catch (...) {
  }
}

}  // namespace qovra::gtk
