// The refusals, narrowing and defaults both calls share (call_checks.h).
#include "call_checks.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace velocitor::detail {

namespace {

// Each default ramp takes a quarter of the clip's length.
constexpr double kDefaultRampShareOfClip = 0.25;

}  // namespace

// The exception type matters: ForRamp catches std::invalid_argument to put the ramp's number in
// front of the message.
void Refuse(const std::string& message) { throw std::invalid_argument(message); }

void RequireFrames(const ClipProperties& clip) {
    if (clip.frameCount < 1)
        Refuse("The clip has no frames: it needs at least 1 frame (got num_frames " +
               std::to_string(clip.frameCount) + ")");
}

// Has to run before the frame rate is worked out, since that is an integer division by this
// denominator.
void RequireFrameRateDenominator(const ClipProperties& clip) {
    if (clip.fpsDenominator == 0)
        Refuse("The clip's frame rate has a zero denominator (got fps_numerator " +
               std::to_string(clip.fpsNumerator) +
               ", fps_denominator 0): give the clip a valid frame rate first, for example with AssumeFPS");
}

void RequireFrameOfClip(const char* name, std::int32_t frame, const ClipProperties& clip) {
    // A clip of 100 frames accepts 0 to 99.
    if (frame < 0 || frame >= clip.frameCount)
        Refuse(std::string(name) + " must be a frame of the clip, from 0 to " + std::to_string(clip.frameCount - 1) +
               " (got " + std::to_string(frame) + ")");
}

float ScriptFloat(const char* name, double value) {
    // Infinities and NaN pass through, as float can represent them; only a finite value that is
    // too large is refused.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        char text[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, which fits in 32 characters. It adds no terminator, so the string is built up to
        // written.ptr.
        const auto written = std::to_chars(text, text + sizeof text, value);
        Refuse(std::string(name) + " is beyond the range of a script float (got " + std::string(text, written.ptr) +
               ")");
    }
    return static_cast<float>(value);
}

// The rate is the whole number left by integer division, so 24/25 arrives here as 0. Refusing it
// avoids an infinite ramp length from the division below.
float DefaultRampSeconds(const ClipProperties& clip, std::uint32_t framesPerSecond) {
    if (framesPerSecond == 0)
        Refuse("The clip plays at less than 1 frame per second (" + std::to_string(clip.fpsNumerator) + "/" +
               std::to_string(clip.fpsDenominator) +
               "), so the default ramp length cannot be computed: give both up_seconds and down_seconds");
    // 2900 frames at 30000/1001 use the rate 29, giving 100 seconds and a default ramp of 25.
    const double seconds = static_cast<double>(clip.frameCount) / static_cast<double>(framesPerSecond);
    return static_cast<float>(seconds * kDefaultRampShareOfClip);
}

// A count that came out negative is refused along with 0, and the message shows it as computed.
void RequireOutputFrames(std::int32_t outputFrameCount) {
    if (outputFrameCount < 1)
        Refuse("The retimed clip would have " + std::to_string(outputFrameCount) +
               " frames, it needs at least 1: use lower multipliers or longer ramps");
}

void RequireSamplesPerFrame(const ClipProperties& clip) {
    // The host gives such a clip 0 samples per frame; its audio cannot be
    // cut to the frames, and the sample timeline would be empty.
    if (clip.hasAudio && clip.samplesPerFrame == 0 && clip.vapourSynth)
        Refuse("The audio has less than 1 sample per video frame (" + std::to_string(clip.audioRate) + " Hz at " +
               std::to_string(clip.fpsNumerator) + "/" + std::to_string(clip.fpsDenominator) +
               " fps), so it cannot follow the ramp: give the audio function audio of a higher sample rate, or "
               "retime the video alone (Ramp or Ramps)");
    // Reached only for clips not flagged vapourSynth, because the check above has already thrown
    // for those. Its advice therefore names different functions.
    if (clip.hasAudio && clip.samplesPerFrame == 0)
        Refuse("The clip's audio has less than 1 sample per video frame (or the clip has no video), so it cannot "
               "follow the ramp: remove it with KillAudio() or raise its rate with ResampleAudio()");
}

// A length of 0 is accepted. A clip without audio passes whatever sample count the core holds.
void RequireAudioLength(const VelocitorCore& core, const ClipProperties& clip) {
    if (clip.hasAudio && core.outputSampleCount < 0)
        Refuse("The retimed audio would be " + std::to_string(core.outputSampleCount) +
               " samples long, it must be 0 or more: use multipliers closer to each other or shorter ramps");
}

}  // namespace velocitor::detail
