#include "velocitor/frontend/arguments.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace velocitor {
namespace {

constexpr double kDefaultStartMultiplier = 1.0;
constexpr double kDefaultFullMultiplier = 2.0;
// Each default ramp takes a quarter of the clip's length.
constexpr double kDefaultRampShareOfClip = 0.25;

[[noreturn]] void Refuse(const std::string& message) { throw std::invalid_argument(message); }

void RequireFrames(const ClipProperties& clip) {
    if (clip.frameCount < 1)
        Refuse("The clip has no frames: it needs at least 1 frame (got num_frames " +
               std::to_string(clip.frameCount) + ")");
}

void RequireFrameRateDenominator(const ClipProperties& clip) {
    if (clip.fpsDenominator == 0)
        Refuse("The clip's frame rate has a zero denominator (got fps_numerator " +
               std::to_string(clip.fpsNumerator) +
               ", fps_denominator 0): give the clip a valid frame rate first, for example with AssumeFPS");
}

void RequireFrameOfClip(const char* name, std::int32_t frame, const ClipProperties& clip) {
    if (frame < 0 || frame >= clip.frameCount)
        Refuse(std::string(name) + " must be a frame of the clip, from 0 to " + std::to_string(clip.frameCount - 1) +
               " (got " + std::to_string(frame) + ")");
}

// Script floats are single precision: a script's 0.1 reaches the ramp as
// 0.100000001490116. A finite value beyond the float range has no single-
// precision form at all (converting it is undefined), so it is refused here.
float ScriptFloat(const char* name, double value) {
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, value);
        Refuse(std::string(name) + " is beyond the range of a script float (got " + std::string(text, written.ptr) +
               ")");
    }
    return static_cast<float>(value);
}

// Quarter of the clip's length in seconds at the integer frame rate, narrowed
// as a script float. Only asked for when a ramp length was left out.
float DefaultRampSeconds(const ClipProperties& clip, std::uint32_t framesPerSecond) {
    if (framesPerSecond == 0)
        Refuse("The clip plays at less than 1 frame per second (" + std::to_string(clip.fpsNumerator) + "/" +
               std::to_string(clip.fpsDenominator) +
               "), so the default ramp length cannot be computed: give both up_seconds and down_seconds");
    const double seconds = static_cast<double>(clip.frameCount) / static_cast<double>(framesPerSecond);
    return static_cast<float>(seconds * kDefaultRampShareOfClip);
}

void RequirePlayableResult(const VelocitorCore& core, const ClipProperties& clip) {
    if (core.outputFrameCount < 1)
        Refuse("The retimed clip would have " + std::to_string(core.outputFrameCount) +
               " frames, it needs at least 1: use lower multipliers or longer ramps");
    // The host gives such a clip 0 samples per frame; its audio cannot be
    // cut to the frames, and the sample timeline would be empty.
    if (clip.hasAudio && clip.samplesPerFrame == 0)
        Refuse("The clip's audio has less than 1 sample per video frame (or the clip has no video), so it cannot "
               "follow the ramp: remove it with KillAudio() or raise its rate with ResampleAudio()");
    if (clip.hasAudio && core.outputSampleCount < 0)
        Refuse("The retimed audio would be " + std::to_string(core.outputSampleCount) +
               " samples long, it must be 0 or more: use multipliers closer to each other or shorter ramps");
}

}  // namespace

bool HasReadableAudio(std::int64_t samplesPerSecond, std::int64_t bytesPerAudioSample) {
    return samplesPerSecond != 0 && bytesPerAudioSample > 0;
}

AudioFormat RetimedAudioFormat(const ResolvedRamp& ramp, const AudioFormat& source) {
    if (source.samplesPerSecond != 0 && !ramp.hasAudio) return AudioFormat{};
    return source;
}

ResolvedRamp ResolveArguments(const ClipProperties& clip, const ScriptArguments& arguments) {
    RequireFrames(clip);
    RequireFrameRateDenominator(clip);

    ResolvedRamp ramp;
    ramp.firstFrame = arguments.firstFrame.value_or(0);
    RequireFrameOfClip("first_frame", ramp.firstFrame, clip);
    ramp.lastFrame = arguments.lastFrame.value_or(clip.frameCount - 1);
    RequireFrameOfClip("last_frame", ramp.lastFrame, clip);

    ramp.startMultiplier = ScriptFloat("start_multiplier", arguments.startMultiplier.value_or(kDefaultStartMultiplier));
    ramp.fullMultiplier = ScriptFloat("full_multiplier", arguments.fullMultiplier.value_or(kDefaultFullMultiplier));
    ramp.framesPerSecond = clip.fpsNumerator / clip.fpsDenominator;
    if (arguments.upSeconds && arguments.downSeconds) {
        ramp.upSeconds = ScriptFloat("up_seconds", *arguments.upSeconds);
        ramp.downSeconds = ScriptFloat("down_seconds", *arguments.downSeconds);
    } else {
        const float defaultSeconds = DefaultRampSeconds(clip, ramp.framesPerSecond);
        ramp.upSeconds = arguments.upSeconds ? ScriptFloat("up_seconds", *arguments.upSeconds) : defaultSeconds;
        ramp.downSeconds = arguments.downSeconds ? ScriptFloat("down_seconds", *arguments.downSeconds) : defaultSeconds;
    }
    ramp.scriptVariable = arguments.scriptVariable;
    ramp.endMultiplier =
        arguments.endMultiplier ? ScriptFloat("end_multiplier", *arguments.endMultiplier) : ramp.startMultiplier;

    // The core takes the seconds before the multipliers.
    ramp.core = VelocitorCore(clip.frameCount, ramp.firstFrame, ramp.lastFrame,
                              static_cast<double>(ramp.framesPerSecond), ramp.upSeconds, ramp.downSeconds,
                              ramp.startMultiplier, ramp.fullMultiplier, ramp.endMultiplier, clip.samplesPerFrame);
    RequirePlayableResult(ramp.core, clip);
    ramp.hasAudio = clip.hasAudio;
    ramp.smoothAudio = arguments.smoothAudio.value_or(false);
    if (ramp.smoothAudio && arguments.syncAudio == false)
        Refuse("smooth_audio=true follows the picture as sync_audio=true does, so it cannot be combined with "
               "sync_audio=false: leave sync_audio out or set it to true");
    ramp.syncAudio = arguments.syncAudio.value_or(false) || ramp.smoothAudio;
    if (ramp.syncAudio) {
        // A clip without audio has no samples to follow the picture with.
        if (clip.hasAudio)
            ramp.syncedAudio = SyncedAudioTimeline(ramp.core, clip.audioRate, clip.fpsNumerator, clip.fpsDenominator);
        ramp.audioSampleCount = ramp.syncedAudio.OutputSampleCount();
    } else {
        ramp.audioSampleCount = clip.hasAudio ? ramp.core.outputSampleCount : 0;
    }
    ramp.sourceFrameCount = clip.frameCount;
    ramp.blendFrames = arguments.blendFrames.value_or(false);
    if (ramp.blendFrames) ramp.pictureCurve = PictureCurve(ramp.core);
    return ramp;
}

}  // namespace velocitor
