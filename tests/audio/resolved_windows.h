// Every output window of every audio configuration, as the glues see it: a
// resolved ramp whose audio follows the core's sample timeline or, for the
// synced configurations, the picture.
#ifndef VELOCITOR_TESTS_RESOLVED_WINDOWS_H
#define VELOCITOR_TESTS_RESOLVED_WINDOWS_H

#include <cstdint>
#include <string>

#include "audio/audio_cases.h"
#include "velocitor/frontend/arguments.h"

namespace velocitor::testing {

// check(ramp, window, name) for every window of at most `longest` samples
// of every configuration on the core's timeline.
template <typename Check>
void ForEveryCoreTimelineWindow(std::int64_t longest, const Check& check) {
    for (const NamedConfig& c : AudioConfigurations()) {
        ResolvedRamp ramp;
        ramp.core = c.config.Build();
        for (const Window& window : AudioWindows(ramp.core, longest)) check(ramp, window, c.name);
    }
}

// The same on the synced timeline of every synced configuration.
template <typename Check>
void ForEverySyncedTimelineWindow(std::int64_t longest, const Check& check) {
    for (const SyncedConfig& c : SyncedAudioConfigurations()) {
        ResolvedRamp ramp;
        ramp.core = c.config.Build();
        ramp.syncAudio = true;
        ramp.syncedAudio = c.Build(ramp.core);
        for (const Window& window : SyncedAudioWindows(ramp.core, ramp.syncedAudio, longest))
            check(ramp, window, c.name);
    }
}

}  // namespace velocitor::testing

#endif  // VELOCITOR_TESTS_RESOLVED_WINDOWS_H
