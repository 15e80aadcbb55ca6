// Tool: saves a rectangle of the X screen, or all of it, as a PNG file; the
// project's screenshots are taken with it under Xvfb.
// Usage: qovra-screen-shot <output.png> [<x> <y> <width> <height>]
#include <gdk/gdk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

int die(const std::string& message) {
  std::fprintf(stderr, "qovra-screen-shot: %s\n", message.c_str());
  return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) return die("usage: qovra-screen-shot <output.png> [<x> <y> <width> <height>]");
  if (!gdk_init_check(nullptr, nullptr)) return die("the display cannot be opened");
  GdkWindow* root = gdk_get_default_root_window();
  int x = 0, y = 0, width = gdk_window_get_width(root), height = gdk_window_get_height(root);
  if (argc == 6) {
    x = std::atoi(argv[2]);
    y = std::atoi(argv[3]);
    width = std::atoi(argv[4]);
    height = std::atoi(argv[5]);
    if (width <= 0 || height <= 0) return die("width and height must be positive numbers");
  }
  std::unique_ptr<GdkPixbuf, GObjectUnref> picture(gdk_pixbuf_get_from_window(root, x, y, width, height));
  if (!picture) return die("the rectangle is not on the screen");
  GError* error = nullptr;
  if (!gdk_pixbuf_save(picture.get(), argv[1], "png", &error, "compression", "9", nullptr)) {
    const std::string why = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return die(std::string("cannot write ") + argv[1] + ": " + why);
  }
  return EXIT_SUCCESS;
}
