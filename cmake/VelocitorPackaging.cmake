# A Debian package from any build: `cpack -G DEB` in the build folder.
#
# The package puts everything where a Debian system expects it: the plugin in
# /usr/lib/<multiarch>/avisynth, the folder a host installed under /usr
# autoloads from (its full library folder + /avisynth), the library, its
# development files and the tools under /usr. Install folders are fixed when
# a build is configured, and this build may have been configured for another
# prefix; so cpack configures and builds a tree of its own for /usr
# (debian-package/ in this build folder), with this build's generator,
# compiler, flags, build type and avisynth.h, and packages that tree.
# Dependencies come from dpkg-shlibdeps; no AviSynth+ package exists to
# depend on.
if(WIN32)
  return()
endif()

set(CPACK_PACKAGE_NAME velocitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velocitor developers")
set(CPACK_PACKAGE_CONTACT "The Velocitor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "An AviSynth+ filter plugin, Velocitor, that retimes a clip with a speed ramp (every output frame and audio sample an unchanged source one), with the host-free ramp library libvelocitor_core and the velocitor-plan tool that shows a ramp before rendering it.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/VelocitorDebianTree.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VelocitorDebianTree.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)

include(CPack)
