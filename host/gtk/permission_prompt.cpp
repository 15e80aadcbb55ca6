#include "host/gtk/permission_prompt.hpp"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "host/gtk/accessible.hpp"
#include "host/gtk/translations.hpp"

namespace qovra::gtk {

namespace {

// What a request is for: the kinds it is remembered under and the words
// the question uses.
struct Asked {
  std::string origin;
  std::vector<std::string> kinds;
  std::string question;
};

// Screen capture is asked each time, as browsers do: an answer kept for
// good would let a site record the screen unasked later.
bool kept(std::string_view kind) { return kind != "display-capture"; }

// The kinds whose state a page may query (navigator.permissions.query),
// by the names of that interface.
constexpr std::array kQueryable = {"geolocation", "camera", "microphone", "clipboard-read"};

std::string origin_of_uri(const char* uri) {
  if (uri == nullptr || *uri == '\0') return {};
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  if (origin == nullptr) return {};
  gchar* text = webkit_security_origin_to_string(origin);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  webkit_security_origin_unref(origin);
  return result;
}

// None for requests this prompt leaves to the engine.
std::optional<Asked> describe(WebKitWebView* view, WebKitPermissionRequest* request) {
  Asked asked;
  asked.origin = origin_of_uri(webkit_web_view_get_uri(view));
  // Each question whole, so a translation can order its words freely; %s
  // is the site.
  const char* question = nullptr;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      asked.kinds = {"display-capture"};
      question = audio ? _("Allow “%s” to see and record your screen and its sound?")
                       : _("Allow “%s” to see and record your screen?");
    } else {
      if (audio) asked.kinds.push_back("microphone");
      if (video) asked.kinds.push_back("camera");
      question = audio && video ? _("Allow “%s” to use your microphone and camera?")
                 : audio        ? _("Allow “%s” to use your microphone?")
                                : _("Allow “%s” to use your camera?");
    }
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    asked.kinds = {"geolocation"};
    question = _("Allow “%s” to know your location?");
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    asked.kinds = {"clipboard-read"};
    question = _("Allow “%s” to read what you copied to the clipboard?");
  } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    asked.kinds = {"pointer-lock"};
    question = _("Allow “%s” to lock and hide your mouse pointer?");
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    asked.kinds = {"device-info"};
    question = _("Allow “%s” to see the names of your cameras and microphones?");
  } else if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    const gchar* name =
        webkit_media_key_system_permission_get_name(WEBKIT_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request));
    std::string system = name != nullptr ? name : "";
    asked.kinds = {"media-key-system:" + system};
    asked.question =
        // TRANSLATORS: the first %s is the site, the second the name of the
        // media's protection system.
        printf_text(_("Allow “%s” to play protected media (%s)?"), asked.origin.c_str(), system.c_str());
    return asked;
  } else if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    // Another site, embedded in this one, asks for its own cookies: the
    // answer belongs to the pair.
    auto* access = WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request);
    const gchar* requesting = webkit_website_data_access_permission_request_get_requesting_domain(access);
    const gchar* current = webkit_website_data_access_permission_request_get_current_domain(access);
    if (requesting == nullptr || current == nullptr) return std::nullopt;
    asked.origin = current;
    asked.kinds = {std::string("website-data-access:") + requesting};
    // TRANSLATORS: the first %s is the embedded site asking, the second the
    // site the user is on.
    asked.question = printf_text(_("Allow “%s” to use its cookies and site data while you use “%s”?"),
                                 requesting, current);
    return asked;
  } else {
    // Notifications stay the engine's (denied); nothing else is raised.
    return std::nullopt;
  }
  if (asked.kinds.empty()) return std::nullopt;
  asked.question = printf_text(question, asked.origin.c_str());
  return asked;
}

// The buttons are named by their labels; their descriptions say what each
// answer does, for whoever reaches a button without reading the question.
void describe_answers(GtkDialog* dialog, const std::string& question, bool remembers) {
  // Named by its title, not by GTK's word for its kind ("Question").
  gtk::describe(GTK_WIDGET(dialog), gtk_window_get_title(GTK_WINDOW(dialog)), question);
  set_description(
      gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_ACCEPT),
      remembers ? _("Grants the request, for this site from now on") : _("Grants the request this time"));
  set_description(
      gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_REJECT),
      remembers ? _("Refuses the request, for this site from now on") : _("Refuses the request this time"));
}

}  // namespace

PermissionPrompt::PermissionPrompt(WebKitWebView* view, GtkWindow* parent, PermissionStore* store)
    : view_(view), parent_(parent), store_(store) {
  signals_.connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
  signals_.connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), this);
}

PermissionPrompt::~PermissionPrompt() {
  while (!pending_.empty()) settle(pending_.front().get(), false, false);
}

// Allow when every kind was allowed, deny when any was denied, else none.
static std::optional<bool> remembered(const PermissionStore* store, const std::string& origin,
                                      const std::vector<std::string>& kinds) {
  if (store == nullptr) return std::nullopt;
  bool all_allowed = true;
  for (const auto& kind : kinds) {
    auto decision = kept(kind) ? store->decision(origin, kind) : std::nullopt;
    if (decision == PermissionDecision::Deny) return false;
    if (decision != PermissionDecision::Allow) all_allowed = false;
  }
  if (all_allowed) return true;
  return std::nullopt;
}

