/*
 * Writes the root window to a PNG through GDK, which is initialised once, on the first call;
 * failures are recorded as non-fatal test failures, so the test carries on.
 */
#include "support/screenshot.hpp"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

namespace qovra::e2e {

void save_screenshot(const std::filesystem::path& file) {
  static const bool ready = gdk_init_check(nullptr, nullptr);
  if (!ready) {
    ADD_FAILURE() << "no display for a screenshot";
    return;
  }
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* picture =
      gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  GError* error = nullptr;
  // Without a picture the save is skipped and error stays null, so the message then has no reason
  // attached.
  if (picture == nullptr || !gdk_pixbuf_save(picture, file.c_str(), "png", &error, nullptr))
    ADD_FAILURE() << "cannot save " << file << (error != nullptr ? std::string(": ") + error->message : "");
  if (error != nullptr) g_error_free(error);
  if (picture != nullptr) g_object_unref(picture);
}

}  // namespace qovra::e2e
