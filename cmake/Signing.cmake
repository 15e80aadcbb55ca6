# Authenticode signing of the Windows files users get: the program the
# installers carry, the uninstaller, the installer and the MSI. A build is
# given a code-signing certificate through its environment (or as -D
# settings, which a later configure keeps):
#   QOVRA_SIGN_PKCS12         the certificate and its key, a .p12 or .pfx file
#   QOVRA_SIGN_PASSWORD_FILE  a file whose first line is its password, or
#   QOVRA_SIGN_PASSWORD       the password itself, read from the build's
#                             environment each time it signs, never stored
#   QOVRA_SIGN_TIMESTAMP_URL  an RFC 3161 timestamp server (optional)
# Sets QOVRA_SIGNING (ON or OFF) and, for the packaging steps:
#   qovra_sign_command(<var> <file>)  the COMMAND arguments that sign <file>
#                                     in place, empty when unsigned
#   QOVRA_SIGN_NSIS_DEFINES           makensis's -DSIGN=<command>, or empty
#   QOVRA_SIGN_DEPENDS                what a signed file depends on
#   qovra_sign_depends(<output>)      makes the custom command of <output>
#                                     depend on it

include(cmake/AppFacts.cmake)

foreach(setting QOVRA_SIGN_PKCS12 QOVRA_SIGN_PASSWORD_FILE QOVRA_SIGN_TIMESTAMP_URL)
  if(DEFINED ENV{${setting}})
    set(${setting} "$ENV{${setting}}" CACHE STRING "" FORCE)
  endif()
endforeach()
if(QOVRA_SIGN_PASSWORD)
  # The cache is a plain file that is easily shared.
  unset(QOVRA_SIGN_PASSWORD CACHE)
  message(FATAL_ERROR "QOVRA_SIGN_PASSWORD cannot be a CMake setting, which the cache would keep in the clear: "
                      "give it in the build's environment or use QOVRA_SIGN_PASSWORD_FILE")
endif()

set(QOVRA_SIGN_NSIS_DEFINES "")
set(QOVRA_SIGN_DEPENDS "")
if(NOT QOVRA_SIGN_PKCS12)
  set(QOVRA_SIGNING OFF)
  message(STATUS "Windows files: unsigned, as no code-signing certificate is given (QOVRA_SIGN_PKCS12)")
  function(qovra_sign_command out_var file)
    set(${out_var} "" PARENT_SCOPE)
  endfunction()
  function(qovra_sign_depends output)
  endfunction()
  return()
endif()

set(QOVRA_SIGNING ON)
get_filename_component(QOVRA_SIGN_PKCS12 "${QOVRA_SIGN_PKCS12}" ABSOLUTE)
if(NOT EXISTS "${QOVRA_SIGN_PKCS12}" OR IS_DIRECTORY "${QOVRA_SIGN_PKCS12}")
  message(FATAL_ERROR "QOVRA_SIGN_PKCS12: no certificate file at ${QOVRA_SIGN_PKCS12}")
endif()
if(QOVRA_SIGN_PASSWORD_FILE AND DEFINED ENV{QOVRA_SIGN_PASSWORD})
  message(FATAL_ERROR "both QOVRA_SIGN_PASSWORD_FILE and QOVRA_SIGN_PASSWORD are given: give one")
elseif(QOVRA_SIGN_PASSWORD_FILE)
  get_filename_component(QOVRA_SIGN_PASSWORD_FILE "${QOVRA_SIGN_PASSWORD_FILE}" ABSOLUTE)
  if(NOT EXISTS "${QOVRA_SIGN_PASSWORD_FILE}" OR IS_DIRECTORY "${QOVRA_SIGN_PASSWORD_FILE}")
    message(FATAL_ERROR "QOVRA_SIGN_PASSWORD_FILE: no password file at ${QOVRA_SIGN_PASSWORD_FILE}")
  endif()
  set(password_source "${QOVRA_SIGN_PASSWORD_FILE}")
  list(APPEND QOVRA_SIGN_DEPENDS "${QOVRA_SIGN_PASSWORD_FILE}")
elseif(DEFINED ENV{QOVRA_SIGN_PASSWORD})
  # The signing script reads it from its own environment.
  set(password_source "-")
else()
  message(FATAL_ERROR "QOVRA_SIGN_PKCS12 is given without its password: set QOVRA_SIGN_PASSWORD_FILE "
                      "or QOVRA_SIGN_PASSWORD (an empty file for a certificate without one)")
endif()
if(QOVRA_SIGN_TIMESTAMP_URL AND NOT QOVRA_SIGN_TIMESTAMP_URL MATCHES "^https?://[^ ]+$")
  message(FATAL_ERROR "QOVRA_SIGN_TIMESTAMP_URL '${QOVRA_SIGN_TIMESTAMP_URL}' is not an http or https address")
endif()

find_program(QOVRA_OSSLSIGNCODE osslsigncode)
if(NOT QOVRA_OSSLSIGNCODE)
  message(FATAL_ERROR "missing osslsigncode: the Windows files are signed with it "
                      "(apt-get install osslsigncode; or ${QOVRA_DEPENDENCY_HINT})")
endif()

if(QOVRA_SIGN_TIMESTAMP_URL)
  message(STATUS "Windows files: signed with ${QOVRA_SIGN_PKCS12}, timestamped by ${QOVRA_SIGN_TIMESTAMP_URL}")
else()
  message(STATUS "Windows files: signed with ${QOVRA_SIGN_PKCS12}, without a timestamp (QOVRA_SIGN_TIMESTAMP_URL)")
endif()

# One command of one argument, the file, as NSIS's finalize commands call
# it. The wrapper holds paths only, never the password.
function(qovra_shell_quote out_var value)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out_var} "'${value}'" PARENT_SCOPE)
endfunction()
set(sign_script "${PROJECT_SOURCE_DIR}/cmake/sign_file.sh")
set(QOVRA_SIGN_WRAPPER "${CMAKE_BINARY_DIR}/signing/sign-file")
set(wrapper_text "#!/bin/sh\nexec")
foreach(argument IN ITEMS "${sign_script}" "${QOVRA_OSSLSIGNCODE}" "${QOVRA_SIGN_PKCS12}" "${password_source}"
                          "${QOVRA_SIGN_TIMESTAMP_URL}" "${QOVRA_PRODUCT}")
  qovra_shell_quote(quoted "${argument}")
  string(APPEND wrapper_text " ${quoted}")
endforeach()
string(APPEND wrapper_text " \"$@\"\n")
file(CONFIGURE OUTPUT "${QOVRA_SIGN_WRAPPER}" CONTENT "${wrapper_text}" @ONLY)
file(CHMOD "${QOVRA_SIGN_WRAPPER}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)

set(QOVRA_SIGN_NSIS_DEFINES "-DSIGN=${QOVRA_SIGN_WRAPPER}")
list(APPEND QOVRA_SIGN_DEPENDS "${QOVRA_SIGN_PKCS12}" "${sign_script}" "${QOVRA_SIGN_WRAPPER}")

function(qovra_sign_command out_var file)
  set(${out_var} COMMAND "${QOVRA_SIGN_WRAPPER}" "${file}" PARENT_SCOPE)
endfunction()
# A new certificate or password file at the same place signs again.
function(qovra_sign_depends output)
  add_custom_command(OUTPUT "${output}" APPEND DEPENDS ${QOVRA_SIGN_DEPENDS})
endfunction()
