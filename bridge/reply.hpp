#pragma once
// Settling a page call: every call that expects an answer gets exactly one
// ReplyHandle, and settling consumes it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.hpp"

#include "host/window_registry.hpp"

namespace qovra {

// Names the page global window["_<id>"].
using CallbackId = std::uint64_t;

// Objects and arrays written longer than this reach the page as a quoted
// text for JSON.parse, which engines read faster than a literal that long.
inline constexpr std::size_t kLiteralReplyLimit = 10240;
// A quoted text of this length or more is not built (engines cap the length
// of a string); the literal is used instead.
inline constexpr std::size_t kQuotedReplyLimit = 1073741822;

// The reply script that calls window["_<id>"] with `value`, or warns in the
// console when the page no longer has that callback. If `value` cannot be
// written as JSON the script goes to `error_id` with the writing error text.
std::string build_reply_script(CallbackId id, CallbackId error_id, const Json& value);

// The same script around `json`, already written compactly. The quoted-text
// limit is a parameter so that tests can reach it without a gigabyte.
std::string build_reply_script_from_json(CallbackId id, std::string_view json,
                                         std::size_t quoted_limit = kQuotedReplyLimit);

class ReplyHandle {
 public:
  ReplyHandle(std::shared_ptr<Window> window, CallbackId success, CallbackId error)
      : window_(std::move(window)), success_(success), error_(error) {}
  ReplyHandle(ReplyHandle&&) noexcept = default;
  ReplyHandle& operator=(ReplyHandle&&) noexcept = default;
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  // Dropped unsettled: nothing is sent.
  ~ReplyHandle() = default;

  // Any thread. Each hands the reply script to the window; a failure to
  // hand it over (window gone) is ignored. A handle already settled or moved
  // from sends nothing.
  void resolve(const Json& value) &&;
  void reject(const Json& value) &&;

  const std::shared_ptr<Window>& window() const noexcept { return window_; }
  CallbackId success_id() const noexcept { return success_; }
  CallbackId error_id() const noexcept { return error_; }

 private:
  void settle(CallbackId id, const Json& value);

  std::shared_ptr<Window> window_;  // null once settled
  CallbackId success_;
  CallbackId error_;
};

}  // namespace qovra
