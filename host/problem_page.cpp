#include "host/problem_page.hpp"

#include <map>
#include <utility>

#include "base/json.hpp"
#include "resources/html_problem_page.hpp"
#include "resources/svg_product_icon.hpp"

namespace qovra {

namespace {

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string base64(std::string_view in) {
  static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                       (static_cast<unsigned char>(in[i + 1]) << 8) | static_cast<unsigned char>(in[i + 2]);
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
  }
  if (i + 1 == in.size()) {
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v =
        (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
  }
  return out;
}

const std::string& icon_data_uri() {
  static const std::string uri = "data:image/svg+xml;base64," + base64(resources::svg_product_icon);
  return uri;
}

// Fills each @NAME@ of the template in one pass, so a value can never be
// read as another placeholder.
std::string fill(std::string_view page, const std::map<std::string_view, std::string>& values) {
  std::string out;
  out.reserve(page.size() + 4096);
  std::size_t at = 0;
  while (at < page.size()) {
    const auto open = page.find('@', at);
    const auto close = open == std::string_view::npos ? open : page.find('@', open + 1);
    if (close == std::string_view::npos) break;
    auto value = values.find(page.substr(open + 1, close - open - 1));
    if (value == values.end()) {
      out.append(page.substr(at, close - at));
      at = close;
      continue;
    }
    out.append(page.substr(at, open - at));
    out += value->second;
    at = close + 1;
  }
  out.append(page.substr(at));
  return out;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The line under the sentence while the page waits to try again by
// itself, for each second left: [0] while trying, [n] with n seconds to go.
std::string countdown_texts(std::chrono::seconds wait, const ProblemPageTexts& texts) {
  Json lines = Json::array();
  for (long long left = 0; left <= wait.count(); ++left)
    lines.push_back(left == 0 ? texts.trying_now : texts.trying_in(static_cast<unsigned long>(left)));
  return lines.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string as_sentence_end(std::string text, std::string_view stop) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  for (std::string_view end : {".", "!", "?", "\u3002", "\uff01", "\uff1f", "\u0964", "\u06d4"}) {
    if (ends_with(text, end)) return text;
  }
  if (!ends_with(text, stop)) text += stop;
  return text;
}

std::string problem_page_html(const ProblemPage& page, const ProblemPageTexts& texts) {
  return fill(
      resources::html_problem_page,
      {{"ICON", icon_data_uri()},
       {"LANG", escape_html(texts.language_tag)},
       {"SENTENCE", escape_html(page.sentence)},
       {"TRY_AGAIN", escape_html(texts.try_again)},
       {"RETRY_ADDRESS", escape_html(page.retry_address)},
       {"SECONDS", page.next_try ? std::to_string(page.next_try->count()) : std::string()},
       {"COUNTDOWN", page.next_try ? escape_html(countdown_texts(*page.next_try, texts)) : std::string()}});
}

}  // namespace qovra
