/*
 * Plans a single ramp or a chain by looking up the output frames in order and folding them into
 * section totals, repeats, backward steps and frames outside the clip. MakeRampPlan and
 * MakeChainPlan fill the same RampPlan, and whether plan.chain is set tells the lookup and
 * accessor functions which half to read. The audio results follow the walk, and the notes are
 * written last, from the filled plan.
 */
#include "ramp_plan.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "plan_notes.h"

namespace velocitor::plan {

namespace {

// Limits the stored examples only; backwardStepCount goes on counting past it.
constexpr std::size_t kBackwardStepsKept = 5;

// Section values index the summary arrays, so they must run from 0 to kSectionCount - 1.
std::size_t IndexOf(Section section) { return static_cast<std::size_t>(section); }

// Expects frames in output order: the first one fixes the first fields and each later one
// overwrites the last fields. The seconds are worked out anew from the whole count, so rounding
// does not build up frame by frame.
void CountInto(SectionSummary& summary, const FrameStep& step, const ClipDescription& clip) {
    if (summary.frameCount == 0) {
        summary.firstOutput = step.output;
        summary.firstSource = step.source;
        summary.firstMultiplier = step.multiplier;
    }
    summary.lastOutput = step.output;
    summary.lastSource = step.source;
    summary.lastMultiplier = step.multiplier;
    ++summary.frameCount;
    summary.seconds = clip.SecondsOfFrames(summary.frameCount);
}

// The first frame sets the extreme whatever `farther` says, since the caller then compared against
// the initial 0. Sources -2, -5, -3 give a count of 3 and an extreme of -5, with firstOutput at
// the frame showing -2.
void NoteOutside(OutsideSource& outside, const FrameStep& step, bool farther) {
    if (outside.frameCount == 0) {
        outside.firstOutput = step.output;
        outside.extremeSource = step.source;
    } else if (farther) {
        outside.extremeSource = step.source;
    }
    ++outside.frameCount;
}

}  // namespace

// Compares each frame with the one before it, so `look` is called once per frame in ascending
// order. Sources 10, 10, 11, 9 within one section and block give one repeat at output 1 and one
// backward step from 11 to 9 at output 3. A count of zero leaves the totals empty.
FrameWalk WalkOutputFrames(std::int32_t count, const std::function<FrameStep(std::int32_t)>& look,
                           const ClipDescription& clip) {
    FrameWalk walk;
    // Labels the sections up front, so one without frames still says which it is.
    for (std::size_t i = 0; i < kSectionCount; ++i) walk.sections[i].section = static_cast<Section>(i);

    std::optional<FrameStep> previous;
    for (std::int32_t n = 0; n < count; ++n) {
        const FrameStep step = look(n);
        CountInto(walk.sections[IndexOf(step.section)], step, clip);
        if (step.output == 0) walk.firstSource = step.source;
        if (step.source >= clip.frameCount) {
            NoteOutside(walk.pastEnd, step, step.source > walk.pastEnd.extremeSource);
        }
        if (step.source < 0) NoteOutside(walk.beforeStart, step, step.source < walk.beforeStart.extremeSource);
        if (previous) {
            if (step.source == previous->source) {
                // The block is compared too, because the same section of two different ramps is
                // still a handover.
                if (step.section == previous->section && step.block == previous->block) {
                    // Blocks 0 and 1 share the first slot. The vector grows only when a repeat is
                    // found, so it may be shorter than the number of ramps, and readers must check
                    // its size.
                    const std::size_t block = static_cast<std::size_t>(std::max(step.block - 1, 0));
                    if (walk.repeatsWithinSection.size() <= block) walk.repeatsWithinSection.resize(block + 1);
                    ++walk.repeatsWithinSection[block][IndexOf(step.section)];
                } else {
                    walk.boundaryRepeats.push_back(
                        {step.source, step.output, previous->section, step.section, previous->block, step.block});
                }
            } else if (step.source < previous->source) {
                if (walk.backwardSteps.size() < kBackwardStepsKept) {
                    walk.backwardSteps.push_back({step.output, previous->source, step.source});
                }
                ++walk.backwardStepCount;
            }
        }
        previous = step;
    }
    return walk;
}

// Reads syncAudio and syncedAudio, so both must be set before the call. A chain plan sets
// syncAudio to true, which keeps it away from `ramp`, left empty there.
std::int64_t AudioSourceSample(const RampPlan& plan, std::int64_t outputSample) {
    if (plan.syncAudio) return plan.syncedAudio.GetAdjustedSampleNumber(outputSample);
    return plan.ramp.core.GetAdjustedSampleNumber(outputSample);
}

FrameStep LookUpFrame(const RampPlan& plan, std::int32_t output) {
    if (!plan.chain) return LookUpFrame(plan.ramp.core, output);
    FrameStep step;
    step.output = output;
    std::tie(step.source, step.multiplier, step.sectionName) = plan.chain->chain.GetAdjustedFrameProperties(output);
    step.section = SectionFromName(step.sectionName);
    step.ramp = plan.chain->chain.GetRampNumber(output);
    // Frames leading up to a ramp are grouped with that ramp, not the one behind them: a Before
    // frame with ramp number 1 gets block 2, as do the other sections of ramp 2.
    step.block = step.section == Section::Before ? step.ramp + 1 : step.ramp;
    return step;
}

std::int32_t OutputFrameCount(const RampPlan& plan) {
    return plan.chain ? plan.chain->chain.OutputFrameCount() : plan.ramp.core.outputFrameCount;
}

std::int64_t AudioSampleCount(const RampPlan& plan) {
    return plan.chain ? plan.chain->audioSampleCount : plan.ramp.audioSampleCount;
}

// For a chain the first piece answers, so the chain must have at least one.
std::int64_t SamplesPerFrame(const RampPlan& plan) {
    return plan.chain ? plan.chain->chain.Pieces().front().core.samplesPerFrame : plan.ramp.core.samplesPerFrame;
}

std::uint32_t RampFrameRate(const RampPlan& plan) {
    return plan.chain ? plan.chain->framesPerSecond : plan.ramp.framesPerSecond;
}

bool BlendsFrames(const RampPlan& plan) { return plan.chain ? plan.chain->blendFrames : plan.ramp.blendFrames; }

bool SmoothsAudio(const RampPlan& plan) { return plan.chain ? plan.chain->smoothAudio : plan.ramp.smoothAudio; }

// The reference points into `plan` and lasts only as long as it does.
const PictureCurve& CurveOf(const RampPlan& plan) {
    return plan.chain ? plan.chain->pictureCurve : plan.ramp.pictureCurve;
}

RampPlan MakeRampPlan(const ClipDescription& clip, const ScriptArguments& arguments) {
    RampPlan plan;
    plan.clip = clip;
    // Filled by position: the order must match the fields of GivenArguments. They are all bool, so
    // a swapped pair would compile unnoticed.
    plan.given = {arguments.firstFrame.has_value(),      arguments.lastFrame.has_value(),
                  arguments.startMultiplier.has_value(), arguments.fullMultiplier.has_value(),
                  arguments.upSeconds.has_value(),       arguments.downSeconds.has_value(),
                  arguments.endMultiplier.has_value(),   arguments.syncAudio.has_value(),
                  arguments.ease.has_value(),            arguments.smoothAudio.has_value()};
    plan.ramp = ResolveArguments(ToClipProperties(clip), arguments);

    const VelocitorCore& core = plan.ramp.core;
    const RampTimeline<std::int32_t>& frames = core.frameTimeline;
    // Both ends are inclusive: a ramp up from output 10 to 19 is 10 frames long.
    plan.upFrames = frames.upEndOut - frames.upStartOut + 1;
    plan.downFrames = frames.downEndOut - frames.downStartOut + 1;
    plan.walk = WalkOutputFrames(core.outputFrameCount, [&core](std::int32_t n) { return LookUpFrame(core, n); }, clip);
    plan.syncAudio = plan.ramp.syncAudio;
    if (clip.HasAudio()) {
        try {
            plan.syncedAudio = SyncedAudioTimeline(core, clip.audioRate, clip.fpsNumerator, clip.fpsDenominator);
            // Set only once the timeline has been built, so a filled lipSync also tells the code
            // below that syncedAudio can be used.
            plan.lipSync = MeasureLipSync(core, plan.syncedAudio, clip);
        } catch (const std::invalid_argument&) {
            // Audio too long to follow the picture (its sample count does
            // not fit 64 bits): today's mode still plans; nothing compares.
        }
    }
    // Without this check an empty output would give -1 as its last sample.
    if (clip.HasAudio() && plan.ramp.audioSampleCount > 0) {
        const std::int64_t last = plan.ramp.audioSampleCount - 1;
        // The source's audio as the host counts it for its frames; the
        // core's input count comes from the truncated samples per frame and
        // falls short of it at rates such as 48 kHz under 29.97 fps.
        const std::int64_t sourceSamples =
            plan.lipSync ? plan.syncedAudio.AudioSamplesFromFrames(clip.frameCount) : core.inputSampleCount;
        plan.audioEnd = AudioEnd{last, AudioSourceSample(plan, last), sourceSamples - 1};
    }
    plan.notes = WriteNotes(plan);
    return plan;
}

RampPlan MakeChainPlan(const ClipDescription& clip, const ChainArguments& arguments) {
    RampPlan plan;
    plan.clip = clip;
    plan.chainArguments = arguments;
    // Must come before the first LookUpFrame, which would otherwise read the empty `ramp`.
    plan.chain = ResolveChainArguments(ToClipProperties(clip), arguments);
    const ResolvedChain& chain = *plan.chain;
    const std::int32_t frames = chain.chain.OutputFrameCount();
    // The lookups are made once and kept, because the walk, the sums per ramp and the lip sync all
    // read them.
    std::vector<FrameStep> steps;
    steps.reserve(static_cast<std::size_t>(frames));
    for (std::int32_t n = 0; n < frames; ++n) steps.push_back(LookUpFrame(plan, n));
    const auto step = [&steps](std::int32_t n) { return steps[static_cast<std::size_t>(n)]; };
    plan.walk = WalkOutputFrames(frames, step, clip);

    const std::vector<ChainPiece>& pieces = chain.chain.Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ChainedRampPlan r;
        r.number = static_cast<std::int32_t>(i + 1);
        // `ramps` and the pieces are matched by index, so they must have the same order and
        // length.
        r.ramp = chain.ramps[i];
        // A ramp starts at the speed the one before it ended on; the first starts at the chain's
        // own start speed.
        r.startMultiplier = i == 0 ? chain.startMultiplier : chain.ramps[i - 1].endMultiplier;
        const RampTimeline<std::int32_t>& t = pieces[i].core.frameTimeline;
        r.upFrames = t.upEndOut - t.upStartOut + 1;
        r.downFrames = t.downEndOut - t.downStartOut + 1;
        r.firstOutput = pieces[i].outputStart;
        r.lastOutput = pieces[i].outputEnd;
        for (std::size_t k = 0; k < kSectionCount; ++k) r.sections[k].section = static_cast<Section>(k);
        // Keeps the index inside `steps` when a piece reaches past the output: with 120 frames, a
        // piece from 90 to 130 sums 90 to 119, while firstOutput and lastOutput keep the piece's
        // own bounds.
        for (std::int32_t n = std::max(r.firstOutput, 0); n <= r.lastOutput && n < frames; ++n)
            CountInto(r.sections[IndexOf(steps[static_cast<std::size_t>(n)].section)], steps[static_cast<std::size_t>(n)],
                      clip);
        plan.ramps.push_back(r);
    }

    // The sound of a chain always follows the picture.
    plan.syncAudio = true;
    if (clip.HasAudio()) {
        plan.syncedAudio = chain.syncedAudio;
        // Picture sources and sections come from the stored steps, so the sound is measured
        // against the same frames the walk summed up.
        plan.lipSync = MeasureSyncedLipSync(
            frames, [&](std::int32_t m) { return step(m).source; }, [&](std::int32_t m) { return step(m).section; },
            plan.syncedAudio, clip);
        if (chain.audioSampleCount > 0) {
            const std::int64_t last = chain.audioSampleCount - 1;
            plan.audioEnd = AudioEnd{last, plan.syncedAudio.GetAdjustedSampleNumber(last),
                                     plan.syncedAudio.AudioSamplesFromFrames(clip.frameCount) - 1};
        }
    }
    // Anything stored in the plan after this call would be missing from the notes.
    plan.notes = WriteNotes(plan);
    return plan;
}

}  // namespace velocitor::plan
