# The Debian packages, one per install component, as a Debian user expects
# them to be split: the host plugins apart (a VapourSynth user needs no
# AviSynth+ plugin), the shared library apart from its development files (a
# program using it needs only the runtime), the tools apart. Included by
# cmake/VelocitorPackaging.cmake in the /usr tree that cpack builds; it puts
# a copyright file into each package and writes the per-package CPack
# settings (VelocitorDebianPackages-cpack.cmake) that the tree's cpack run
# reads.
#
# Names follow Debian's conventions:
#  - a host's plugins are <host>-plugin-<name> (as vlc-plugin-*,
#    abiword-plugin-*, bitlbee-plugin-*), so that a host's plugins list
#    together;
#  - a shared library's runtime package is named after its SONAME,
#    libvelocitor_core.so.2 -> libvelocitor-core2 ("_" is not allowed in a
#    package name), so that a new SONAME installs beside the old one;
#  - its development package drops the number, libvelocitor-core-dev;
#  - programs go into <name>-tools.

set(velocitor_core_soversion ${VELOCITOR_CORE_SOVERSION})

# The paragraph every package's description starts with.
set(velocitor_debian_about [==[
Velocitor retimes a video clip with a speed ramp: the clip plays at a
start speed up to a chosen source frame, accelerates to a full speed,
holds it and decelerates to an end speed reached exactly on another
chosen source frame. Every output frame is an unchanged source frame and
every output audio sample an unchanged source sample, picked by the same
ramp arithmetic.]==])

# velocitor_debian_package(<component> NAME <package> SECTION <section>
#   SUMMARY <line> DESCRIPTION <paragraph> [DEPENDS <component>...])
# DEPENDS names the components whose packages this one needs at their exact
# version; a package whose programs link the shared library gets that
# dependency when cpack runs, found in its files.
set(velocitor_debian_known_components)
function(velocitor_debian_package component)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;SECTION;SUMMARY;DESCRIPTION" "DEPENDS")
  set(velocitor_debian_${component}_name "${arg_NAME}" PARENT_SCOPE)
  set(velocitor_debian_${component}_section "${arg_SECTION}" PARENT_SCOPE)
  string(CONFIGURE "${arg_SUMMARY}\n${velocitor_debian_about}\n\n${arg_DESCRIPTION}" description @ONLY)
  set(velocitor_debian_${component}_description "${description}" PARENT_SCOPE)
  set(velocitor_debian_${component}_depends "${arg_DEPENDS}" PARENT_SCOPE)
  set(velocitor_debian_known_components ${velocitor_debian_known_components} ${component} PARENT_SCOPE)
endfunction()

velocitor_debian_package(plugin
  NAME avisynth-plugin-velocitor
  SECTION video
  SUMMARY "speed-ramp retiming filter for AviSynth+"
  DESCRIPTION [==[
This package holds the AviSynth+ plugin libvelocitor.so, with the
function Velocitor, in @CMAKE_INSTALL_FULL_LIBDIR@/avisynth, the
folder an AviSynth+ host installed under /usr autoloads plugins from.
Debian has no AviSynth+ package to depend on: the host is installed on
its own.]==])

velocitor_debian_package(vapoursynth
  NAME vapoursynth-plugin-velocitor
  SECTION video
  SUMMARY "speed-ramp retiming filter for VapourSynth"
  DESCRIPTION [==[
This package holds the VapourSynth plugin, with the functions Ramp and
RampAudio in the namespace velocitor, in
@CMAKE_INSTALL_FULL_LIBDIR@/vapoursynth, the folder a VapourSynth
core installed under /usr autoloads plugins from up to R73. Debian has
no VapourSynth package to depend on: the host is installed on its own.]==])

velocitor_debian_package(library
  NAME libvelocitor-core${velocitor_core_soversion}
  SECTION libs
  SUMMARY "speed-ramp arithmetic of Velocitor, shared library"
  DESCRIPTION [==[
This package holds the shared library libvelocitor_core: the ramp
arithmetic without any host, which source frame and audio sample every
output frame and sample shows.]==])

velocitor_debian_package(development
  NAME libvelocitor-core-dev
  SECTION libdevel
  SUMMARY "speed-ramp arithmetic of Velocitor, development files"
  DESCRIPTION [==[
This package holds what building a program with libvelocitor_core
takes: the C++17 headers, the link name, the CMake package
(find_package(velocitor), target velocitor::core) and the pkg-config
file velocitor.pc.]==]
  DEPENDS library)

