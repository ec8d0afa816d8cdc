// Fuzzes the ramp library: any ten constructor arguments and either ease,
// then lookups at any frame and sample position. A configuration is either
// rejected with std::invalid_argument or accepted, and an accepted one must
// keep the sections tiled and, on ramps long enough to interpolate, land each
// ramp on its anchors; a smooth ramp has the linear ramp's timelines. Then,
// now and then, a chain whose first ramp is that configuration and up to 11
// more ramps follow it (chain_checks.h). Any other exception, a broken
// invariant or a sanitizer report is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <tuple>

#include "chain_checks.h"
#include "fuzz_input.h"
#include "ramp_config.h"
#include "velocitor/core.h"

namespace {

// The ten constructor arguments, named as the core tests name them.
using Arguments = RampConfig;

Arguments DecodeArguments(FuzzInput& in) {
    Arguments a{};
    a.inputFrameCount = in.AnyInt32();
    a.firstFrame = in.AnyInt32();
    a.lastFrame = in.AnyInt32();
    a.framesPerSecond = in.AnyDouble();
    a.upSeconds = in.AnyDouble();
    a.downSeconds = in.AnyDouble();
    a.startMultiplier = in.AnyDouble();
    a.fullMultiplier = in.AnyDouble();
    a.endMultiplier = in.AnyDouble();
    a.samplesPerFrame = in.AnyInt64();
    a.ease = in.Bytes().ConsumeBool() ? RampEase::Smooth : RampEase::Linear;
    return a;
}

[[noreturn]] void Fail(const Arguments& a, const std::string& what) {
    std::fprintf(stderr,
                 "finding: %s\n  arguments: N=%d a=%d b=%d fps=%.17g up=%.17g down=%.17g S=%.17g F=%.17g E=%.17g "
                 "spf=%lld%s\n",
                 what.c_str(), a.inputFrameCount, a.firstFrame, a.lastFrame, a.framesPerSecond, a.upSeconds,
                 a.downSeconds, a.startMultiplier, a.fullMultiplier, a.endMultiplier,
                 static_cast<long long>(a.samplesPerFrame), a.ease == RampEase::Smooth ? " smooth" : "");
    std::abort();
}

template <typename T>
void CheckTiling(const Arguments& a, const RampTimeline<T>& t, const char* timeline) {
    if (t.fullStartOut != t.upEndOut + 1) Fail(a, std::string(timeline) + ": fullStartOut != upEndOut + 1");
    if (t.downStartOut != t.fullEndOut + 1) Fail(a, std::string(timeline) + ": downStartOut != fullEndOut + 1");
}

// Sections whose arithmetic is a proper interpolation: both ramps at least
// two positions long, both covering source positions, and a full-speed
// section that does not run backwards. Elsewhere (one-position ramps, empty
// ramps, ramps overtaken by the other) the positions legitimately differ.
template <typename T>
bool RampsInterpolate(const RampTimeline<T>& t, double S, double F, double E) {
    const std::int64_t up = std::int64_t{t.upEndOut} - t.upStartOut + 1;
    const std::int64_t down = std::int64_t{t.downEndOut} - t.downStartOut + 1;
    const std::int64_t full = std::int64_t{t.fullEndOut} - t.fullStartOut + 1;
    return up >= 2 && down >= 2 && full >= 0 && CalculateRampInputCount(0, up, S, F) > 0 &&
           CalculateRampInputCount(0, down, E, F) > 0;
}

void CheckFrameLanding(const Arguments& a, const VelocitorCore& core) {
    const auto& t = core.frameTimeline;
    if (!RampsInterpolate(t, core.startMultiplier, core.fullMultiplier, core.endMultiplier)) return;
    auto expect = [&](const char* what, std::int32_t n, std::int32_t wanted, const char* section) {
        const auto [got, multiplier, gotSection] = core.GetAdjustedFrameProperties(n);
        (void)multiplier;
        if (got != wanted || gotSection != section)
            Fail(a, std::string("frame landing ") + what + ": output " + std::to_string(n) + " gives " +
                        std::to_string(got) + " \"" + gotSection + "\", want " + std::to_string(wanted) + " \"" +
                        section + "\"");
    };
    expect("upStartOut -> first_frame", t.upStartOut, a.firstFrame, "ramp up");
    // A ramp up ending at or below frame 0 has its end raised to 0, which
    // the ramp's own steps do not reach.
    // The count saturates at 2^63 - 1; kept below 2^62 the sum cannot overflow.
    const std::int64_t upCount = std::min(CalculateRampInputCount(0, std::int64_t{t.upEndOut} - t.upStartOut + 1,
                                                                  core.startMultiplier, core.fullMultiplier),
                                          std::int64_t{1} << 62);
    const std::int64_t unraisedUpEnd = std::int64_t{t.upStartIn} - 1 + upCount;
    if (unraisedUpEnd == t.upEndIn) expect("upEndOut -> upEndIn", t.upEndOut, t.upEndIn, "ramp up");
    if (t.fullEndOut >= t.fullStartOut)
        expect("fullStartOut -> fullStartIn", t.fullStartOut, t.fullStartIn, "full speed");
    expect("downStartOut -> downStartIn", t.downStartOut, t.downStartIn, "ramp down");
    expect("downEndOut -> last_frame", t.downEndOut, a.lastFrame, "ramp down");
}

// The section whose output range holds n; meaningful while the ranges are
// in order, that is while the full-speed section does not run backwards.
const char* SectionHolding(const RampTimeline<std::int32_t>& t, std::int32_t n) {
    if (n < t.upStartOut) return "before";
    if (n <= t.upEndOut) return "ramp up";
    if (n <= t.fullEndOut) return "full speed";
    if (n <= t.downEndOut) return "ramp down";
    return "after";
}

// Sample positions are interpolated in doubles; beyond 2^48 (far more audio
// than a 32-bit frame count at any real sample rate) the rounding error of
// the ramp factors can exceed half a sample and the anchors move.
bool WithinExactSampleRange(const RampTimeline<std::int64_t>& t) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 48;
    for (const std::int64_t p : {t.upStartOut, t.upEndOut, t.upStartIn, t.upEndIn, t.fullStartOut, t.fullEndOut,
                                 t.fullStartIn, t.fullEndIn, t.downStartOut, t.downEndOut, t.downStartIn,
                                 t.downEndIn, t.afterStartIn})
        if (p > kLimit || p < -kLimit) return false;
    return true;
}

