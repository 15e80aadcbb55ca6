#include "commands/window/query_task.hpp"

#include <memory>

#include "commands/window/query_json.hpp"
#include "commands/window/reply_channel.hpp"

namespace qovra::commands {

namespace {

constexpr std::string_view kWebviewNotFound = "webview not found: invalid label or it was closed";
constexpr std::string_view kRuntimeError = "runtime error";
constexpr std::string_view kSendFailed = "failed to send message to the webview";
constexpr std::string_view kReceiveFailed = "failed to receive message from webview";

}  // namespace

Result<Json> run_window_query(const CallContext& call, const std::optional<std::string>& label,
                              WindowQuery query) {
  std::shared_ptr<Window> target = call.window;
  if (label) {
    target = call.services.windows.find(*label);
    if (target == nullptr) return fail(std::string(kWebviewNotFound));
  }

  ReplyChannel<QueryAnswer> reply;
  bool posted = target->ui().post([target, query, sender = reply.take_sender()] {
    // A window destroyed before the loop got here answers nothing.
    if (const WindowHost* host = target->host()) sender->send(host->answer(query));
  });
  if (!posted) return fail(std::string(kRuntimeError), Error(std::string(kSendFailed)));

  std::optional<QueryAnswer> answer = reply.wait();
  if (!answer) return fail(std::string(kRuntimeError), Error(std::string(kReceiveFailed)));
  return to_json(*answer);
}

}  // namespace qovra::commands
