// The `Velocitor` ramp as VapourSynth's plugin presents it: video and audio
// are nodes of their own there, so the one script function becomes two,
// `Ramp` on a video node and `RampAudio` on an audio node counted in a video
// node's frames. Their argument strings come from the one parameter list
// (parameters.h), so a parameter added there reaches both.
#ifndef VELOCITOR_FRONTEND_VAPOURSYNTH_FUNCTIONS_H
#define VELOCITOR_FRONTEND_VAPOURSYNTH_FUNCTIONS_H

#include <string_view>

#include "velocitor/frontend/parameters.h"

namespace velocitor::vapoursynth {

inline constexpr char kIdentifier[] = "org.velocitor.velocitor";
inline constexpr char kNamespace[] = "velocitor";
inline constexpr char kPluginName[] = "Velocitor - Speed ramping effect";
// The plugin's own version, major and minor, as the core shows it.
inline constexpr int kPluginVersionMajor = 1;
inline constexpr int kPluginVersionMinor = 0;

enum class Function { Video, Audio };

inline constexpr char kVideoFunction[] = "Ramp";
inline constexpr char kAudioFunction[] = "RampAudio";
// VelocitorRamps' chain of ramps, for the video and for the audio; the
// per-ramp arguments are arrays (one value for every ramp, or one per ramp).
inline constexpr char kRampsVideoFunction[] = "Ramps";
inline constexpr char kRampsAudioFunction[] = "RampsAudio";
// The functions' own clip, and RampAudio's video node, which gives the frame
// rate and frame count the ramp is counted in.
inline constexpr char kClipArgument[] = "clip";
inline constexpr char kVideoArgument[] = "video";

// What the nodes are, in the words of the argument tables.
inline constexpr char kClipMeaning[] = "its video for Ramp, its audio for RampAudio";
inline constexpr char kVideoArgumentMeaning[] =
    "the video the audio goes with: its frame rate and frame count are what the ramp is counted in; its frames are "
    "never requested";

const char* FunctionName(Function function);
const char* RampsFunctionName(Function function);

// Whether `function` takes the parameter (the clip aside).
bool Takes(Function function, const ScriptParameter& parameter);
bool Takes(Function function, const RampsParameter& parameter);

// The name under which a parameter's value arrives: the clip's is "clip".
std::string_view ArgumentName(const ScriptParameter& parameter);

// "clip:vnode;first_frame:int:opt;...": what the core checks a call
// against. Ints and bools arrive as 64-bit integers, floats as doubles.
// Storage lives as long as the plugin.
const char* ArgumentString(Function function);
// The same for Ramps and RampsAudio: "clip:vnode;first_frame:int[]:opt:empty;...".
const char* RampsArgumentString(Function function);
// "clip:vnode;" or "clip:anode;".
const char* ReturnType(Function function);

// The argument type a parameter has in the argument string: "int",
// "float", "data", "vnode".
std::string_view ArgumentType(const ScriptParameter& parameter);

}  // namespace velocitor::vapoursynth

#endif  // VELOCITOR_FRONTEND_VAPOURSYNTH_FUNCTIONS_H
