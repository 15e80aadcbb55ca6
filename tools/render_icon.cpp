// Build tool: renders an SVG file into a square image and writes it either
// as raw straight (not premultiplied) 8-bit RGBA, rows top to bottom, or, for
// an output name ending in ".png", as a PNG file.
// Usage: qovra-render-icon <input.svg> <side> <output.rgba|output.png>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// These deleters let main hold the library objects in unique_ptr, so each return path, early
// failures included, releases what was acquired up to then.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// Returns the exit status instead of exiting, so that main can return it and its unique_ptr locals
// still get destroyed.
int die(const std::string& message) {
  std::fprintf(stderr, "qovra-render-icon: %s\n", message.c_str());
  return EXIT_FAILURE;
}

// Cairo holds native-endian premultiplied ARGB in 32-bit words.
std::vector<std::uint8_t> to_straight_rgba(cairo_surface_t* surface, int side) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are stepped by the stride cairo reports, in bytes, since a row may be padded beyond side
  // * 4.
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<std::uint8_t> out;
  // The cast comes first so that the product is computed in size_t and not in int.
  out.reserve(static_cast<std::size_t>(side) * side * 4);
  for (int y = 0; y < side; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < side; ++x) {
      const std::uint32_t argb = row[x];
      const unsigned a = argb >> 24;
      // Undoes the premultiplication, with a / 2 added to round to nearest: alpha 128 and stored
      // 64 give (16320 + 64) / 128 = 128. A fully transparent pixel would divide by zero, so its
      // colour becomes 0.
      const auto straight = [a](unsigned premultiplied) {
        return a == 0 ? 0u : (premultiplied * 255 + a / 2) / a;
      };
      out.push_back(static_cast<std::uint8_t>(straight((argb >> 16) & 0xff)));
      out.push_back(static_cast<std::uint8_t>(straight((argb >> 8) & 0xff)));
      out.push_back(static_cast<std::uint8_t>(straight(argb & 0xff)));
      out.push_back(static_cast<std::uint8_t>(a));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return die("usage: qovra-render-icon <input.svg> <side> <output.rgba|output.png>");
  // Text without a leading number gives 0 here and is refused below.
  const int side = std::atoi(argv[2]);
  if (side <= 0) return die("side must be a positive number");

  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> svg(rsvg_handle_new_from_file(argv[1], &error));
  if (!svg) {
    const std::string why = error != nullptr ? error->message : "unknown error";
    // The message is copied into a string first, because this call frees it.
    g_clear_error(&error);
    return die(std::string("cannot read ") + argv[1] + ": " + why);
  }

  // A new image surface starts fully transparent, so whatever the drawing leaves unpainted keeps
  // alpha 0.
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
  std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
  const RsvgRectangle viewport{0, 0, static_cast<double>(side), static_cast<double>(side)};
  if (!rsvg_handle_render_document(svg.get(), cr.get(), &viewport, &error)) {
    const std::string why = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return die(std::string("cannot render ") + argv[1] + ": " + why);
  }
  // Pending drawing must reach the pixel memory before to_straight_rgba reads it directly.
  cairo_surface_flush(surface.get());

  const std::string output = argv[3];
  // The PNG branch hands over the premultiplied surface as it is, since cairo converts to straight
  // alpha itself when writing PNG.
  if (output.size() > 4 && output.compare(output.size() - 4, 4, ".png") == 0) {
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), argv[3]);
    if (status != CAIRO_STATUS_SUCCESS)
      return die("cannot write " + output + ": " + cairo_status_to_string(status));
    return EXIT_SUCCESS;
  }

  const std::vector<std::uint8_t> rgba = to_straight_rgba(surface.get(), side);
  std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::fopen(argv[3], "wb"), &std::fclose);
  if (!out) return die(std::string("cannot write ") + argv[3]);
  // On a short write the unique_ptr still closes the file. Otherwise release() gives up ownership,
  // so the file is closed once, and the result of fclose reveals buffered data that could not be
  // written.
  if (std::fwrite(rgba.data(), 1, rgba.size(), out.get()) != rgba.size() || std::fclose(out.release()) != 0) {
    return die(std::string("cannot write ") + argv[3]);
  }
  return EXIT_SUCCESS;
}
