#include "json_report.h"

#include <nlohmann/json.hpp>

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
        {"samples_per_frame", plan.ramp.core.samplesPerFrame},
    };
    if (!clip.fpsDecimal.empty()) result["fps_read_from"] = clip.fpsDecimal;
    return result;
}

// The resolved arguments, floating ones as the double the core receives
// (0.1 arrives as 0.10000000149011612).
json ArgumentsJson(const RampPlan& plan) {
    const ResolvedRamp& r = plan.ramp;
    const GivenArguments& g = plan.given;
    auto argument = [](auto value, bool given) { return json{{"value", value}, {"given", given}}; };
    return {
        {"first_frame", argument(r.firstFrame, g.firstFrame)},
        {"last_frame", argument(r.lastFrame, g.lastFrame)},
        {"start_multiplier", argument(static_cast<double>(r.startMultiplier), g.startMultiplier)},
        {"full_multiplier", argument(static_cast<double>(r.fullMultiplier), g.fullMultiplier)},
        {"up_seconds", argument(static_cast<double>(r.upSeconds), g.upSeconds)},
        {"down_seconds", argument(static_cast<double>(r.downSeconds), g.downSeconds)},
        {"script_variable", argument(r.scriptVariable, !r.scriptVariable.empty())},
        {"end_multiplier", argument(static_cast<double>(r.endMultiplier), g.endMultiplier)},
    };
}

json SectionJson(const SectionSummary& s) {
    json result = {{"name", SectionName(s.section)}, {"frames", s.frameCount}, {"seconds", s.seconds}};
    if (s.frameCount == 0) return result;
    result["output"] = {{"first", s.firstOutput}, {"last", s.lastOutput}};
    result["source"] = {{"first", s.firstSource}, {"last", s.lastSource}};
    result["multiplier"] = {{"first", s.firstMultiplier}, {"last", s.lastMultiplier}};
    return result;
}

json RetimedJson(const RampPlan& plan) {
    const std::int32_t frames = plan.ramp.core.outputFrameCount;
    json result = {{"frames", frames}, {"seconds", plan.clip.SecondsOfFrames(frames)}};
    if (plan.clip.HasAudio()) {
        result["audio_samples"] = plan.ramp.audioSampleCount;
        result["audio_seconds"] =
            static_cast<double>(plan.ramp.audioSampleCount) / static_cast<double>(plan.clip.audioRate);
    }
    return result;
}

json AudioDriftJson(const AudioDrift& drift) {
    json boundaries = json::array();
    for (const AudioBoundary& b : drift.boundaries) {
        json boundary = {{"name", b.name}, {"output_offset_ms", b.outputOffsetMs}};
        boundary["source_offset_ms"] = b.sourceOffsetMs ? json(*b.sourceOffsetMs) : json(nullptr);
        boundaries.push_back(boundary);
    }
    return {{"exact_samples_per_frame", drift.exactSamplesPerFrame},
            {"samples_per_frame", drift.samplesPerFrame},
            {"noticeable", drift.Noticeable()},
            {"boundaries", boundaries}};
}

}  // namespace

void WriteJsonReport(const RampPlan& plan, std::ostream& out) {
    json sections = json::array();
    for (const SectionSummary& s : plan.walk.sections) sections.push_back(SectionJson(s));
    json notes = json::array();
    for (const Note& note : plan.notes) notes.push_back({{"kind", note.kind}, {"text", note.text}});

    json document = {
        {"clip", ClipJson(plan)},
        {"arguments", ArgumentsJson(plan)},
        {"ramp_frame_rate", plan.ramp.framesPerSecond},
        {"ramp_frames", {{"up", plan.upFrames}, {"down", plan.downFrames}}},
        {"sections", sections},
        {"retimed", RetimedJson(plan)},
        {"notes", notes},
    };
    if (plan.audioDrift) document["audio_drift"] = AudioDriftJson(*plan.audioDrift);
    // A script variable name is the user's bytes; ones that are not UTF-8
    // become U+FFFD rather than an invalid document.
    out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace velocitor::plan
