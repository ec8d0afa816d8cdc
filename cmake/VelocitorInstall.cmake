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
