# Debian packages from any build: `cpack -G DEB` in the build folder makes
# one package per install component (cmake/VelocitorDebianPackages.cmake
# names them and says what each holds).
#
# The packages put everything where a Debian system expects it: the plugins
# in /usr/lib/<multiarch>/avisynth and /usr/lib/<multiarch>/vapoursynth, the
# folders hosts installed under /usr autoload from, the library, its
# development files and the tools under /usr. Install folders are fixed when
# a build is configured, and this build may have been configured for another
# prefix; so cpack configures and builds a tree of its own for /usr
# (debian-package/ in this build folder), with this build's generator,
# compiler, flags, build type, options and hosts' headers, and packages that
# tree. Dependencies on other Debian packages come from dpkg-shlibdeps; no
# AviSynth+ or VapourSynth package exists to depend on.
if(WIN32)
  return()
endif()

set(CPACK_PACKAGE_NAME velocitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velocitor developers")
set(CPACK_PACKAGE_CONTACT "The Velocitor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# A package that needs another of the set needs it at its exact version:
# they are built together from one source.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(VELOCITOR_DEBIAN_PACKAGE_TREE)
  # This is the /usr tree itself.
  include(${CMAKE_CURRENT_LIST_DIR}/VelocitorDebianPackages.cmake)
  include(CPack)
  return()
endif()

# The options of this build the tree is configured with: every VELOCITOR_*
# option a user can set, but those the tree sets itself: it builds no tests,
# benchmarks or fuzzers, takes the hosts' headers this build found, and installs
# the plugins where hosts under /usr autoload, not into this build's plugin
# folders. What find_program and the like found (their default help text)
# the tree finds itself.
set(velocitor_tree_options)
get_cmake_property(velocitor_cache_variables CACHE_VARIABLES)
foreach(name IN LISTS velocitor_cache_variables)
  get_property(type CACHE ${name} PROPERTY TYPE)
  get_property(help CACHE ${name} PROPERTY HELPSTRING)
  if(NOT name MATCHES "^VELOCITOR_" OR type STREQUAL "INTERNAL" OR type STREQUAL "STATIC"
     OR help MATCHES "^Path to a (program|file|library)\\.$"
     OR name MATCHES "^VELOCITOR_BUILD_(TESTS|BENCH|FUZZ)$" OR name MATCHES "_PLUGIN_DIR$"
     OR name MATCHES "^VELOCITOR_(AVISYNTH|VAPOURSYNTH)_INCLUDE_DIR$")
    continue()
  endif()
  # Quoted in the generated file: its backslashes, quotes and dollars
  # escaped, and its semicolons, so that a list stays one argument.
  string(REPLACE "\\" "\\\\" value "${${name}}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  string(REPLACE ";" "\\;" value "${value}")
  string(APPEND velocitor_tree_options "  \"-D${name}:${type}=${value}\"\n")
endforeach()

# The hosts' headers this build found, however it found them (an option,
# pkg-config, a prefix path), given to the tree by folder; the VapourSynth
# plugin builds against the stand-in where no real VapourSynth4.h is found.
string(APPEND velocitor_tree_options "  \"-DVELOCITOR_AVISYNTH_INCLUDE_DIR=${VELOCITOR_AVISYNTH_SDK_INCLUDE_DIR}\"\n")
if(VELOCITOR_VAPOURSYNTH_HEADER_DIR AND NOT VELOCITOR_VAPOURSYNTH_HEADER_DIR STREQUAL VELOCITOR_VS_STANDIN_INCLUDE_DIR)
  string(APPEND velocitor_tree_options "  \"-DVELOCITOR_VAPOURSYNTH_INCLUDE_DIR=${VELOCITOR_VAPOURSYNTH_HEADER_DIR}\"\n")
endif()

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/VelocitorDebianTree.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VelocitorDebianTree.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)

include(CPack)
