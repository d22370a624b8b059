# Debian packages, one per install component: `cpack -G DEB` in the build
# folder makes ostrel_<version>_<arch>.deb and, where the window is built,
# ostrel-gui_<version>_<arch>.deb. Depends come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ostrel maintainers <maintainers@ostrel.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ostrel)
if(TARGET ostrel-gui)
  list(APPEND CPACK_COMPONENTS_ALL ostrel-gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_OSTREL_PACKAGE_NAME ostrel)
set(CPACK_DEBIAN_OSTREL_PACKAGE_SUGGESTS "socat, jq")
set(CPACK_DEBIAN_OSTREL_DESCRIPTION
  "configuration utility for DGPS radio-beacon receivers
Ostrel finds the serial ports a DGPS beacon receiver can use, opens the
receiver's port, tunes it automatically, to a frequency or to a beacon site
from its bundled catalogue, and shows lock, signal strength and the
signal-to-noise ratio live.
.
This package holds the terminal program (ostrel), ostrel-ctl for scripts
(JSON out, nearest stations), the receiver simulator ostrel-sim and
ostrel-event; it needs no display.")

set(CPACK_COMPONENT_OSTREL-GUI_DEPENDS ostrel)
set(CPACK_DEBIAN_OSTREL-GUI_PACKAGE_NAME ostrel-gui)
# Qt loads these as plugins, which dpkg-shlibdeps cannot see: the platform
# plugins open the window, the SVG one draws the window's icon.
set(CPACK_DEBIAN_OSTREL-GUI_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_OSTREL-GUI_PACKAGE_RECOMMENDS "libqt6svg6")
set(CPACK_DEBIAN_OSTREL-GUI_DESCRIPTION
  "configuration utility for DGPS radio-beacon receivers - desktop window
Ostrel finds the serial ports a DGPS beacon receiver can use, opens the
receiver's port, tunes it and shows its signal live.
.
This package holds ostrel-gui, the same configuration sheet as a Qt desktop
window, with its menu entry and icon.")

include(CPack)
