# Testing in the Windows cross build. The test programs are Windows
# executables: CTest and GoogleTest's test discovery run them under wine
# through scripts/wine-session.sh, in a wine prefix inside the build
# directory. GoogleTest is compiled here from the sources Debian's
# googletest package ships, since there is no GoogleTest for the cross
# compiler to find.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VELOCITOR_WINE wine)
  if(NOT VELOCITOR_WINE)
    message(FATAL_ERROR "The Windows tests run under wine: install Debian's wine and wine64 "
                        "(or configure with -DVELOCITOR_BUILD_TESTS=OFF)")
  endif()
  set(VELOCITOR_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine CACHE PATH
    "Wine prefix the Windows tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${PROJECT_SOURCE_DIR}/scripts/wine-session.sh --prefix ${VELOCITOR_WINE_PREFIX} run)
endif()

# Listing a program's tests then needs wine only when CTest runs, not while
# building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

set(VELOCITOR_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest sources to build the Windows tests with (Debian package googletest)")
if(NOT EXISTS ${VELOCITOR_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${VELOCITOR_GOOGLETEST_SOURCE_DIR}: "
                      "install Debian's googletest or set VELOCITOR_GOOGLETEST_SOURCE_DIR")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${VELOCITOR_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
