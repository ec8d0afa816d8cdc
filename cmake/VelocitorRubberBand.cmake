# Rubber Band, the time-stretching library behind velocitor-retime's
# --audio keep-pitch (Debian: librubberband-dev, 3.0 or later for its R3
# engine). It is GPL-2.0-or-later, so a velocitor-retime built with it is
# GPL-2.0-or-later as a whole; nothing else links it: not the plugins, not
# velocitor-plan, not the ramp library, which stay MIT. What the tools'
# Debian package then says of it is tools/velocitor-retime/rubberband.copyright.
#
# On by default where the library is installed; with
# -DVELOCITOR_WITH_RUBBERBAND=OFF velocitor-retime is built without
# keep-pitch and without Rubber Band.
if(DEFINED VELOCITOR_RUBBERBAND_CHECKED)
  return()
endif()
set(VELOCITOR_RUBBERBAND_CHECKED ON)

find_package(PkgConfig REQUIRED)
pkg_check_modules(VELOCITOR_RUBBERBAND IMPORTED_TARGET GLOBAL rubberband>=3.0)
option(VELOCITOR_WITH_RUBBERBAND
  "Build velocitor-retime with Rubber Band for --audio keep-pitch (makes velocitor-retime GPL-2.0-or-later)"
  ${VELOCITOR_RUBBERBAND_FOUND})
if(VELOCITOR_WITH_RUBBERBAND AND NOT VELOCITOR_RUBBERBAND_FOUND)
  message(FATAL_ERROR "VELOCITOR_WITH_RUBBERBAND is on, but pkg-config finds no rubberband 3.0 or later: install "
    "librubberband-dev, or configure with -DVELOCITOR_WITH_RUBBERBAND=OFF for a velocitor-retime without keep-pitch")
endif()
