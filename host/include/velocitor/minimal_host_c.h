// The minimal host's C plugin interface: library velocitor_minimal_host_c
// (AviSynth.dll on Windows), the C++ minimal host with the avs_* functions of
// avisynth_c.h exported under their real names, implemented over the C++
// environment as the real host implements them.
//
// A program links this library instead of velocitor_minimal_host, never
// both. Environment::LoadPlugin then also loads C plugins: through
// avisynth_c_plugin_init2 in an environment of interface version 11 or later
// that finds it, else through avisynth_c_plugin_init, whose functions get
// 64-bit argument values narrowed to int and float, as from an older host.
// The functions they
// add are called through Environment::Call like any other. Their filters are
// ordinary clips on the C++ side: a failed callback's fi->error becomes the
// AvisynthError it raises, and fi->env stays the environment the plugin was
// loaded into, whatever environment a request passes.
//
// A program with no C++ side can drive the library through the C interface
// alone: avs_create_script_environment(version) gives an environment of
// that interface version (at least the stand-in's 9) with two script
// functions,
//   LoadPlugin(path s), answering the plugin's description, and
//   SourceClip([frames]i [fps_numerator]i [fps_denominator]i [audio_rate]i
//              [sample_type]i [channels]i), MakeSourceClip's clip (defaults
//              as in SourceClipOptions, stereo when a rate is given);
// avs_invoke calls them and the plugins' functions, avs_take_clip,
// avs_get_frame, avs_get_audio, avs_get_var and the property getters read
// the results; avs_delete_script_environment ends it.
#ifndef VELOCITOR_MINIMAL_HOST_C_H
#define VELOCITOR_MINIMAL_HOST_C_H

#include <avisynth_c.h>

#include <string>

#include "velocitor/minimal_host.h"

namespace minihost {

// A C environment over `env`, which keeps it: for calling the C interface
// directly the way a C plugin loaded into `env` does.
AVS_ScriptEnvironment* CEnvironment(Environment& env);

// From now on avs_make_property_writable fails in every C environment over
// `env`, as the real host's does when it cannot make the new frame: it
// returns -1, leaves the frame as it was and makes `message` the
// environment's error (avs_get_error).
void FailMakePropertyWritable(Environment& env, const std::string& message);

}  // namespace minihost

#endif  // VELOCITOR_MINIMAL_HOST_C_H
