#include "host/gtk/download_files.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gi18n-lib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/file_names.hpp"
#include "host/gtk/translations.hpp"

namespace qovra::gtk {

namespace {

constexpr unsigned kMaxNumber = 9999;

Error os_error(const std::string& what, int error) {
  return Error(what, Error(std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"));
}

enum class Move { Done, Taken, Failed };

// Moves `from` to `to` unless `to` exists. Prefers one atomic step; falls
// back to a hard link, for file systems that have neither RENAME_NOREPLACE
// nor hard links to a reserved empty file that the rename then replaces.
Move move_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Move::Done;
  error = errno;
  if (error == EEXIST) return Move::Taken;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return Move::Failed;

  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return Move::Done;
  }
  error = errno;
  if (error == EEXIST) return Move::Taken;
  if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP) return Move::Failed;

  int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return error == EEXIST ? Move::Taken : Move::Failed;
  }
  close(fd);
  // The name is ours now: replacing our own empty file loses nothing.
  if (rename(from.c_str(), to.c_str()) == 0) return Move::Done;
  error = errno;
  unlink(to.c_str());
  return Move::Failed;
}

}  // namespace

std::filesystem::path download_folder() {
  std::filesystem::path home = g_get_home_dir();
  const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (special == nullptr || *special == '\0') return home;
  std::filesystem::path folder = special;
  // GLib names the home folder itself when the user has no download folder.
  if (folder == home) return home;
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) return home;
  return folder;
}

Result<std::filesystem::path> create_part_file(const std::filesystem::path& folder, const std::string& name) {
  std::string pattern = (folder / ("." + name + ".XXXXXX.part")).string();
  int fd = mkostemps(pattern.data(), 5, O_CLOEXEC);
  if (fd < 0)
    return Unexpected(os_error(printf_text(_("cannot create a file in %s"), folder.c_str()), errno));
  // mkostemps makes it private; a finished download is as readable as any
  // other new file of the user's.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  return std::filesystem::path(pattern);
}

Result<std::filesystem::path> publish_part_file(const std::filesystem::path& part, const std::string& name) {
  std::filesystem::path folder = part.parent_path();
  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    std::filesystem::path target = folder / numbered_file_name(name, n);
    int error = 0;
    switch (move_unless_taken(part, target, error)) {
      case Move::Done:
        return target;
      case Move::Taken:
        continue;
      case Move::Failed:
        return Unexpected(os_error(printf_text(_("cannot save %s"), target.c_str()), error));
    }
  }
  return fail(printf_text(_("cannot save %s: every numbered name is taken"), (folder / name).c_str()));
}

void discard_part_file(const std::filesystem::path& part) { unlink(part.c_str()); }

}  // namespace qovra::gtk
