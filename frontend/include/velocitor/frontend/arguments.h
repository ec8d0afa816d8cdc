// Resolution of a `Velocitor` call into a ramp, free of host types.
//
// Applies the defaults of the script arguments, narrows the floating
// arguments to single precision as the script interface delivers them, takes
// the clip's frame rate as an integer quotient, and refuses every call that
// would hand the host a clip it cannot play: no frames, frame numbers outside
// the clip, a frame rate that cannot be divided, a retimed clip without frames
// or with a negative audio length. It also chooses the timeline the audio
// follows: the core's own (the default) or, with sync_audio or smooth_audio,
// the picture's.
// The plugin's Create and the command-line
// planner both go through ResolveArguments, so a call is accepted or refused
// the same way by both.
#ifndef VELOCITOR_FRONTEND_ARGUMENTS_H
#define VELOCITOR_FRONTEND_ARGUMENTS_H

#include <cstdint>
#include <optional>
#include <string>

#include "velocitor/core.h"
#include "velocitor/picture_curve.h"
#include "velocitor/synced_audio.h"

namespace velocitor {

// Whether a clip's audio can be read, and so retimed and cached: it has a
// rate and samples of at least one byte. A clip with a rate but no channels
// (BlankClip(channels=0)) has none; the host's audio cache divides by the
// bytes per sample, so a glue asks it for audio caching only where this holds.
bool HasReadableAudio(std::int64_t samplesPerSecond, std::int64_t bytesPerAudioSample);

// What the ramp needs to know about the script's clip.
struct ClipProperties {
    std::int32_t frameCount = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 1;
    // Audio samples per video frame as the host computes them
    // (AudioSamplesFromFrames(1)); 0 for a clip without audio.
    std::int64_t samplesPerFrame = 0;
    // The clip has audio that can be read (HasReadableAudio). Audio that
    // cannot is no audio: the retimed clip reports none.
    bool hasAudio = false;
    // Audio samples per second (audio_samples_per_second); 0 without audio.
    // The synced timeline counts samples per frame exactly from it.
    std::int32_t audioRate = 0;
    // The clip is a VapourSynth node's: a refusal whose remedy is a host
    // function names VapourSynth's way rather than AviSynth+'s.
    bool vapourSynth = false;
};

// The optional arguments of one call, in the order of the parameter string.
// An empty optional is an argument the script left out. Floating values are
// the double values the host hands over, before narrowing.
struct ScriptArguments {
    std::optional<std::int32_t> firstFrame;
    std::optional<std::int32_t> lastFrame;
    std::optional<double> startMultiplier;
    std::optional<double> fullMultiplier;
    std::optional<double> upSeconds;
    std::optional<double> downSeconds;
    std::string scriptVariable;  // empty: nothing is published
    std::optional<double> endMultiplier;
    std::optional<bool> syncAudio;
    std::optional<std::string> ease;  // the name of the ease; left out: "linear"
    std::optional<bool> smoothAudio;
    std::optional<bool> blendFrames;
};

// A call with every default filled in, and the ramp built from it.
struct ResolvedRamp {
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    float startMultiplier = 0.0f;
    float fullMultiplier = 0.0f;
    float endMultiplier = 0.0f;
    float upSeconds = 0.0f;
    float downSeconds = 0.0f;
    RampEase ease = RampEase::Linear;
    std::uint32_t framesPerSecond = 0;  // integer quotient: 29 for 30000/1001
    std::string scriptVariable;
    VelocitorCore core;
    // The retimed clip carries audio: the clip's hasAudio.
    bool hasAudio = false;
    // sync_audio: the audio follows the picture (syncedAudio) instead of the
    // core's own sample timeline.
    bool syncAudio = false;
    // smooth_audio: band-limited sound on the picture's timeline (which it
    // implies: syncAudio is true with it), each output sample the source's
    // sound at the exact position, not a picked source sample.
    bool smoothAudio = false;
    // The picture's timeline for the audio; built only with sync_audio, and
    // empty for a clip without audio.
    SyncedAudioTimeline syncedAudio;
    // The retimed clip's audio length, 0 for a clip without audio (the core's
    // count of an empty sample timeline is not an audio length). Otherwise
    // the core's sample count, or with sync_audio the host's samples of the
    // output's frames, so that the sound lasts exactly as long as the picture.
    std::int64_t audioSampleCount = 0;
    // blend_frames: each output frame blends the source frames around the
    // picture's curve, which is built only then.
    bool blendFrames = false;
    PictureCurve pictureCurve;
    // The source clip's frames, which blending keeps its frames inside.
    std::int32_t sourceFrameCount = 0;
};

// Throws std::invalid_argument with a complete message (without the
// "Velocitor: " prefix the plugin puts before it) when the call is refused,
// by these checks or by the core.
ResolvedRamp ResolveArguments(const ClipProperties& clip, const ScriptArguments& arguments);

// The audio format the retimed clip reports, from the source's rate and
// channels: unchanged for audio that can be read, none at all (rate and
// channels 0) for a rate without bytes to read, whose bytes per sample no
// host code may divide by.
struct AudioFormat {
    std::int32_t samplesPerSecond = 0;
    std::int32_t channels = 0;
};
AudioFormat RetimedAudioFormat(const ResolvedRamp& ramp, const AudioFormat& source);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_ARGUMENTS_H
