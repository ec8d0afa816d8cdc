/*
 * Turns the optional script arguments for a chain of ramps into one resolved chain, or throws
 * std::invalid_argument. The clip and the list lengths are checked first, because later steps
 * divide by the frame rate and index the lists. Each ramp's values are then narrowed or given
 * defaults, the chain is built from them, and its pieces are checked for usable lengths. The audio
 * timeline and picture curve are derived from the finished chain, so they come last.
 */
#include "velocitor/frontend/chain_arguments.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "call_checks.h"
#include "velocitor/frontend/ease.h"

namespace velocitor {

using namespace detail;

namespace {

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "full_multiplier has 3 values for 2 ramps".
[[noreturn]] void RefuseLength(const char* name, std::size_t values, std::size_t ramps) {
    Refuse(std::string(name) + " has " + Counted(values, "value", "values") + " for " + Counted(ramps, "ramp", "ramps"));
}

// An argument with one value per ramp, or (`shared`) one value for every ramp.
template <typename T>
void RequireLength(const char* name, const std::optional<std::vector<T>>& values, std::size_t ramps, bool shared) {
    // A list left out counts as 0 values. That passes for a shared argument, which then takes its
    // default, but not for last_frame. A shared list that is present but empty is refused.
    const std::size_t given = values ? values->size() : 0;
    if (given == ramps || (shared && given == 1) || (shared && !values)) return;
    RefuseLength(name, given, ramps);
}

// Ramp `index`'s value of an argument of one value or one per ramp.
template <typename T>
const T& ValueFor(const std::vector<T>& values, std::size_t index) {
    // Indexing is in bounds only because RequireLength has already accepted the list as holding
    // one value or one per ramp.
    return values.size() == 1 ? values.front() : values[index];
}

// Runs `check`, its refusal given the ramp's number.
template <typename Check>
auto ForRamp(std::size_t index, Check check) {
    // Only std::invalid_argument gains the ramp number, counted from 1; other exceptions pass
    // through unchanged. Refuse does not return, so the catch branch needs no value.
    try {
        return check();
    } catch (const std::invalid_argument& refusal) {
        Refuse("ramp " + std::to_string(index + 1) + ": " + refusal.what());
    }
}

}  // namespace

ResolvedChain ResolveChainArguments(const ClipProperties& clip, const ChainArguments& arguments) {
    RequireFrames(clip);
    RequireFrameRateDenominator(clip);

    // first_frame alone sets the number of ramps; the other lists are measured against it.
    const std::size_t count = arguments.firstFrames ? arguments.firstFrames->size() : 0;
    if (count == 0)
        Refuse("first_frame has no values, so there is no ramp: give the first frame of each ramp, for example "
               "first_frame=[48, 300]");
    RequireLength("last_frame", arguments.lastFrames, count, false);
    RequireLength("full_multiplier", arguments.fullMultipliers, count, true);
    RequireLength("up_seconds", arguments.upSeconds, count, true);
    RequireLength("down_seconds", arguments.downSeconds, count, true);
    RequireLength("end_multiplier", arguments.endMultipliers, count, true);
    RequireLength("ease", arguments.eases, count, true);

    ResolvedChain resolved;
    resolved.startMultiplier =
        ScriptFloat("start_multiplier", arguments.startMultiplier.value_or(kDefaultStartMultiplier));
    // Integer division: 30000/1001 gives 29, and a rate below 1 gives 0.
    resolved.framesPerSecond = clip.fpsNumerator / clip.fpsDenominator;
    // Computed only if a ramp length is missing, so a clip below 1 frame per second is not refused
    // here when both lengths are given. It runs outside ForRamp, as the refusal concerns the clip
    // and not one ramp.
    float defaultSeconds = 0.0f;
    if (!arguments.upSeconds || !arguments.downSeconds)
        defaultSeconds = DefaultRampSeconds(clip, resolved.framesPerSecond);
    resolved.scriptVariable = arguments.scriptVariable;

    std::vector<ChainedRamp> ramps;
    for (std::size_t i = 0; i < count; ++i) {
        const ResolvedChainRamp ramp = ForRamp(i, [&] {
            ResolvedChainRamp r;
            r.firstFrame = (*arguments.firstFrames)[i];
            RequireFrameOfClip("first_frame", r.firstFrame, clip);
            // Safe to dereference: RequireLength demanded exactly count values for last_frame.
            r.lastFrame = (*arguments.lastFrames)[i];
            RequireFrameOfClip("last_frame", r.lastFrame, clip);
            r.fullMultiplier = arguments.fullMultipliers
                                   ? ScriptFloat("full_multiplier", ValueFor(*arguments.fullMultipliers, i))
                                   : static_cast<float>(kDefaultFullMultiplier);
            r.upSeconds =
                arguments.upSeconds ? ScriptFloat("up_seconds", ValueFor(*arguments.upSeconds, i)) : defaultSeconds;
            r.downSeconds = arguments.downSeconds ? ScriptFloat("down_seconds", ValueFor(*arguments.downSeconds, i))
                                                  : defaultSeconds;
            // Left out, the end multiplier is the chain's start multiplier for each ramp, not the
            // end of the ramp before.
            r.endMultiplier = arguments.endMultipliers
                                  ? ScriptFloat("end_multiplier", ValueFor(*arguments.endMultipliers, i))
                                  : resolved.startMultiplier;
            // The first entry of kEaseNames is the default, so reordering that table changes what
            // scripts without an ease get.
            r.ease = arguments.eases ? EaseNamed(ValueFor(*arguments.eases, i)) : kEaseNames.front().ease;
            return r;
        });
        resolved.ramps.push_back(ramp);
        // Filled by position, so the order must match the fields of ChainedRamp.
        ramps.push_back({ramp.firstFrame, ramp.lastFrame, ramp.fullMultiplier, ramp.upSeconds, ramp.downSeconds,
                         ramp.endMultiplier, ramp.ease});
    }

    // The chain refuses with the ramp's number itself.
    resolved.chain = VelocitorChain(clip.frameCount, static_cast<double>(resolved.framesPerSecond),
                                    resolved.startMultiplier, ramps, clip.samplesPerFrame);
    // Comes after the chain is built, so a ramp the chain refuses is reported ahead of unusable
    // audio, yet before the synced timeline is made.
    RequireSamplesPerFrame(clip);
    const std::vector<ChainPiece>& pieces = resolved.chain.Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The piece's index serves as the ramp's index, so refusals name the ramp by its place in
        // the chain.
        ForRamp(i, [&] {
            // Only the last ramp plays its whole output; the others' pieces
            // the chain has checked.
            if (i + 1 == pieces.size()) RequireOutputFrames(pieces[i].core.outputFrameCount);
            RequireAudioLength(pieces[i].core, clip);
        });
    }

    resolved.hasAudio = clip.hasAudio;
    // A clip without audio has no samples to follow the picture with.
    if (clip.hasAudio)
        resolved.syncedAudio = SyncedAudioTimeline(resolved.chain, clip.audioRate, clip.fpsNumerator, clip.fpsDenominator);
    resolved.audioSampleCount = resolved.syncedAudio.OutputSampleCount();
    resolved.smoothAudio = arguments.smoothAudio.value_or(false);
    resolved.blendFrames = arguments.blendFrames.value_or(false);
    // The curve is built only when blending is on; otherwise the member stays as it was
    // constructed.
    if (resolved.blendFrames) resolved.pictureCurve = PictureCurve(resolved.chain);
    return resolved;
}

}  // namespace velocitor
