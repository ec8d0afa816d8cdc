/*
 * Keeps the audio modes, their names and their script arguments in step: one table answers lookups
 * in both directions and supplies the list for the help, so a name that parses is also one that
 * prints.
 */
#include "audio_mode.h"

#include <array>
#include <utility>

namespace velocitor::retime_tool {

namespace {

constexpr std::array<std::pair<AudioMode, std::string_view>, 4> kNames{{
    {AudioMode::Pick, "pick"},
    {AudioMode::Sync, "sync"},
    {AudioMode::Smooth, "smooth"},
    {AudioMode::KeepPitch, "keep-pitch"},
}};

}  // namespace

std::string_view AudioModeName(AudioMode mode) {
    for (const auto& [m, name] : kNames) {
        if (m == mode) return name;
    }
    // Reached only by a value with no row in kNames; a new mode needs a row there.
    return {};
}

std::optional<AudioMode> AudioModeNamed(std::string_view name) {
    for (const auto& [mode, n] : kNames) {
        if (n == name) return mode;
    }
    return std::nullopt;
}

std::vector<std::string> AudioModeNames() {
    std::vector<std::string> names;
    for (const auto& entry : kNames) names.emplace_back(entry.second);
    return names;
}

bool AudioModeBuiltIn(AudioMode mode) {
#ifdef VELOCITOR_WITH_RUBBERBAND
    (void)mode;
    return true;
#else
    return mode != AudioMode::KeepPitch;
#endif
}

void ApplyAudioMode(AudioMode mode, ScriptArguments& arguments) {
    // Written as a script would say it: smooth_audio=true alone already
    // follows the picture.
    arguments.syncAudio.reset();
    arguments.smoothAudio.reset();
    if (mode == AudioMode::Smooth) {
        arguments.smoothAudio = true;
    } else {
        // Sync and KeepPitch both give true here and Pick gives false, so stretched sound resolves
        // its ramp exactly as Sync does.
        arguments.syncAudio = mode != AudioMode::Pick;
    }
}

}  // namespace velocitor::retime_tool
