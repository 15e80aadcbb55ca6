#pragma once
// The files of one download: where it goes, the partial file it writes
// while it runs, and the final name it takes when complete. Nothing here
// ever replaces or removes a file the download did not create. Any thread.

#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace qovra::gtk {

// The user's download folder (XDG), created when missing; the home folder
// when there is none or it cannot be created.
std::filesystem::path download_folder();

// Creates a new, empty, hidden partial file for `name` in `folder`
// (".name.XXXXXX.part", the X's random); never opens an existing one, so the
// name is this download's own.
Result<std::filesystem::path> create_part_file(const std::filesystem::path& folder, const std::string& name);

// Gives the complete partial file its final name in its folder: `name`, or
// the first of "name (1).ext", "name (2).ext", ... that does not exist at
// this moment. Returns the path it now has.
Result<std::filesystem::path> publish_part_file(const std::filesystem::path& part, const std::string& name);

// Removes the partial file, if it is still there.
void discard_part_file(const std::filesystem::path& part);

}  // namespace qovra::gtk
