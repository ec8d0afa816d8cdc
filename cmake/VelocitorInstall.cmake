# Install-time checks shared by the install rules of every component.

# Makes `cmake --install` stop, before it installs anything of `component`,
# when `target` has not been built, with a message that says what to do
# instead of CMake's "cannot find <file>". Call it before the target's own
# install rule. A build of only the plugin target can still install the
# plugin alone (--component plugin).
function(velocitor_install_requires_built target component)
  install(CODE "
    if(NOT EXISTS \"$<TARGET_FILE:${target}>\")
      message(FATAL_ERROR \"$<TARGET_FILE_NAME:${target}> is not built, so the ${component} component cannot be \"
        \"installed. Build everything first (cmake --build <build dir>), or install only what is built, \"
        \"for the plugin: cmake --install <build dir> --component plugin\")
    endif()"
    COMPONENT ${component})
endfunction()

# velocitor_package_license_note(<component> <file>): adds the paragraphs of
# <file> to the copyright file of the Debian package made from <component>
# (cmake/VelocitorDebianPackages.cmake), after the project's own paragraph
# (Files: *, License: Expat, whose text the file ends with). <file> is in
# Debian's machine-readable copyright format: a "Files:" paragraph for the
# installed files whose license differs or that carry code of another
# project (later paragraphs win for the files they name), and a stand-alone
# "License:" paragraph with the text of each other license they name, e.g.
# for a program linked with a GPL library:
#
#   Files: usr/bin/velocitor-retime
#   Copyright: The Velocitor developers
#    <the library's holders>
#   License: GPL-2+
#   Comment: linked with <the library>, which is GPL-2+
#
#   License: GPL-2+
#    <the notice; the full text is in /usr/share/common-licenses/GPL-2>
#
# Call it where the component's target is configured, so that the note
# follows the build's options. tools/compiled-in-libraries.copyright is one.
function(velocitor_package_license_note component file)
  if(NOT IS_ABSOLUTE "${file}")
    set(file "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VELOCITOR_PACKAGE_LICENSE_NOTES_${component} "${file}")
endfunction()
