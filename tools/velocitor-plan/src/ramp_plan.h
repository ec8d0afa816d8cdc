// The plan of one Velocitor call: the ramp the plugin builds for it, walked
// output frame by output frame through the same lookups the plugin makes,
// and summed up per section; or of one VelocitorRamps call, its chain of
// ramps walked the same way and summed up per section of each ramp.
#ifndef VELOCITOR_PLAN_RAMP_PLAN_H
#define VELOCITOR_PLAN_RAMP_PLAN_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <functional>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"
#include "clip_description.h"
#include "frame_step.h"
#include "lip_sync.h"
#include "plan_notes.h"
#include "velocitor/core.h"

namespace velocitor::plan {

// One section of the retimed clip. The first and last fields are set only
// when the section has frames.
struct SectionSummary {
    Section section = Section::Before;
    std::int32_t frameCount = 0;
    std::int32_t firstOutput = 0;
    std::int32_t lastOutput = 0;
    std::int32_t firstSource = 0;
    std::int32_t lastSource = 0;
    double firstMultiplier = 0.0;
    double lastMultiplier = 0.0;
    double seconds = 0.0;  // at the clip's real frame rate
};

// An output frame showing the same source frame as the one before it, where
// one section hands over to the next.
struct BoundaryRepeat {
    std::int32_t source = 0;
    std::int32_t output = 0;  // the second of the two output frames
    Section from = Section::Before;
    Section to = Section::Before;
    int fromBlock = 0;  // FrameStep::block of the two frames
    int toBlock = 0;
};

// An output frame showing an earlier source frame than the one before it.
struct BackwardStep {
    std::int32_t output = 0;
    std::int32_t fromSource = 0;
    std::int32_t toSource = 0;
};

// Output frames whose source frame lies outside the source clip.
struct OutsideSource {
    std::int32_t frameCount = 0;
    std::int32_t firstOutput = 0;
    std::int32_t extremeSource = 0;  // the farthest source frame named
};

// What the walk over every output frame found.
struct FrameWalk {
    std::array<SectionSummary, kSectionCount> sections{};
    // Per block of sections (one for Velocitor, one per ramp for
    // VelocitorRamps), per section: output frames repeating the source
    // frame of the frame before them in the same section (slow motion).
    std::vector<std::array<std::int32_t, kSectionCount>> repeatsWithinSection;
    std::vector<BoundaryRepeat> boundaryRepeats;
    std::vector<BackwardStep> backwardSteps;  // the first few only
    std::int32_t backwardStepCount = 0;
    OutsideSource pastEnd;      // source frames after the last one
    OutsideSource beforeStart;  // negative source frames
    std::int32_t firstSource = 0;  // source frame of output frame 0
};

// Every output frame of `count`, `look(n)` giving frame n.
FrameWalk WalkOutputFrames(std::int32_t count, const std::function<FrameStep(std::int32_t)>& look,
                           const ClipDescription& clip);

// The audio of the last output sample, when the clip has audio.
struct AudioEnd {
    std::int64_t lastOutputSample = 0;
    std::int64_t lastOutputSource = 0;  // the source sample it plays
    std::int64_t lastSourceSample = 0;  // the source audio's last sample
};

// Which of the script arguments the call gave; the others took defaults.
struct GivenArguments {
    bool firstFrame = false;
    bool lastFrame = false;
    bool startMultiplier = false;
    bool fullMultiplier = false;
    bool upSeconds = false;
    bool downSeconds = false;
    bool endMultiplier = false;
    bool syncAudio = false;
    bool ease = false;
    bool smoothAudio = false;
};

// One ramp of a VelocitorRamps call: its values, its lengths, and the
// sections of its piece of the output (its "before" frames are the frames
// between the ramp before and this one).
struct ChainedRampPlan {
    std::int32_t number = 0;  // from 1
    ResolvedChainRamp ramp;
    float startMultiplier = 0.0f;  // the speed before it
    std::int32_t upFrames = 0;
    std::int32_t downFrames = 0;
    std::int32_t firstOutput = 0;  // its piece of the output
    std::int32_t lastOutput = 0;
    std::array<SectionSummary, kSectionCount> sections{};
};

struct RampPlan {
    ClipDescription clip;
    GivenArguments given;
    ResolvedRamp ramp;
    std::int32_t upFrames = 0;    // ramp up length in output frames
    std::int32_t downFrames = 0;  // ramp down length in output frames
    FrameWalk walk;
    std::optional<AudioEnd> audioEnd;
    // The audio mode the call chose: true when the audio follows the picture.
    bool syncAudio = false;
    // The picture's timeline for the audio, for a clip with audio whichever
    // mode the call chose, so that both modes can be compared.
    SyncedAudioTimeline syncedAudio;
    std::optional<LipSync> lipSync;
    std::vector<Note> notes;

    // A VelocitorRamps call: the chain, the arguments as given and each
    // ramp. `ramp` is left empty then; the functions below answer for
    // either call.
    std::optional<ResolvedChain> chain;
    ChainArguments chainArguments;
    std::vector<ChainedRampPlan> ramps;
};

// What the plugin delivers for output frame n, for either call.
FrameStep LookUpFrame(const RampPlan& plan, std::int32_t output);
std::int32_t OutputFrameCount(const RampPlan& plan);
std::int64_t AudioSampleCount(const RampPlan& plan);
std::int64_t SamplesPerFrame(const RampPlan& plan);
std::uint32_t RampFrameRate(const RampPlan& plan);
bool BlendsFrames(const RampPlan& plan);
bool SmoothsAudio(const RampPlan& plan);
// The picture's curve, built only where the call blends frames.
const PictureCurve& CurveOf(const RampPlan& plan);

// The source sample the retimed audio plays at output sample s, in the mode
// the call chose.
std::int64_t AudioSourceSample(const RampPlan& plan, std::int64_t outputSample);

// Resolves the call as the plugin does and plans it. Throws
// std::invalid_argument with the plugin's message when the call is refused.
RampPlan MakeRampPlan(const ClipDescription& clip, const ScriptArguments& arguments);

// The same for a VelocitorRamps call. Its sound always follows the picture:
// the lip sync measures that mode only.
RampPlan MakeChainPlan(const ClipDescription& clip, const ChainArguments& arguments);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_RAMP_PLAN_H
