/*
 * Joins guard and script into one source, so the guard's throw stops both.
 */
#include "host/top_document_only.hpp"

#include "resources/js_top_document_only.hpp"

namespace qovra {

std::string top_document_only(std::string_view script) {
  std::string guarded(resources::js_top_document_only);
  guarded += script;
  return guarded;
}

}  // namespace qovra
