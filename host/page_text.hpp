#pragma once
// What a text the top-level document posted is to the host: one of the two
// mouse notices of the channel script, a text too long to read, or a text
// for the bridge. Both platform layers classify with this one rule.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <variant>

#include "host/script_batch.hpp"
#include "host/window_notices.hpp"

namespace qovra {

inline constexpr std::string_view kLeftMouseDownText = "__WEBVIEW_LEFT_MOUSE_DOWN__";
inline constexpr std::string_view kMouseMoveText = "__WEBVIEW_MOUSE_MOVE__";

enum class PageTextKind {
  LeftMouseDown,  // the host's own: never reaches the bridge
  MouseMove,      // the host's own: never reaches the bridge
  OverLimit,      // longer than `max_bytes` of UTF-8: refused, kept in the page
  Bridge,
};

// `text` is UTF-8.
PageTextKind classify_page_text(std::string_view text, std::size_t max_bytes);

// One thing the top-level document posted: a text (UTF-8), the length in
// bytes of a text the page-side limit kept back (a number), or anything
// else, which is dropped.
using PagePost = std::variant<std::monostate, std::string_view, double>;

// Where one window's page posts go. UI thread only.
class PageTexts {
 public:
  // `mouse` carries out a mouse notice (true: the primary button alone went
  // down); `notices` must outlive this.
  PageTexts(WindowNotices& notices, std::size_t max_bytes, std::function<void(bool left_button_down)> mouse);

  // One delivery, read post by post in posting order: the replies to all
  // of it reach the page together, when the delivery ends. A post whose
  // handling fails ends only itself.
  class Delivery {
   public:
    explicit Delivery(PageTexts& texts) noexcept : texts_(texts) {}
    void post(const PagePost& post) noexcept;

   private:
    PageTexts& texts_;
    ScriptBatch batch_;
  };
  void deliver(std::span<const PagePost> posts) noexcept;

 private:
  void dispatch(const PagePost& post);

  WindowNotices& notices_;
  std::size_t max_bytes_;
  std::function<void(bool)> mouse_;
};

}  // namespace qovra
