# The Windows program's resources and its per-user installer.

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
  COMMAND ${QOVRA_MAKENSIS} -V2 -WX -DPRODUCT=${QOVRA_PRODUCT} -DVERSION=${QOVRA_VERSION}
          -DVERSION_QUAD=${QOVRA_VERSION_QUAD_DOTS} -DPUBLISHER=${QOVRA_PUBLISHER}
          -DIDENTIFIER=${QOVRA_IDENTIFIER} -DSTAGE=${stage} -DOUTFILE=${QOVRA_INSTALLER} ${QOVRA_SIGN_NSIS_DEFINES} "${installer_script}"
  DEPENDS qovra-chat "${QOVRA_WEBVIEW2_LOADER}" "${QOVRA_ICO}" "${installer_script}" ${QOVRA_SIGN_DEPENDS}
  COMMENT "Making the Windows installer ${QOVRA_PRODUCT}-${QOVRA_VERSION}-setup.exe"
  VERBATIM)
# Part of the default build, so the installer test always tests this build.
add_custom_target(windows-installer ALL DEPENDS "${QOVRA_INSTALLER}")
# The installer test finds both here.
set_target_properties(windows-installer PROPERTIES QOVRA_INSTALLER_FILE "${QOVRA_INSTALLER}" QOVRA_STAGE "${stage}")
