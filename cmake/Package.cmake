# The Debian package (`cpack -G DEB` in the build folder): the files
# cmake/Install.cmake installs, below /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QOVRA_PROGRAM})
set(CPACK_PACKAGE_VERSION ${QOVRA_VERSION})
include(cmake/AppFacts.cmake)
set(CPACK_PACKAGE_VENDOR "${QOVRA_MAKER}")
set(CPACK_PACKAGE_CONTACT "${QOVRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the QovraChat AI chat and drawing service")
# Paths written into installed files (the desktop entry's Exec) must be the
# final ones, not the staging folder's: install with prefix /usr below a
# staging DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${QOVRA_PACKAGE_PREFIX})
set(CPACK_PACKAGING_INSTALL_PREFIX ${QOVRA_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QOVRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QOVRA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QovraChat opens the QovraChat service in a window of its own, with a
launcher and icon in the desktop's application list, and keeps the login
between sessions. Links to other sites, mail addresses and phone numbers
open in the desktop's default applications, and downloads are saved to the
download folder.")
# The libraries the program links decide the dependencies, and the web page
# sandbox needs its two programs (the engine's package has them too, but the
# program refuses to show pages without them).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