void CheckSampleLanding(const Arguments& a, const VelocitorCore& core) {
    const auto& t = core.sampleTimeline;
    if (!WithinExactSampleRange(t)) return;
    if (!RampsInterpolate(t, core.startMultiplier, core.fullMultiplier, core.endMultiplier)) return;
    auto expect = [&](const char* what, std::int64_t s, std::int64_t wanted) {
        const std::int64_t got = core.GetAdjustedSampleNumber(s);
        if (got != wanted)
            Fail(a, std::string("sample landing ") + what + ": output " + std::to_string(s) + " gives " +
                        std::to_string(got) + ", want " + std::to_string(wanted));
    };
    expect("upStartOut -> upStartIn", t.upStartOut, t.upStartIn);
    expect("upEndOut -> upEndIn", t.upEndOut, t.upEndIn);
    expect("downStartOut -> downStartIn", t.downStartOut, t.downStartIn);
    expect("downEndOut -> downEndIn", t.downEndOut, t.downEndIn);
}

bool IsSectionName(const std::string& name) {
    return name == "before" || name == "ramp up" || name == "full speed" || name == "ramp down" || name == "after";
}

// Lookups anywhere: raw positions and positions around the section borders.
void LookUpAnywhere(FuzzInput& in, const Arguments& a, const VelocitorCore& core) {
    const auto& f = core.frameTimeline;
    const auto& s = core.sampleTimeline;
    const std::int32_t frameAnchors[] = {f.upStartOut, f.upEndOut, f.fullEndOut, f.downEndOut, core.outputFrameCount};
    const std::int64_t sampleAnchors[] = {s.upStartOut, s.upEndOut, s.fullEndOut, s.downEndOut,
                                          core.outputSampleCount};
    for (int i = 0; i < 8 && in.Bytes().remaining_bytes() > 0; ++i) {
        const std::int32_t n = in.Bytes().ConsumeBool()
                                   ? in.AnyInt32()
                                   : in.Near(frameAnchors[in.Bytes().ConsumeIntegralInRange(0, 4)]);
        const auto [frame, multiplier, section] = core.GetAdjustedFrameProperties(n);
        (void)frame;
        (void)multiplier;
        if (!IsSectionName(section)) Fail(a, "unknown section name \"" + section + "\"");
        if (f.fullEndOut >= f.fullStartOut - 1 && section != SectionHolding(f, n))
            Fail(a, "output " + std::to_string(n) + " reports section \"" + section + "\", its range is \"" +
                        SectionHolding(f, n) + "\"");
        const std::int64_t sample = in.Bytes().ConsumeBool()
                                        ? in.AnyInt64()
                                        : in.Near(sampleAnchors[in.Bytes().ConsumeIntegralInRange(0, 4)]);
        (void)core.GetAdjustedSampleNumber(sample);
    }
}

// The exported free functions accept any arguments as well.
void CallFreeFunctions(FuzzInput& in, const Arguments& a) {
    const std::int64_t position = in.AnyInt64();
    const std::int64_t rangeStart = in.AnyInt64();
    const std::int64_t rangeEnd = in.AnyInt64();
    const double from = in.AnyDouble();
    const double to = in.AnyDouble();
    if (rangeStart <= 1 && CalculateRampInputCount(0, rangeStart, from, to) != 0)
        Fail(a, "CalculateRampInputCount of at most one step is not 0");
    (void)CalculateRampInputCount(position, rangeEnd, from, to);
    (void)GetCurrentMultiplier(position, rangeStart, rangeEnd, from, to);
    (void)ScaleToRange(position, rangeStart, rangeEnd, from, to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const Arguments a = DecodeArguments(in);
    VelocitorCore core;
    try {
        core = a.Build();
    } catch (const std::invalid_argument& rejected) {
        if (std::string(rejected.what()).empty()) Fail(a, "rejected without a message");
        CallFreeFunctions(in, a);
        // Read last, so that inputs made before chains keep their meaning.
        if (in.Bytes().ConsumeBool()) FuzzChain(in, a);
        return 0;
    }
    CheckTiling(a, core.frameTimeline, "frames");
    CheckTiling(a, core.sampleTimeline, "samples");
    if (a.ease == RampEase::Smooth) {
        const VelocitorCore linear = a.With(RampEase::Linear).Build();
        if (Positions(linear.frameTimeline) != Positions(core.frameTimeline) ||
            Positions(linear.sampleTimeline) != Positions(core.sampleTimeline) ||
            linear.outputFrameCount != core.outputFrameCount || linear.outputSampleCount != core.outputSampleCount)
            Fail(a, "the smooth ramp's timelines differ from the linear ramp's");
    }
    CheckFrameLanding(a, core);
    CheckSampleLanding(a, core);
    LookUpAnywhere(in, a, core);
    CallFreeFunctions(in, a);
    if (in.Bytes().ConsumeBool()) FuzzChain(in, a);
    return 0;
}