velocitor_debian_package(tools
  NAME velocitor-tools
  SECTION video
  SUMMARY "command-line tools that plan and apply Velocitor speed ramps"
  DESCRIPTION [==[
This package holds velocitor-plan, which shows the ramp a Velocitor
call applies before rendering it (a table, CSV, JSON, an SVG or PNG
plot), and velocitor-retime, which applies a ramp to a video file with
FFmpeg's libraries.]==])

# Every install component of this build must have a package: a component
# left out would silently be missing from the package set.
get_cmake_property(velocitor_components COMPONENTS)
set(velocitor_packaged_components)
foreach(component IN LISTS velocitor_components)
  if(NOT component IN_LIST velocitor_debian_known_components)
    message(FATAL_ERROR "Velocitor: the install component ${component} has no Debian package: "
      "add it to ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endforeach()
# In the table's order, which is the order cpack makes them in.
foreach(component IN LISTS velocitor_debian_known_components)
  if(component IN_LIST velocitor_components)
    list(APPEND velocitor_packaged_components ${component})
  endif()
endforeach()

# The copyright file, in Debian's machine-readable format: the project's own
# paragraph (Files: *, from LICENSE), the notes the component's build added
# (velocitor_package_license_note in cmake/VelocitorInstall.cmake), whose
# later paragraphs win for the files they name, and the text of the Expat
# license.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE velocitor_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" velocitor_copyright_line "${velocitor_license}")
set(velocitor_copyright "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" velocitor_license_terms "${velocitor_license}")
string(STRIP "${velocitor_license_terms}" velocitor_license_terms)
string(REGEX REPLACE "\n\n" "\n.\n" velocitor_license_terms "${velocitor_license_terms}")
string(REPLACE "\n" "\n " velocitor_license_terms " ${velocitor_license_terms}")

set(velocitor_debian_generated ${PROJECT_BINARY_DIR}/debian)
foreach(component IN LISTS velocitor_packaged_components)
  set(package ${velocitor_debian_${component}_name})
  set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
  string(APPEND text "Upstream-Name: Velocitor\n")
  string(APPEND text "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n\n")
  string(APPEND text "Files: *\nCopyright: ${velocitor_copyright}\nLicense: Expat\n")
  get_property(notes GLOBAL PROPERTY VELOCITOR_PACKAGE_LICENSE_NOTES_${component})
  foreach(note IN LISTS notes)
    file(READ "${note}" note_text)
    string(STRIP "${note_text}" note_text)
    string(APPEND text "\n${note_text}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${note}")
  endforeach()
  string(APPEND text "\nLicense: Expat\n${velocitor_license_terms}\n")
  file(WRITE ${velocitor_debian_generated}/${package}/copyright "${text}")
  install(FILES ${velocitor_debian_generated}/${package}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    COMPONENT ${component})
endforeach()

# The shared library's control files: shlibs, from which a program built
# against this version takes its dependency, this version or a later one of
# the same SONAME (the library keeps its interface within a major version);
# triggers, which has dpkg refresh the linker's cache once after installing
# or removing it, as Debian's libraries do (CPack's ldconfig calls in
# postinst and postrm stay; they do no harm).
set(velocitor_library_control)
if(library IN_LIST velocitor_packaged_components)
  set(velocitor_library_control
    ${velocitor_debian_generated}/control/library/shlibs ${velocitor_debian_generated}/control/library/triggers)
  file(WRITE ${velocitor_debian_generated}/control/library/shlibs
    "libvelocitor_core ${velocitor_core_soversion} ${velocitor_debian_library_name} (>= ${PROJECT_VERSION})\n")
  file(WRITE ${velocitor_debian_generated}/control/library/triggers "activate-noawait ldconfig\n")
endif()

# The settings cpack reads (cmake/VelocitorDebianTree.cmake.in).
set(settings "# Generated by ${CMAKE_CURRENT_LIST_FILE}.\n")
string(APPEND settings "set(CPACK_COMPONENTS_ALL ${velocitor_packaged_components})\n")
foreach(component IN LISTS velocitor_packaged_components)
  string(TOUPPER ${component} upper)
  string(APPEND settings "set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${velocitor_debian_${component}_name})\n")
  string(APPEND settings "set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${velocitor_debian_${component}_section})\n")
  string(APPEND settings "set(CPACK_DEBIAN_${upper}_DESCRIPTION [==[${velocitor_debian_${component}_description}]==])\n")
  string(APPEND settings "set(CPACK_COMPONENT_${upper}_DEPENDS ${velocitor_debian_${component}_depends})\n")
endforeach()
if(velocitor_library_control)
  string(APPEND settings "set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA \"${velocitor_library_control}\")\n")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/VelocitorDebianPackages-cpack.cmake "${settings}")
