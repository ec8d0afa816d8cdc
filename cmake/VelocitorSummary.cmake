# The configure summary, on standard output: which avisynth.h and
# VapourSynth4.h the plugins are built against, and where each install
# component goes.

function(velocitor_full_install_path out path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${path}" PARENT_SCOPE)
  endif()
endfunction()

function(velocitor_print_summary)
  message(STATUS "Velocitor ${PROJECT_VERSION}:")
  velocitor_full_install_path(plugin_dir "${VELOCITOR_PLUGIN_DESTINATION}")
  if(NOT TARGET velocitor_plugin_standin)
    # No C++ plugin in this build (Windows).
  elseif(VELOCITOR_AVISYNTH_SDK_INCLUDE_DIR)
    message(STATUS "  avisynth.h: ${VELOCITOR_AVISYNTH_SDK_INCLUDE_DIR}/avisynth.h (from ${VELOCITOR_AVISYNTH_SDK_ORIGIN})")
    message(STATUS "  plugin:     libvelocitor.so, installs to ${plugin_dir} (component plugin)")
    if(VELOCITOR_AVISYNTH_HOST_PLUGIN_DIR AND NOT VELOCITOR_AVISYNTH_HOST_PLUGIN_DIR STREQUAL plugin_dir)
      message(STATUS "  note: the host pkg-config found autoloads from ${VELOCITOR_AVISYNTH_HOST_PLUGIN_DIR}; "
                     "install with --prefix \"$(pkg-config --variable=prefix avisynth)\" to put the plugin there")
    endif()
  else()
    message(STATUS "  avisynth.h: none found (no AviSynth+ SDK); the stand-in builds only the test plugin "
                   "libvelocitor.standin")
    message(STATUS "  plugin:     not built, not installed")
  endif()
  if(TARGET velocitor-retime)
    if(VELOCITOR_WITH_RUBBERBAND)
      message(STATUS "  velocitor-retime: with Rubber Band (--audio keep-pitch), so the program is "
                     "GPL-2.0-or-later (VELOCITOR_WITH_RUBBERBAND)")
    else()
      message(STATUS "  velocitor-retime: without Rubber Band, no --audio keep-pitch (VELOCITOR_WITH_RUBBERBAND)")
    endif()
  endif()
  if(TARGET velocitor_vs_plugin AND DEFINED VELOCITOR_VAPOURSYNTH_PLUGIN_DESTINATION)
    velocitor_full_install_path(vs_plugin_dir "${VELOCITOR_VAPOURSYNTH_PLUGIN_DESTINATION}")
    message(STATUS "  VapourSynth4.h: ${VELOCITOR_VAPOURSYNTH_HEADER_DIR}/VapourSynth4.h "
                   "(${VELOCITOR_VAPOURSYNTH_HEADER_ORIGIN})")
    message(STATUS "  vapoursynth: libvelocitor_vs.so, installs to ${vs_plugin_dir} (component vapoursynth)")
  endif()
  set(components "library, development")
  if(TARGET velocitor-plan)
    string(APPEND components ", tools")
  endif()
  message(STATUS "  ${components}: install under ${CMAKE_INSTALL_PREFIX} "
                 "(cmake --install <build dir> [--prefix <dir>] [--component <name>])")
endfunction()

velocitor_print_summary()
