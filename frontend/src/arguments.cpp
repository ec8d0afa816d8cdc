/*
 * Turns a script call's optional arguments and the clip's properties into one resolved ramp. The
 * clip is checked first, then omitted arguments get their defaults, and the core is built from the
 * resolved values. The audio timeline, sample count and picture curve are derived from that core,
 * so they come after it has passed its own checks. Two small helpers tell whether a clip's audio
 * can be read and which audio format the result has.
 */
#include "velocitor/frontend/arguments.h"

#include <string>

#include "call_checks.h"
#include "velocitor/frontend/ease.h"

namespace velocitor {

using namespace detail;

namespace {

void RequirePlayableResult(const VelocitorCore& core, const ClipProperties& clip) {
    RequireOutputFrames(core.outputFrameCount);
    RequireSamplesPerFrame(clip);
    RequireAudioLength(core, clip);
}

}  // namespace

bool HasReadableAudio(std::int64_t samplesPerSecond, std::int64_t bytesPerAudioSample) {
    return samplesPerSecond != 0 && bytesPerAudioSample > 0;
}

// A source that has a sample rate loses its whole format when the ramp carries no audio; a source
// with rate 0 comes back unchanged.
AudioFormat RetimedAudioFormat(const ResolvedRamp& ramp, const AudioFormat& source) {
    if (source.samplesPerSecond != 0 && !ramp.hasAudio) return AudioFormat{};
    return source;
}

ResolvedRamp ResolveArguments(const ClipProperties& clip, const ScriptArguments& arguments) {
    // Both checks must precede the code below, which takes frameCount - 1 as the default last
    // frame and divides by fpsDenominator.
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
        // Reached when at least one length is missing: with up_seconds=2 alone, up stays 2 and
        // down takes the default.
        const float defaultSeconds = DefaultRampSeconds(clip, ramp.framesPerSecond);
        ramp.upSeconds = arguments.upSeconds ? ScriptFloat("up_seconds", *arguments.upSeconds) : defaultSeconds;
        ramp.downSeconds = arguments.downSeconds ? ScriptFloat("down_seconds", *arguments.downSeconds) : defaultSeconds;
    }
    ramp.scriptVariable = arguments.scriptVariable;
    // Falls back to the resolved start multiplier, so that must already be set.
    ramp.endMultiplier =
        arguments.endMultiplier ? ScriptFloat("end_multiplier", *arguments.endMultiplier) : ramp.startMultiplier;

    // The first entry of kEaseNames is the default, so reordering that table changes calls that
    // name no ease.
    ramp.ease = arguments.ease ? EaseNamed(*arguments.ease) : kEaseNames.front().ease;

    // The core takes the seconds before the multipliers.
    ramp.core = VelocitorCore(clip.frameCount, ramp.firstFrame, ramp.lastFrame,
                              static_cast<double>(ramp.framesPerSecond), ramp.upSeconds, ramp.downSeconds,
                              ramp.startMultiplier, ramp.fullMultiplier, ramp.endMultiplier, clip.samplesPerFrame,
                              ramp.ease);
    RequirePlayableResult(ramp.core, clip);
    ramp.hasAudio = clip.hasAudio;
    ramp.smoothAudio = arguments.smoothAudio.value_or(false);
    // An omitted sync_audio is an empty optional, which does not equal false, so only an explicit
    // false is refused.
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
