# The Windows program's resources and its installer.

include(cmake/AppFacts.cmake)
include(cmake/WindowsResources.cmake)

# The installer is made by Debian's NSIS from a staging folder: the program
# stripped of its debugging data, the loader with its licence, the icon.
find_program(QOVRA_MAKENSIS makensis)
if(NOT QOVRA_MAKENSIS)
  message(FATAL_ERROR "missing nsis: the Windows installer is made with makensis "
                      "(apt-get install nsis; or ${QOVRA_DEPENDENCY_HINT})")
endif()
set(stage "${CMAKE_BINARY_DIR}/installer-stage")
set(QOVRA_INSTALLER "${CMAKE_BINARY_DIR}/${QOVRA_PRODUCT}-${QOVRA_VERSION}-setup.exe")
set(installer_script "${PROJECT_SOURCE_DIR}/packaging/windows/QovraChat.nsi")
file(GLOB installer_includes CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/packaging/windows/*.nsh"
     "${PROJECT_SOURCE_DIR}/packaging/windows/lang/*.nsh")

# The licence page shows the terms the Linux package carries: its copyright
# line and its licence text, as plain text.
set(copyright_source "${PROJECT_SOURCE_DIR}/packaging/copyright.in")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${copyright_source}")
file(STRINGS "${copyright_source}" copyright_lines)
set(licence_text "${QOVRA_PRODUCT}\r\n\r\n")
set(in_licence FALSE)
foreach(line IN LISTS copyright_lines)
  if(line MATCHES "^Copyright: (.*)")
    string(APPEND licence_text "Copyright ${CMAKE_MATCH_1}\r\n\r\n")
  elseif(line MATCHES "^License: ")
    set(in_licence TRUE)
  elseif(in_licence AND line MATCHES "^ \\.$")
    string(APPEND licence_text "\r\n\r\n")
  elseif(in_licence AND line MATCHES "^ (.*)")
    string(APPEND licence_text "${CMAKE_MATCH_1} ")
  else()
    set(in_licence FALSE)
  endif()
endforeach()
if(NOT licence_text MATCHES "Copyright .*All rights reserved")
  message(FATAL_ERROR "cannot read the copyright line and licence text from ${copyright_source}")
endif()
string(STRIP "${licence_text}" licence_text)
string(APPEND licence_text "\r\n\r\nWebView2Loader.dll is Microsoft's, under the terms in WebView2Loader-LICENSE.txt.\r\n")
set(installer_licence "${CMAKE_BINARY_DIR}/generated/win32/licence.txt")
file(WRITE "${installer_licence}" "${licence_text}")

# The program's main window, which the installer asks to close.
file(STRINGS "${PROJECT_SOURCE_DIR}/host/win32/window_class.hpp" class_line REGEX "kWindowClassName\\[\\] = L\"")
if(NOT class_line MATCHES "L\"([^\"]+)\"")
  message(FATAL_ERROR "cannot read the main window's class name from host/win32/window_class.hpp")
endif()
set(window_class "${CMAKE_MATCH_1}")
# Signed before it is packed, when the build signs (cmake/Signing.cmake).
qovra_sign_command(sign_staged_program "${stage}/${QOVRA_PRODUCT}.exe")
add_custom_command(
  OUTPUT "${QOVRA_INSTALLER}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}"
  COMMAND ${CMAKE_STRIP} -o "${stage}/${QOVRA_PRODUCT}.exe" $<TARGET_FILE:qovra-chat>
  ${sign_staged_program}
  COMMAND ${CMAKE_COMMAND} -E copy "${QOVRA_WEBVIEW2_LOADER}" "${stage}/WebView2Loader.dll"
  COMMAND ${CMAKE_COMMAND} -E copy "${QOVRA_WEBVIEW2_SDK}/LICENSE.txt" "${stage}/WebView2Loader-LICENSE.txt"
  COMMAND ${CMAKE_COMMAND} -E copy "${QOVRA_ICO}" "${stage}/${QOVRA_PRODUCT}.ico"
  # Warnings are errors: NSIS warns about what it would silently leave out.
  COMMAND ${QOVRA_MAKENSIS} ${QOVRA_SIGN_NSIS_DEFINES} -V2 -WX -DPRODUCT=${QOVRA_PRODUCT} -DVERSION=${QOVRA_VERSION}
          -DVERSION_QUAD=${QOVRA_VERSION_QUAD_DOTS} -DMAKER=${QOVRA_MAKER}
          -DIDENTIFIER=${QOVRA_IDENTIFIER} "-DWINDOW_CLASS=${window_class}" -DRUNTIME_URL=${QOVRA_RUNTIME_DOWNLOAD_URL}
          -DLICENSE=${installer_licence} -DSTAGE=${stage} -DOUTFILE=${QOVRA_INSTALLER} "${installer_script}"
  DEPENDS qovra-chat "${QOVRA_WEBVIEW2_LOADER}" "${QOVRA_ICO}" "${installer_script}" ${installer_includes}
          "${installer_licence}"
  COMMENT "Making the Windows installer ${QOVRA_PRODUCT}-${QOVRA_VERSION}-setup.exe"
  VERBATIM)
# Part of the default build, so the installer test always tests this build.
add_custom_target(windows-installer ALL DEPENDS "${QOVRA_INSTALLER}")
# The installer test finds them here; it makes other versions from the same
# stage with the same defines, which are kept apart by "|".
set_target_properties(windows-installer PROPERTIES QOVRA_INSTALLER_FILE "${QOVRA_INSTALLER}" QOVRA_STAGE "${stage}"
  QOVRA_INSTALLER_DEFINES "-DPRODUCT=${QOVRA_PRODUCT}|-DMAKER=${QOVRA_MAKER}|-DIDENTIFIER=${QOVRA_IDENTIFIER}|-DWINDOW_CLASS=${window_class}|-DRUNTIME_URL=${QOVRA_RUNTIME_DOWNLOAD_URL}|-DLICENSE=${installer_licence}|-DSTAGE=${stage}")
