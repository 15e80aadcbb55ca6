#pragma once
// A faster reading of a posted text into a StrictReader, at every length:
// nlohmann's lexer copies every byte twice on its way and shows in the UI
// thread's profile for a message of a megabyte. It makes the same calls as
// nlohmann's reader on every document both accept, and gives up on any
// input it is not sure about; that text is then read again by nlohmann's
// reader, which also words the errors.

#include <string_view>

namespace qovra {

class StrictReader;

// True when `reader` took the whole document. False: the reader is spent,
// with part of a document or none, and the text must be read again into a
// fresh one.
bool read_json_fast(std::string_view text, StrictReader& reader);

}  // namespace qovra
