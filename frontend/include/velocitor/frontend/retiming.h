// A resolved call of either script function, as a glue serves it: the
// retimed clip's length, each output frame's place in the ramps (for the
// frame, its script variable and its properties), and its audio.
#ifndef VELOCITOR_FRONTEND_RETIMING_H
#define VELOCITOR_FRONTEND_RETIMING_H

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/audio_remap.h"
#include "velocitor/frontend/chain_arguments.h"
#include "velocitor/frontend/retimed_audio.h"
#include "velocitor/picture_curve.h"

namespace velocitor {

// Where an output frame comes from.
struct FramePlace {
    int sourceFrame = 0;
    double multiplier = 0.0;
    std::string section;
    // The ramp's number, for a VelocitorRamps call only (0 before its first
    // ramp up, i from ramp i's ramp up on).
    std::optional<int> ramp;
};

class Retiming {
public:
    explicit Retiming(ResolvedRamp ramp);
    explicit Retiming(ResolvedChain chain);

    std::int32_t OutputFrameCount() const;
    // The retimed clip's audio length; 0 for a clip without audio.
    std::int64_t AudioSampleCount() const;
    // The retimed clip carries audio.
    bool HasAudio() const;
    // Empty: nothing is published.
    const std::string& ScriptVariable() const;

    FramePlace PlaceOf(std::int32_t n) const;

    // blend_frames: each output frame blends the source frames around the
    // picture's curve, Curve(), which is built only then.
    bool BlendFrames() const;
    const PictureCurve& Curve() const;
    // The source clip's frames, which the frames asked of it stay inside.
    std::int32_t SourceFrameCount() const;

    // smooth_audio: band-limited sound on SyncedAudio(), the picture's
    // timeline (a Velocitor call's only with sync_audio or smooth_audio).
    bool SmoothAudio() const;
    const SyncedAudioTimeline& SyncedAudio() const;

    // The Velocitor call; null for a VelocitorRamps call.
    const ResolvedRamp* Ramp() const;
    // The VelocitorRamps call; null for a Velocitor call.
    const ResolvedChain* Chain() const;

private:
    std::variant<ResolvedRamp, ResolvedChain> call_;
};

// The audio of a resolved call: a Velocitor call's as RetimeAudio of its
// ResolvedRamp; a VelocitorRamps call's on its chain's synced timeline,
// picked, or band-limited with smooth_audio (for a known sample format).
void RetimeAudio(const Retiming& retiming, const RetimedAudioSource& source, void* buffer, std::int64_t start,
                 std::int64_t count, const AudioSourceReader& read);

// Picked samples of either call, as RemapAudio of a ResolvedRamp picks
// them: on the chain's synced timeline for a VelocitorRamps call.
void RemapAudio(const Retiming& retiming, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read);

// RemapAudioPlanes of audio_remap.h for either call: planes[c] receives
// what RemapAudio(retiming, ...) writes for channel c.
void RemapAudioPlanes(const Retiming& retiming, int bytesPerSample, int channels, void* const* planes,
                      std::int64_t start, std::int64_t count, const PlanarAudioSourceReader& read);

// The source samples that RemapAudio(retiming, ...) reads (AudioSourceSpans
// of audio_remap.h).
std::vector<SourceSpan> AudioSourceSpans(const Retiming& retiming, int bytesPerSample, std::int64_t start,
                                         std::int64_t count);

// The audio format the retimed clip reports (RetimedAudioFormat of
// arguments.h), for either call.
AudioFormat RetimedAudioFormat(const Retiming& retiming, const AudioFormat& source);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_RETIMING_H
