/*
 * Builds one JSON document from a finished plan and writes it to a stream. Each helper turns one
 * part of the plan into a JSON value, and WriteJsonReport puts them together in one of two
 * layouts, depending on whether the plan holds a chain of ramps. Nothing is measured here: the
 * values come from the plan or from functions that read it. Several parts that do not apply, such
 * as the audio length of a clip without audio, are left out as keys, so a reader of the document
 * must treat them as optional.
 */
#include "json_report.h"

#include <nlohmann/json.hpp>

#include "velocitor/frontend/ease.h"
#include "velocitor/frontend/parameters.h"

#include "velocitor/frontend/ease.h"

namespace velocitor::plan {

namespace {

using nlohmann::json;

json ClipJson(const RampPlan& plan) {
    const ClipDescription& clip = plan.clip;
    json result = {
        {"frames", clip.frameCount},
        {"fps_numerator", clip.fpsNumerator},
        {"fps_denominator", clip.fpsDenominator},
        {"fps", clip.RealFrameRate()},
        {"seconds", clip.SecondsOfFrames(clip.frameCount)},
        {"audio_rate", clip.audioRate},
        {"samples_per_frame", SamplesPerFrame(plan)},
    };
    // An optional key: it is there only when fpsDecimal holds text.
    if (!clip.fpsDecimal.empty()) result["fps_read_from"] = clip.fpsDecimal;
    return result;
}

// The resolved arguments, floating ones as the double the core receives
// (0.1 arrives as 0.10000000149011612).
json ArgumentsJson(const RampPlan& plan) {
    const ResolvedRamp& r = plan.ramp;
    const GivenArguments& g = plan.given;
    // Pairs a value with whether the caller gave it, so that a program can tell a default from an
    // explicit argument of the same value.
    auto argument = [](auto value, bool given) { return json{{"value", value}, {"given", given}}; };
    // script_variable counts as given when its text is not empty, so an explicitly empty name
    // reads as not given.
    return {
        {"first_frame", argument(r.firstFrame, g.firstFrame)},
        {"last_frame", argument(r.lastFrame, g.lastFrame)},
        {"start_multiplier", argument(static_cast<double>(r.startMultiplier), g.startMultiplier)},
        {"full_multiplier", argument(static_cast<double>(r.fullMultiplier), g.fullMultiplier)},
        {"up_seconds", argument(static_cast<double>(r.upSeconds), g.upSeconds)},
        {"down_seconds", argument(static_cast<double>(r.downSeconds), g.downSeconds)},
        {"script_variable", argument(r.scriptVariable, !r.scriptVariable.empty())},
        {"end_multiplier", argument(static_cast<double>(r.endMultiplier), g.endMultiplier)},
        {"sync_audio", argument(r.syncAudio, g.syncAudio)},
        {"ease", argument(std::string(NameOfEase(r.ease)), g.ease)},
        {"smooth_audio", argument(r.smoothAudio, g.smoothAudio)},
    };
}

json SectionJson(const SectionSummary& s) {
    json result = {{"name", SectionName(s.section)}, {"frames", s.frameCount}, {"seconds", s.seconds}};
    // An empty section has no first or last frame to report, so those keys are left out. It still
    // returns its name and a frame count of 0, which keeps its place in the sections array.
    if (s.frameCount == 0) return result;
    result["output"] = {{"first", s.firstOutput}, {"last", s.lastOutput}};
    result["source"] = {{"first", s.firstSource}, {"last", s.lastSource}};
    result["multiplier"] = {{"first", s.firstMultiplier}, {"last", s.lastMultiplier}};
    return result;
}

json RetimedJson(const RampPlan& plan) {
    const std::int32_t frames = OutputFrameCount(plan);
    json result = {{"frames", frames}, {"seconds", plan.clip.SecondsOfFrames(frames)}};
    if (plan.clip.HasAudio()) {
        result["audio_samples"] = AudioSampleCount(plan);
        // The count is converted before the division, so 72000 samples at 48000 Hz give 1.5
        // seconds and not 1.
        result["audio_seconds"] =
            static_cast<double>(AudioSampleCount(plan)) / static_cast<double>(plan.clip.audioRate);
    }
    return result;
}

// A VelocitorRamps call's arguments: each per-ramp one as the array of
// every ramp's value.
json ChainArgumentsJson(const RampPlan& plan) {
    // The chain is dereferenced without a test, so this may be called only when plan.chain is set,
    // as WriteJsonReport makes sure.
    const ResolvedChain& c = *plan.chain;
    const ChainArguments& a = plan.chainArguments;
    auto argument = [](json value, bool given) { return json{{"value", value}, {"given", given}}; };
    // Collects one value from every ramp in the order of plan.ramps, so the same index means the
    // same ramp in each per-ramp array.
    auto each = [&plan](auto value) {
        json list = json::array();
        for (const ChainedRampPlan& r : plan.ramps) list.push_back(value(r.ramp));
        return list;
    };
    // The two frame arguments are marked as given without a test. For the others the flag covers
    // the whole array and does not tell which ramps had a value of their own.
    return {
        {"first_frame", argument(each([](const ResolvedChainRamp& r) { return r.firstFrame; }), true)},
        {"last_frame", argument(each([](const ResolvedChainRamp& r) { return r.lastFrame; }), true)},
        {"start_multiplier", argument(static_cast<double>(c.startMultiplier), a.startMultiplier.has_value())},
        {"full_multiplier", argument(each([](const ResolvedChainRamp& r) { return static_cast<double>(r.fullMultiplier); }),
                                     a.fullMultipliers.has_value())},
        {"up_seconds", argument(each([](const ResolvedChainRamp& r) { return static_cast<double>(r.upSeconds); }),
                                a.upSeconds.has_value())},
        {"down_seconds", argument(each([](const ResolvedChainRamp& r) { return static_cast<double>(r.downSeconds); }),
                                  a.downSeconds.has_value())},
        {"end_multiplier", argument(each([](const ResolvedChainRamp& r) { return static_cast<double>(r.endMultiplier); }),
                                    a.endMultipliers.has_value())},
        {"ease", argument(each([](const ResolvedChainRamp& r) { return std::string(NameOfEase(r.ease)); }),
                          a.eases.has_value())},
        {"script_variable", argument(c.scriptVariable, !c.scriptVariable.empty())},
        {"smooth_audio", argument(c.smoothAudio, a.smoothAudio.has_value())},
        {"blend_frames", argument(c.blendFrames, a.blendFrames.has_value())},
    };
}

json ChainRampJson(const ChainedRampPlan& r) {
    json sections = json::array();
    for (const SectionSummary& s : r.sections) sections.push_back(SectionJson(s));
    // nlohmann::json makes an object of a brace list only when each element is a pair that starts
    // with a string; one entry of another shape would turn the whole result into an array. The
    // start multiplier is read from the ramp's plan and not from its resolved arguments, because a
    // chain's arguments hold a single start multiplier for the whole call.
    return {{"number", r.number},
            {"first_frame", r.ramp.firstFrame},
            {"last_frame", r.ramp.lastFrame},
            {"start_multiplier", static_cast<double>(r.startMultiplier)},
            {"full_multiplier", static_cast<double>(r.ramp.fullMultiplier)},
            {"end_multiplier", static_cast<double>(r.ramp.endMultiplier)},
            {"up_seconds", static_cast<double>(r.ramp.upSeconds)},
            {"down_seconds", static_cast<double>(r.ramp.downSeconds)},
            {"ease", std::string(NameOfEase(r.ramp.ease))},
            {"ramp_frames", {{"up", r.upFrames}, {"down", r.downFrames}}},
            {"output", {{"first", r.firstOutput}, {"last", r.lastOutput}}},
            {"sections", sections}};
}

// Lead and lag as positive milliseconds, each with the first output frame
// reaching it (null where the sound never leads, or never lags).
json ExtremesJson(const OffsetExtremes& e) {
    // OffsetExtremes starts its frames at -1, which becomes null here. Frame 0 is a real frame and
    // stays a number.
    auto frame = [](std::int32_t n) { return n >= 0 ? json(n) : json(nullptr); };
    return {{"frames", e.frameCount},
            {"lead_ms", e.leadMs},
            {"lead_frame", frame(e.leadFrame)},
            {"lag_ms", e.lagMs},
            {"lag_frame", frame(e.lagFrame)}};
}

json ModeJson(const ModeOffsets& mode, bool syncAudio) {
    json sections = json::array();
    // The position in mode.sections is the Section value, so one index finds both the measurements
    // and the name. All sections are written, also those without frames, which show 0 frames, 0 ms
    // and null for both frame numbers.
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        json section = ExtremesJson(mode.sections[i]);
        section["name"] = kSectionNames[i];
        sections.push_back(section);
    }
    return {{"sync_audio", syncAudio}, {"whole_clip", ExtremesJson(mode.whole)}, {"sections", sections}};
}

json LipSyncJson(const RampPlan& plan) {
    const LipSync& sync = *plan.lipSync;
    // For a chain only the synced mode is measured. Writing ownTimeline would show zeros that look
    // like perfect sync, and there is no second mode to base a recommendation on. json::array
    // keeps modes an array even with its single entry.
    if (plan.chain) {
        return {{"tolerance_ms", kLipSyncToleranceMs},
                {"half_frame_ms", sync.halfFrameMs},
                {"modes", json::array({ModeJson(sync.synced, true)})}};
    }
    return {{"tolerance_ms", kLipSyncToleranceMs},
            {"half_frame_ms", sync.halfFrameMs},
            {"recommend_sync_audio", sync.RecommendSync()},
            {"modes", json::array({ModeJson(sync.ownTimeline, false), ModeJson(sync.synced, true)})}};
}

}  // namespace

