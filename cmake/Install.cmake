# What `cmake --install` puts on the machine, and the Debian package made of
# the same files: the program, its desktop entry, icons, AppStream metainfo,
# man page and the package's own documents.

include(GNUInstallDirs)

set(QOVRA_DESKTOP_ID ai.qovra.chat-desktop)
set(QOVRA_PROGRAM qovra-chat)
set(QOVRA_RELEASE_DATE 2026-12-16)
set(QOVRA_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")
set(QOVRA_PACKAGE_MAINTAINER "QovraChat developers <desktop@qovra.ai>" CACHE STRING
    "Maintainer of the Debian package: name and address")
set(QOVRA_HOMEPAGE "https://chat.qovra.ai/")
set(QOVRA_SCREENSHOT_URL "https://chat.qovra.ai/desktop/screenshot.png" CACHE STRING
    "Where the published copy of docs/screenshot.png lives, for software centres")

# The program's version lives in its compiled-in configuration; the package
# and the metainfo take it from there so the three can never disagree.
file(STRINGS "${PROJECT_SOURCE_DIR}/src/config/app_config.cpp" version_line
     REGEX "kVersion = \"[^\"]+\"")
if(NOT version_line MATCHES "kVersion = \"([^\"]+)\"")
  message(FATAL_ERROR "cannot read kVersion from src/config/app_config.cpp")
endif()
set(QOVRA_VERSION ${CMAKE_MATCH_1})
if(NOT QOVRA_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the program's version ${QOVRA_VERSION} (src/config/app_config.cpp) differs from "
                      "the project's ${PROJECT_VERSION} (CMakeLists.txt): make them equal")
endif()

set(packaging "${PROJECT_SOURCE_DIR}/packaging")
set(staged "${CMAKE_BINARY_DIR}/packaging")
find_program(GZIP_EXECUTABLE gzip REQUIRED)

install(TARGETS qovra-chat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The launcher (translated in po/) starts the program by its full installed path, so the entry
# works for any prefix, on PATH or not. The prefix is only known when
# installing (`cmake --install --prefix`), so the entry is written then.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(bin_dir "${CMAKE_INSTALL_BINDIR}")
else()
  set(bin_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
endif()
install(CODE "
  set(QOVRA_INSTALLED_PROGRAM \"${bin_dir}/${QOVRA_PROGRAM}\")
  set(QOVRA_DESKTOP_ID ${QOVRA_DESKTOP_ID})
  configure_file(\"${QOVRA_TRANSLATED_DESKTOP}\" \"${staged}/${QOVRA_DESKTOP_ID}.desktop\" @ONLY)
")
install(FILES "${staged}/${QOVRA_DESKTOP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)

# Filled in here, translated in po/.
configure_file("${packaging}/${QOVRA_DESKTOP_ID}.metainfo.xml.in" "${staged}/${QOVRA_DESKTOP_ID}.metainfo.xml.in" @ONLY)
install(FILES "${QOVRA_TRANSLATED_METAINFO}" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Icons: the artwork itself, and PNGs drawn from it by the same tool that
# draws the window's built-in icon, for desktops that want bitmaps.
set(icon_svg "${PROJECT_SOURCE_DIR}/assets/qovrachat-icon.svg")
set(icon_pngs)
foreach(side 16 22 24 32 48 64 128 256 512)
  set(png "${staged}/icons/${side}x${side}/${QOVRA_DESKTOP_ID}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${staged}/icons/${side}x${side}"
    COMMAND qovra-render-icon "${icon_svg}" ${side} "${png}"
    DEPENDS qovra-render-icon "${icon_svg}"
    COMMENT "Rendering the ${side}x${side} application icon"
    VERBATIM)
  list(APPEND icon_pngs "${png}")
  install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${side}x${side}/apps)
endforeach()
install(FILES "${icon_svg}" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
        RENAME ${QOVRA_DESKTOP_ID}.svg)

# Compressed without a name or time stamp, so the same sources give the
# same bytes.
function(qovra_gzip input output)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c "${input}" > "${output}"
    DEPENDS "${input}"
    VERBATIM)
endfunction()

configure_file("${packaging}/${QOVRA_PROGRAM}.1.in" "${staged}/${QOVRA_PROGRAM}.1" @ONLY)
qovra_gzip("${staged}/${QOVRA_PROGRAM}.1" "${staged}/${QOVRA_PROGRAM}.1.gz")
install(FILES "${staged}/${QOVRA_PROGRAM}.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian wants these two in every package's documentation folder.
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QOVRA_PROGRAM})
configure_file("${packaging}/copyright.in" "${staged}/copyright" @ONLY)
configure_file("${packaging}/changelog.Debian.in" "${staged}/changelog.Debian" @ONLY)
qovra_gzip("${staged}/changelog.Debian" "${staged}/changelog.Debian.gz")
install(FILES "${staged}/copyright" "${staged}/changelog.Debian.gz" DESTINATION ${doc_dir})

add_custom_target(qovra_install_files ALL
                  DEPENDS ${icon_pngs} "${staged}/${QOVRA_PROGRAM}.1.gz" "${staged}/changelog.Debian.gz")
