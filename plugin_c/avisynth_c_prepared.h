// The host's C header, with what it asks of its includer: the one way the
// glue includes avisynth_c.h, whichever header the build selects (the real
// SDK's or the stand-in's).
//
// Under AVSC_NO_DECLSPEC on Windows the header also defines a loader of the
// host library (AVS_Library, avs_load_library, avs_free_library) that uses
// HMODULE, LoadLibraryA, GetProcAddress, FreeLibrary, malloc and free
// without declaring them: they are declared here first. Leaving the loader
// out with EXTERNAL_AVS_C_API_LOADER would do as well, but that switch says
// the includer brings a loader of its own, which the plugin does not; and
// kept in, the loader is compiled by every Windows build of the plugin, so
// that build shows at once when this preparation no longer matches the
// header. The plugin never calls the loader (it would load AviSynth.dll a
// second time; host_library.cpp finds the one that loaded the plugin), so
// none of it reaches the DLL.
#ifndef VELOCITOR_C_AVISYNTH_C_PREPARED_H
#define VELOCITOR_C_AVISYNTH_C_PREPARED_H

#if defined(_WIN32) && defined(AVSC_NO_DECLSPEC)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
// Keeps std::min and std::max callable in the files that include this.
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>

#  include <cstdlib>
#endif

#include <avisynth_c.h>

#endif  // VELOCITOR_C_AVISYNTH_C_PREPARED_H
