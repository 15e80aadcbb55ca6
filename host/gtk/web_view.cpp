/*
 * Assembles a web view with its scripts and message channel, and carries text both ways. create()
 * fills the content manager with scripts and the message handler before it constructs the view
 * around it. Messages from the page arrive through the handler in the bridge world and go by
 * on_script_message() to texts_; evaluate() runs scripts in the page. After gone(), evaluate()
 * does nothing and current_url() is empty.
 */
#include "host/gtk/web_view.hpp"

#include "host/gtk/page_messages.hpp"
#include "host/gtk/web_view_settings.hpp"
#include "host/top_document_only.hpp"
#include "resources/js_gtk_channel.hpp"
#include "resources/js_gtk_forwarder.hpp"

namespace qovra::gtk {

namespace {

// The script world that holds the bridge's message handler. Page scripts
// run in the main world of their frame and cannot reach it.
constexpr const char* kBridgeWorld = "qovra-bridge";
// Must match the detail in "script-message-received::ipc" in create(); if they differ, messages
// arrive at no callback.
constexpr const char* kMessageHandler = "ipc";

// A null world means the page's own main world. The script is added for every address, and runs
// before the document's own scripts.
void add_top_frame_script(WebKitUserContentManager* content, std::string_view source, const char* world) {
  std::string text = top_document_only(source);
  WebKitUserScript* script =
      world == nullptr ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
                       : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                          nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

WebView::WebView(WindowNotices& notices, std::size_t max_bytes, std::function<void(bool)> mouse)
    : texts_(notices, max_bytes, std::move(mouse)) {}

Result<std::unique_ptr<WebView>> WebView::create(const WindowDescription& description, WebKitWebContext* context,
                                                  WindowNotices& notices, std::function<void(bool)> mouse) {
  std::unique_ptr<WebView> self(new WebView(notices, description.max_message_bytes, std::move(mouse)));
  self->content_.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* content = self->content_.get();
  // The forwarder first, so that it listens before any page script posts.
  auto forwarder =
      std::string(resources::js_gtk_forwarder) + "(" + std::to_string(description.max_message_bytes) + ");";
  // The resource must be an expression that can be called: with a limit of 4096 the text ends in
  // "(4096);".
  add_top_frame_script(content, forwarder, kBridgeWorld);
  add_top_frame_script(content, resources::js_gtk_channel, nullptr);
  for (const auto& script : description.scripts) add_top_frame_script(content, script, nullptr);
  // Connected before the handler is registered, so no message can come in unheard. The callback
  // keeps the raw pointer, which stays valid as the unique_ptr moves to the caller.
  self->signals_.connect(content, "script-message-received::ipc", G_CALLBACK(on_script_message), self.get());
  if (!webkit_user_content_manager_register_script_message_handler_in_world(content, kMessageHandler,
                                                                            kBridgeWorld))
    return fail("the web view's message handler cannot be registered");

  GObjectPtr<WebKitSettings> settings = make_web_view_settings(context, description.settings);
  // Context and content manager can be given only at construction. The new widget's reference is
  // floating and view_ does not claim it: the container it is put in becomes its owner.
  self->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             content, "settings", settings.get(), nullptr));
  if (description.settings.file_drop) {
    self->drop_target_ = std::make_unique<DropTarget>(
        GTK_WIDGET(self->view_), [&notices](FileDropNotice notice) { notices.file_drop(std::move(notice)); });
  } else {
    // The engine makes its view a drop target by itself; this takes that away, so the widget
    // accepts no drops.
    gtk_drag_dest_unset(GTK_WIDGET(self->view_));
  }
  return self;
}

// For when the widget is destroyed: view_ owns nothing, so it must be cleared before anyone uses
// it again.
void WebView::gone() noexcept {
  drop_target_.reset();
  view_ = nullptr;
}

void WebView::evaluate(const std::string& script) const {
  if (view_ == nullptr) return;
  // The explicit length keeps a script with a null byte whole. The script runs asynchronously in
  // the main world, and with no callback its result and errors are dropped.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

std::string WebView::current_url() const {
  if (view_ == nullptr) return {};
  // Null until something is loaded; the string belongs to the view, so it is copied.
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr ? uri : "";
}

void WebView::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) noexcept {
  deliver_posted(static_cast<WebView*>(data)->texts_, result);
}

}  // namespace qovra::gtk
