# Looks up what the build needs and, when something is missing, stops at
# once with the Debian package that provides it, rather than leaving the
# reader with CMake's own search report. Macros, not functions, so the
# variables the finders set (X11_XTest_FOUND and the like) reach the caller.

set(QOVRA_DEPENDENCY_HINT "run scripts/install-deps.sh to install everything the build needs")

# qovra_require_package(<debian package> <find_package arguments...>)
macro(qovra_require_package debian_package name)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "missing ${debian_package}: the build needs ${name} "
                        "(apt-get install ${debian_package}; or ${QOVRA_DEPENDENCY_HINT})")
  endif()
endmacro()

# qovra_require_modules(<debian package> <prefix> <pkg-config modules...>)
# Makes the imported target PkgConfig::<prefix>.
macro(qovra_require_modules debian_package prefix)
  if(NOT PKG_CONFIG_FOUND)
    qovra_require_package(pkg-config PkgConfig)
  endif()
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${ARGN})
  if(NOT ${prefix}_FOUND)
    string(REPLACE ";" " " qovra_modules "${ARGN}")
    message(FATAL_ERROR "missing ${debian_package}: the build needs ${qovra_modules} "
                        "(apt-get install ${debian_package}; or ${QOVRA_DEPENDENCY_HINT})")
  endif()
endmacro()

# qovra_require_file(<debian package> <path>)
# A program that the built program (or a library it links) runs from a fixed
# place, so it is looked for there alone.
macro(qovra_require_file debian_package path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing ${debian_package}: the program needs ${path} "
                        "(apt-get install ${debian_package}; or ${QOVRA_DEPENDENCY_HINT})")
  endif()
endmacro()

# qovra_require_program(<debian package> <variable> <program names...>)
# A program the build runs.
macro(qovra_require_program debian_package variable)
  find_program(${variable} NAMES ${ARGN})
  if(NOT ${variable})
    message(FATAL_ERROR "missing ${debian_package}: the build needs ${ARGN} "
                        "(apt-get install ${debian_package}; or ${QOVRA_DEPENDENCY_HINT})")
  endif()
endmacro()
