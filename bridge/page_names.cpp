#include "bridge/page_names.hpp"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace qovra {

PageNames PageNames::generate() {
  // Seeded from the operating system's entropy source; to_string writes
  // lowercase hexadecimal with hyphens.
  boost::uuids::random_generator generator;
  return PageNames{boost::uuids::to_string(generator()), boost::uuids::to_string(generator())};
}

}  // namespace qovra
