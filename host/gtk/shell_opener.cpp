#include "host/gtk/shell_opener.hpp"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "host/gtk/gobject_ptr.hpp"

extern char** environ;

namespace qovra::gtk {

namespace {

Unexpected<Error> os_error(int code) {
  return fail(std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

// GIO reports its own codes; the errno that names the same failure keeps
// the "(os error N)" form of every other failure.
int errno_of(const GError* error) {
  if (error->domain != G_IO_ERROR) return EIO;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
      return ENOENT;
    case G_IO_ERROR_PERMISSION_DENIED:
      return EACCES;
    case G_IO_ERROR_NOT_SUPPORTED:
      return ENOTSUP;
    case G_IO_ERROR_INVALID_ARGUMENT:
    case G_IO_ERROR_INVALID_FILENAME:
      return EINVAL;
    default:
      return EIO;
  }
}

void reap(GPid pid, gint, gpointer) noexcept { g_spawn_close_pid(pid); }

}  // namespace

Result<void> GioShellOpener::open(const std::string& path, const std::optional<std::string>& program) {
  if (!program) {
    GErrorPtr error;
    if (g_app_info_launch_default_for_uri(path.c_str(), nullptr, error.out())) return {};
    int code = errno_of(error.get());
    return fail(std::string(error.message()) + " (os error " + std::to_string(code) + ")");
  }
  std::string name = *program;
  std::string argument = path;
  char* argv[] = {name.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (int code = posix_spawnp(&pid, name.c_str(), nullptr, nullptr, argv, environ); code != 0) return os_error(code);
  // The program is not tracked, but it must not linger as a zombie.
  g_child_watch_add(pid, reap, nullptr);
  return {};
}

}  // namespace qovra::gtk
