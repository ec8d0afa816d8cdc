#include "ramp_plan.h"

#include <stdexcept>

#include "plan_notes.h"

namespace velocitor::plan {

namespace {

constexpr std::size_t kBackwardStepsKept = 5;

std::size_t IndexOf(Section section) { return static_cast<std::size_t>(section); }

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

FrameWalk WalkOutputFrames(const VelocitorCore& core, const ClipDescription& clip) {
    FrameWalk walk;
    for (std::size_t i = 0; i < kSectionCount; ++i) walk.sections[i].section = static_cast<Section>(i);

    std::optional<FrameStep> previous;
    ForEachOutputFrame(core, [&](const FrameStep& step) {
        CountInto(walk.sections[IndexOf(step.section)], step, clip);
        if (step.output == 0) walk.firstSource = step.source;
        if (step.source >= clip.frameCount) {
            NoteOutside(walk.pastEnd, step, step.source > walk.pastEnd.extremeSource);
        }
        if (step.source < 0) NoteOutside(walk.beforeStart, step, step.source < walk.beforeStart.extremeSource);
        if (previous) {
            if (step.source == previous->source) {
                if (step.section == previous->section) {
                    ++walk.repeatsWithinSection[IndexOf(step.section)];
                } else {
                    walk.boundaryRepeats.push_back({step.source, step.output, previous->section, step.section});
                }
            } else if (step.source < previous->source) {
                if (walk.backwardSteps.size() < kBackwardStepsKept) {
                    walk.backwardSteps.push_back({step.output, previous->source, step.source});
                }
                ++walk.backwardStepCount;
            }
        }
        previous = step;
    });
    return walk;
}

std::int64_t AudioSourceSample(const RampPlan& plan, std::int64_t outputSample) {
    if (plan.syncAudio) return plan.syncedAudio.GetAdjustedSampleNumber(outputSample);
    return plan.ramp.core.GetAdjustedSampleNumber(outputSample);
}

RampPlan MakeRampPlan(const ClipDescription& clip, const ScriptArguments& arguments) {
    RampPlan plan;
    plan.clip = clip;
    plan.given = {arguments.firstFrame.has_value(),      arguments.lastFrame.has_value(),
                  arguments.startMultiplier.has_value(), arguments.fullMultiplier.has_value(),
                  arguments.upSeconds.has_value(),       arguments.downSeconds.has_value(),
                  arguments.endMultiplier.has_value(),   arguments.syncAudio.has_value(),
                  arguments.ease.has_value(),            arguments.smoothAudio.has_value()};
    plan.ramp = ResolveArguments(ToClipProperties(clip), arguments);

    const VelocitorCore& core = plan.ramp.core;
    const RampTimeline<std::int32_t>& frames = core.frameTimeline;
    plan.upFrames = frames.upEndOut - frames.upStartOut + 1;
    plan.downFrames = frames.downEndOut - frames.downStartOut + 1;
    plan.walk = WalkOutputFrames(core, clip);
    plan.syncAudio = plan.ramp.syncAudio;
    if (clip.HasAudio()) {
        try {
            plan.syncedAudio = SyncedAudioTimeline(core, clip.audioRate, clip.fpsNumerator, clip.fpsDenominator);
            plan.lipSync = MeasureLipSync(core, plan.syncedAudio, clip);
        } catch (const std::invalid_argument&) {
            // Audio too long to follow the picture (its sample count does
            // not fit 64 bits): today's mode still plans; nothing compares.
        }
    }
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

}  // namespace velocitor::plan