void PermissionPrompt::ask(WebKitPermissionRequest* request, std::string origin,
                           std::vector<std::string> kinds, const std::string& question) {
  auto pending = std::make_unique<Pending>();
  pending->owner = this;
  pending->request = GObjectPtr<WebKitPermissionRequest>::ref(request);
  pending->origin = std::move(origin);
  pending->kinds = std::move(kinds);
  bool remembers = store_ != nullptr && std::any_of(pending->kinds.begin(), pending->kinds.end(), kept);
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "%s",
      remembers ? _("Your answer is remembered for this site.") : _("The site asks again next time."));
  gtk_window_set_title(GTK_WINDOW(dialog), _("Permission request"));
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), _("_Deny"), GTK_RESPONSE_REJECT, _("_Allow"),
                         GTK_RESPONSE_ACCEPT, nullptr);
  // Enter must not hand over the microphone by accident.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  describe_answers(GTK_DIALOG(dialog), question, remembers);
  pending->dialog = dialog;
  pending->signals.connect(dialog, "response", G_CALLBACK(on_response), pending.get());
  pending->signals.connect(dialog, "destroy", G_CALLBACK(on_dialog_destroy), pending.get());
  pending_.push_back(std::move(pending));
  gtk_widget_show_all(dialog);
}

void PermissionPrompt::settle(Pending* pending, bool allow, bool remember) {
  if (remember && store_ != nullptr) {
    for (const auto& kind : pending->kinds) {
      if (!kept(kind)) continue;
      auto saved = store_->remember(pending->origin, kind,
                                    allow ? PermissionDecision::Allow : PermissionDecision::Deny);
      if (!saved) g_printerr("QovraChat: %s\n", saved.error().describe().c_str());
    }
  }
  if (allow)
    webkit_permission_request_allow(pending->request.get());
  else
    webkit_permission_request_deny(pending->request.get());
  GtkWidget* dialog = std::exchange(pending->dialog, nullptr);
  pending_.remove_if([pending](const std::unique_ptr<Pending>& p) { return p.get() == pending; });
  if (dialog != nullptr) gtk_widget_destroy(dialog);
  if (remember) settle_answered();
}

void PermissionPrompt::settle_answered() {
  // Requests of the same site for the same thing that came in meanwhile
  // take the answer just given.
  for (bool found = true; found;) {
    found = false;
    for (auto& pending : pending_) {
      if (auto allow = remembered(store_, pending->origin, pending->kinds)) {
        settle(pending.get(), *allow, false);
        found = true;
        break;
      }
    }
  }
}

gboolean PermissionPrompt::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                                 gpointer data) noexcept {
  auto* self = static_cast<PermissionPrompt*>(data);
  try {
    auto asked = describe(view, request);
    if (!asked) return FALSE;
    if (asked->origin.empty()) {
      // A page without an origin (about:blank, data:) has no name to show.
      webkit_permission_request_deny(request);
      return TRUE;
    }
    if (auto allow = remembered(self->store_, asked->origin, asked->kinds)) {
      if (*allow)
        webkit_permission_request_allow(request);
      else
        webkit_permission_request_deny(request);
      return TRUE;
    }
    self->ask(request, std::move(asked->origin), std::move(asked->kinds), asked->question);
    return TRUE;
  } catch (...) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
}

gboolean PermissionPrompt::on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
                                                     gpointer data) noexcept {
  auto* self = static_cast<PermissionPrompt*>(data);
  try {
    const gchar* name = webkit_permission_state_query_get_name(query);
    if (name == nullptr || self->store_ == nullptr ||
        std::find(kQueryable.begin(), kQueryable.end(), std::string_view(name)) == kQueryable.end())
      return FALSE;  // the engine's answer, as before
    gchar* text = webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query));
    std::string origin = text != nullptr ? text : "";
    g_free(text);
    auto decision = self->store_->decision(origin, name);
    webkit_permission_state_query_finish(query, !decision ? WEBKIT_PERMISSION_STATE_PROMPT
                                                : *decision == PermissionDecision::Allow
                                                    ? WEBKIT_PERMISSION_STATE_GRANTED
                                                    : WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

void PermissionPrompt::on_response(GtkDialog*, gint response, gpointer data) noexcept {
  auto* pending = static_cast<Pending*>(data);
  try {
    // Closing the dialog is no answer: deny this once and ask again later.
    bool answered = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
    pending->owner->settle(pending, response == GTK_RESPONSE_ACCEPT, answered);
  } catch (...) {
  }
}

void PermissionPrompt::on_dialog_destroy(GtkWidget*, gpointer data) noexcept {
  // Gone with its window, unanswered.
  auto* pending = static_cast<Pending*>(data);
  pending->dialog = nullptr;
  try {
    pending->owner->settle(pending, false, false);
  } catch (...) {
  }
}

}  // namespace qovra::gtk
