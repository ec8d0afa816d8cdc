// How velocitor-retime makes the sound of each output audio stream.
#ifndef VELOCITOR_RETIME_TOOL_AUDIO_MODE_H
#define VELOCITOR_RETIME_TOOL_AUDIO_MODE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velocitor/frontend/arguments.h"

namespace velocitor::retime_tool {

enum class AudioMode {
    // Every output sample one unchanged source sample, on the core's own
    // sample timeline: the plugin's sync_audio=false.
    Pick,
    // Every output sample one unchanged source sample, on the picture's
    // timeline: the plugin's sync_audio=true.
    Sync,
    // Band-limited sound on the picture's timeline, each output sample the
    // source's sound at the picture's exact position: the plugin's
    // smooth_audio=true.
    Smooth,
    // The source's sound time-stretched along the picture's timeline, its
    // pitch kept (Rubber Band): only where the whole file is read in order,
    // so no plugin offers it.
    KeepPitch,
};

inline constexpr AudioMode kDefaultAudioMode = AudioMode::Smooth;

// "pick", "sync", "smooth", "keep-pitch".
std::string_view AudioModeName(AudioMode mode);
std::optional<AudioMode> AudioModeNamed(std::string_view name);

// Every mode's name, in the order above, for the help.
std::vector<std::string> AudioModeNames();

// False for keep-pitch in a build without Rubber Band.
bool AudioModeBuiltIn(AudioMode mode);

// The plugin's own picture of the call for `mode`: the timeline the ramp
// is resolved with and the sound made on it (sync_audio, smooth_audio).
// Kept pitch stretches along the picture's timeline.
void ApplyAudioMode(AudioMode mode, ScriptArguments& arguments);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_AUDIO_MODE_H