void WriteJsonReport(const RampPlan& plan, std::ostream& out) {
    json sections = json::array();
    for (const SectionSummary& s : plan.walk.sections) sections.push_back(SectionJson(s));
    json notes = json::array();
    for (const Note& note : plan.notes) notes.push_back({{"kind", note.kind}, {"text", note.text}});

    json document;
    if (plan.chain) {
        json ramps = json::array();
        for (const ChainedRampPlan& r : plan.ramps) ramps.push_back(ChainRampJson(r));
        // Only this layout has the function and ramps keys, and its per-ramp arguments are arrays
        // where the other layout has single values. A reader can use function to tell the two
        // apart.
        document = {
            {"function", kRampsFunctionName},
            {"clip", ClipJson(plan)},
            {"arguments", ChainArgumentsJson(plan)},
            {"ramp_frame_rate", RampFrameRate(plan)},
            {"ramps", ramps},
            {"sections", sections},
            {"retimed", RetimedJson(plan)},
            {"notes", notes},
        };
    } else {
        document = {
            {"clip", ClipJson(plan)},
            {"arguments", ArgumentsJson(plan)},
            {"ramp_frame_rate", plan.ramp.framesPerSecond},
            {"ramp_frames", {{"up", plan.upFrames}, {"down", plan.downFrames}}},
            {"sections", sections},
            {"retimed", RetimedJson(plan)},
            {"notes", notes},
        };
    }
    // Added after the layouts because assigning document replaces its whole content, including a
    // key set earlier. The test also guards LipSyncJson, which dereferences plan.lipSync.
    if (plan.lipSync) document["lip_sync"] = LipSyncJson(plan);
    // A script variable name is the user's bytes; ones that are not UTF-8
    // become U+FFFD rather than an invalid document.
    out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace velocitor::plan
