#pragma once
// Errors are values: a text and the chain of causes beneath it. Nothing
// that crosses the bridge is an exception.

#include <memory>
#include <string>
#include <utility>

#include "base/expected.hpp"

namespace qovra {

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}
  Error(std::string text, Error cause)
      : text_(std::move(text)), cause_(std::make_shared<const Error>(std::move(cause))) {}

  const std::string& text() const noexcept { return text_; }
  // The underlying cause, or null. Owned by this error.
  const Error* cause() const noexcept { return cause_.get(); }

  // The text, then ": " and the text of each underlying cause in turn.
  std::string describe() const {
    std::string out = text_;
    for (const Error* c = cause(); c != nullptr; c = c->cause()) {
      out += ": ";
      out += c->text();
    }
    return out;
  }

 private:
  std::string text_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = Expected<T, Error>;

inline Unexpected<Error> fail(std::string text) { return Unexpected(Error(std::move(text))); }
inline Unexpected<Error> fail(std::string text, Error cause) {
  return Unexpected(Error(std::move(text), std::move(cause)));
}

}  // namespace qovra
