/*
 * Turns one value posted by the page's script into posts on a single PageTexts::Delivery: a number
 * or string gives one post, an array one post per element in index order.
 */
#include "host/gtk/page_messages.hpp"

#include <memory>

#include "host/gtk/gobject_ptr.hpp"

namespace qovra::gtk {

namespace {

void post(PageTexts::Delivery& delivery, JSCValue* value) {
  if (jsc_value_is_number(value)) return delivery.post(jsc_value_to_double(value));
  if (!jsc_value_is_string(value)) return delivery.post({});
  // Read as bytes with a length, so a NUL inside the text does not cut it short. The view handed
  // on is valid only until this function returns.
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(jsc_value_to_string_as_bytes(value), g_bytes_unref);
  gsize length = 0;
  const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes.get(), &length));
  delivery.post(std::string_view(chars != nullptr ? chars : "", length));
}

}  // namespace

void deliver_posted(PageTexts& texts, WebKitJavascriptResult* result) noexcept {
  try {
    PageTexts::Delivery delivery(texts);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_array(value)) return post(delivery, value);
    GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
    auto count = static_cast<guint>(jsc_value_to_int32(length.get()));
    // An array inside the array is not unpacked: post() gives it the empty value.
    for (guint i = 0; i < count; ++i) {
      GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(value, i));
      post(delivery, item.get());
    }
  } catch (...) {
  }
}

}  // namespace qovra::gtk
