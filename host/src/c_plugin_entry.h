// The seam between plugin loading, which is part of every program using the
// minimal host, and the host's C interface, which only some programs link
// (library velocitor_minimal_host_c): when that library is loaded it installs
// the runner of C entry points here.
#ifndef VELOCITOR_MINIMAL_HOST_C_PLUGIN_ENTRY_H
#define VELOCITOR_MINIMAL_HOST_C_PLUGIN_ENTRY_H

#include <velocitor/minimal_host.h>

namespace minihost::detail {

// Hosts of this interface version and later look for avisynth_c_plugin_init2
// before avisynth_c_plugin_init.
constexpr int kCPluginInit2Version = 11;

enum class CPluginEntry {
    // avisynth_c_plugin_init2: the plugin takes 64-bit argument values.
    Init2,
    // avisynth_c_plugin_init: an older plugin, given 32-bit values only.
    Init,
};

// Calls the entry point `entry` of the given kind with a C environment over
// `env` and returns the plugin's description. AvisynthError when it fails.
using CPluginRunner = const char* (*)(Environment& env, void* entry, CPluginEntry kind);

void InstallCPluginRunner(CPluginRunner runner);
// Null when the program does not link the C interface.
CPluginRunner InstalledCPluginRunner();

}  // namespace minihost::detail

#endif  // VELOCITOR_MINIMAL_HOST_C_PLUGIN_ENTRY_H
