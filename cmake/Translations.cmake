# Translations through gettext: the text domain, the folders the program
# reads its catalogues from, and the tools that make them. The catalogues
# themselves are built in po/.

include(GNUInstallDirs)

set(QOVRA_TEXT_DOMAIN qovra-chat)
# The Debian package's prefix (cmake/Package.cmake).
set(QOVRA_PACKAGE_PREFIX /usr)
# Compiled catalogues of the build tree, laid out as below a prefix.
set(QOVRA_BUILD_LOCALEDIR "${CMAKE_BINARY_DIR}/locale")

qovra_require_program(gettext QOVRA_XGETTEXT xgettext)
qovra_require_program(gettext QOVRA_MSGCMP msgcmp)

# <prefix>/<dir> for an install folder that may be relative or absolute.
function(qovra_below_prefix out prefix dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# qovra_use_translations(<target> <program name>)
# Gives <target> the text domain (for <glib/gi18n-lib.h>) and the program's
# catalogue folders: the build tree's for the program run where it is
# built, the package's and the configured prefix's for installed copies.
function(qovra_use_translations target program)
  # The kernel names a running program by its real path.
  file(REAL_PATH "${CMAKE_BINARY_DIR}" build_dir)
  qovra_below_prefix(package_program "${QOVRA_PACKAGE_PREFIX}" "${CMAKE_INSTALL_BINDIR}")
  qovra_below_prefix(package_locale "${QOVRA_PACKAGE_PREFIX}" "${CMAKE_INSTALL_LOCALEDIR}")
  target_compile_definitions(${target} PRIVATE
    GETTEXT_PACKAGE="${QOVRA_TEXT_DOMAIN}"
    QOVRA_BUILD_PROGRAM="${build_dir}/${program}"
    QOVRA_BUILD_LOCALEDIR="${QOVRA_BUILD_LOCALEDIR}"
    QOVRA_PACKAGE_PROGRAM="${package_program}/${program}"
    QOVRA_PACKAGE_LOCALEDIR="${package_locale}"
    QOVRA_INSTALL_PROGRAM="${CMAKE_INSTALL_FULL_BINDIR}/${program}"
    QOVRA_INSTALL_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}")
endfunction()
