// The chain part of fuzz_core: a chain whose first ramp is the input's
// VelocitorCore configuration, followed by up to 11 more ramps of any values
// (often laid out as a user lays them out: starting on or a few frames after
// the previous ramp's end, a few hundred frames long). A chain is either
// refused with std::invalid_argument, whose message names a ramp of the
// chain where it names one, or accepted; an accepted chain must be its
// definition: each piece the VelocitorCore of the rest of the clip, the
// pieces end to end, every lookup that of its piece's core shifted by the
// piece's source start, and a chain of one ramp that ramp's core exactly.
// Its sound and picture curve take lookups anywhere.
#ifndef VELOCITOR_FUZZ_CHAIN_CHECKS_H
#define VELOCITOR_FUZZ_CHAIN_CHECKS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "ramp_config.h"
#include "velocitor/chain.h"
#include "velocitor/core.h"
#include "velocitor/picture_curve.h"
#include "velocitor/synced_audio.h"

namespace chain_checks {

struct Chain {
    std::int32_t inputFrameCount;
    double framesPerSecond;
    double startMultiplier;
    std::vector<ChainedRamp> ramps;
    std::int64_t samplesPerFrame;
};

[[noreturn]] inline void Fail(const Chain& c, const std::string& what) {
    std::fprintf(stderr, "finding: %s\n  chain: N=%d fps=%.17g S=%.17g spf=%lld\n", what.c_str(), c.inputFrameCount,
                 c.framesPerSecond, c.startMultiplier, static_cast<long long>(c.samplesPerFrame));
    for (const ChainedRamp& r : c.ramps)
        std::fprintf(stderr, "  ramp %d..%d F=%.17g up=%.17g down=%.17g E=%.17g%s\n", r.firstFrame, r.lastFrame,
                     r.fullMultiplier, r.upSeconds, r.downSeconds, r.endMultiplier,
                     r.ease == RampEase::Smooth ? " smooth" : "");
    std::abort();
}

inline std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Where the rest of the clip after `r` starts, as the chain computes it,
// kept in 64 bits: last + round(E) for a finite E of a script's range.
inline std::int64_t RestAfter(const ChainedRamp& r) {
    const double speed = std::isfinite(r.endMultiplier) ? std::clamp(r.endMultiplier, -4e9, 4e9) : 0.0;
    return std::int64_t{r.lastFrame} + static_cast<std::int64_t>(std::round(speed));
}

inline Chain DecodeChain(FuzzInput& in, const RampConfig& first) {
    Chain c{first.inputFrameCount, first.framesPerSecond, first.startMultiplier, {}, first.samplesPerFrame};
    c.ramps.push_back({first.firstFrame, first.lastFrame, first.fullMultiplier, first.upSeconds, first.downSeconds,
                       first.endMultiplier, first.ease});
    auto& bytes = in.Bytes();
    const int more = bytes.ConsumeIntegralInRange(0, 11);
    for (int i = 0; i < more; ++i) {
        ChainedRamp r;
        const std::int64_t rest = RestAfter(c.ramps.back());
        r.firstFrame = bytes.ConsumeBool() ? in.AnyInt32() : Saturated(rest + bytes.ConsumeIntegralInRange(-1, 254));
        r.lastFrame = bytes.ConsumeBool() ? in.AnyInt32()
                                          : Saturated(std::int64_t{r.firstFrame} + bytes.ConsumeIntegralInRange(0, 400));
        r.fullMultiplier = in.AnyDouble();
        r.upSeconds = in.AnyDouble();
        r.downSeconds = in.AnyDouble();
        r.endMultiplier = in.AnyDouble();
        r.ease = bytes.ConsumeBool() ? RampEase::Smooth : RampEase::Linear;
        c.ramps.push_back(r);
    }
    return c;
}

// A refusal names a ramp as "ramp i: " with i one of the chain's.
inline void CheckRefusal(const Chain& c, const std::string& message) {
    if (message.empty()) Fail(c, "chain refused without a message");
    if (message.rfind("ramp ", 0) != 0) return;
    const std::size_t colon = message.find(':');
    const std::string number = message.substr(5, colon == std::string::npos ? std::string::npos : colon - 5);
    const long ramp = std::strtol(number.c_str(), nullptr, 10);
    if (ramp < 1 || ramp > static_cast<long>(c.ramps.size()))
        Fail(c, "refusal names a ramp the chain does not have: \"" + message + "\"");
}

struct DefinedPiece {
    VelocitorCore core;
    std::int64_t inputStart;
    std::int64_t outputStart;
    std::int64_t frames;
};

// The pieces by the definition, in 64 bits. An accepted chain's ramps are
// each accepted by VelocitorCore on the rest of the clip.
inline std::vector<DefinedPiece> PiecesByDefinition(const Chain& c) {
    std::vector<DefinedPiece> pieces;
    std::int64_t rest = 0;
    std::int64_t output = 0;
    double speed = c.startMultiplier;
    for (std::size_t i = 0; i < c.ramps.size(); ++i) {
        const ChainedRamp& r = c.ramps[i];
        if (rest != Saturated(rest)) Fail(c, "accepted chain whose rest of the clip starts outside 32 bits");
        const auto restFrames = static_cast<std::int32_t>(rest);
        VelocitorCore core;
        try {
            core = VelocitorCore(Saturated(std::int64_t{c.inputFrameCount} - restFrames),
                                 Saturated(std::int64_t{r.firstFrame} - restFrames),
                                 Saturated(std::int64_t{r.lastFrame} - restFrames), c.framesPerSecond, r.upSeconds,
                                 r.downSeconds, speed, r.fullMultiplier, r.endMultiplier, c.samplesPerFrame, r.ease);
        } catch (const std::invalid_argument& refused) {
            Fail(c, "accepted chain whose ramp " + std::to_string(i + 1) + " its core refuses: " + refused.what());
        }
        const bool last = i + 1 == c.ramps.size();
        const std::int64_t frames = last ? core.outputFrameCount : std::int64_t{core.frameTimeline.downEndOut} + 1;
        pieces.push_back({core, rest, output, frames});
        output += frames;
        rest += core.frameTimeline.afterStartIn;
        speed = r.endMultiplier;
    }
    return pieces;
}

inline bool IsSectionName(const std::string& name) {
    return name == "before" || name == "ramp up" || name == "full speed" || name == "ramp down" || name == "after";
}

inline void CheckPieces(const Chain& c, const VelocitorChain& chain, const std::vector<DefinedPiece>& defined) {
    if (chain.Pieces().size() != defined.size()) Fail(c, "the chain has another number of pieces than ramps");
    std::int64_t frames = 0;
    for (std::size_t i = 0; i < defined.size(); ++i) {
        const ChainPiece& got = chain.Pieces()[i];
        const DefinedPiece& want = defined[i];
        if (Positions(got.core.frameTimeline) != Positions(want.core.frameTimeline) ||
            got.core.outputFrameCount != want.core.outputFrameCount)
            Fail(c, "piece " + std::to_string(i + 1) + " is not its ramp's core on the rest of the clip");
        if (got.inputStart != want.inputStart || got.outputStart != want.outputStart ||
            std::int64_t{got.outputEnd} != want.outputStart + want.frames - 1)
            Fail(c, "piece " + std::to_string(i + 1) + " lies elsewhere than the pieces end to end");
        frames += want.frames;
    }
    if (chain.OutputFrameCount() != frames) Fail(c, "the output's frames are not the sum of the pieces'");
}

// The lookups of output frame n against its piece's core, found by a walk
// over the pieces rather than the chain's own search.
inline void CheckLookup(const Chain& c, const VelocitorChain& chain, const std::vector<DefinedPiece>& defined,
                        std::int32_t n) {
    std::size_t piece = 0;
    while (piece + 1 < defined.size() && n >= defined[piece + 1].outputStart) ++piece;
    const DefinedPiece& p = defined[piece];
    const auto [frame, multiplier, section] = p.core.GetAdjustedFrameProperties(Saturated(n - p.outputStart));
    const auto [gotFrame, gotMultiplier, gotSection] = chain.GetAdjustedFrameProperties(n);
    const int ramp = chain.GetRampNumber(n);
    const int wantRamp = static_cast<int>(section == "before" ? piece : piece + 1);
    if (!IsSectionName(gotSection)) Fail(c, "unknown section name \"" + gotSection + "\"");
    // Past the 32-bit range the piece's own lookup has saturated already.
    const bool exact = n - p.outputStart >= std::numeric_limits<std::int32_t>::min();
    if (exact && (gotFrame != Saturated(frame + p.inputStart) ||
                  !(gotMultiplier == multiplier || (std::isnan(gotMultiplier) && std::isnan(multiplier))) ||
                  gotSection != section || ramp != wantRamp))
        Fail(c, "output " + std::to_string(n) + " gives (" + std::to_string(gotFrame) + ", \"" + gotSection +
                    "\", ramp " + std::to_string(ramp) + "), its piece " + std::to_string(piece + 1) + " gives (" +
                    std::to_string(Saturated(frame + p.inputStart)) + ", \"" + section + "\", ramp " +
                    std::to_string(wantRamp) + ")");
}

// A chain of one ramp is that ramp's VelocitorCore.
inline void CheckOneRamp(const Chain& c, const VelocitorChain& chain, const RampConfig& first) {
    const VelocitorCore core = first.Build();
    if (chain.OutputFrameCount() != core.outputFrameCount)
        Fail(c, "a chain of one ramp has another frame count than its core");
    for (const std::int32_t n : {std::int32_t{0}, core.frameTimeline.upStartOut, core.frameTimeline.downEndOut,
                                 core.outputFrameCount - 1}) {
        const auto [frame, multiplier, section] = core.GetAdjustedFrameProperties(n);
        const auto [gotFrame, gotMultiplier, gotSection] = chain.GetAdjustedFrameProperties(n);
        if (gotFrame != frame || gotSection != section ||
            !(gotMultiplier == multiplier || (std::isnan(gotMultiplier) && std::isnan(multiplier))))
            Fail(c, "a chain of one ramp differs from its core at output " + std::to_string(n));
    }
}

// The sound and the picture curve of an accepted chain at any position,
// under a rate whose timeline can be built.
inline void LookUpSoundAndCurve(FuzzInput& in, const Chain& c, const VelocitorChain& chain) {
    auto& bytes = in.Bytes();
    static constexpr std::int32_t kRates[] = {48000, 44100, 8000, 1};
    const std::int32_t rate = kRates[bytes.ConsumeIntegralInRange(0, 3)];
    const std::uint32_t numerator = bytes.ConsumeIntegralInRange<std::uint32_t>(1, 120000);
    const std::uint32_t denominator = bytes.ConsumeBool() ? 1u : 1001u;
    try {
        const SyncedAudioTimeline sound(chain, rate, numerator, denominator);
        const std::int64_t s = in.AnyInt64();
        const std::int64_t count = bytes.ConsumeIntegralInRange<std::int64_t>(0, 64);
        if (s <= std::numeric_limits<std::int64_t>::max() - count) {
            std::int64_t positions[64];
            sound.SourceSamples(s, count, positions);
            for (std::int64_t i = 0; i < count; ++i)
                if (positions[i] != sound.GetAdjustedSampleNumber(s + i))
                    Fail(c, "a run of the chain's sound differs from its lookups at output sample " +
                             std::to_string(s + i));
        }
    } catch (const std::invalid_argument&) {
    }
    const PictureCurve curve(chain);
    (void)curve.PositionAt(in.AnyDouble());
}

inline void FuzzChain(FuzzInput& in, const RampConfig& first) {
    const Chain c = DecodeChain(in, first);
    VelocitorChain chain;
    try {
        chain = VelocitorChain(c.inputFrameCount, c.framesPerSecond, c.startMultiplier, c.ramps, c.samplesPerFrame);
    } catch (const std::invalid_argument& refused) {
        CheckRefusal(c, refused.what());
        return;
    }
    const std::vector<DefinedPiece> defined = PiecesByDefinition(c);
    CheckPieces(c, chain, defined);
    if (c.ramps.size() == 1) CheckOneRamp(c, chain, first);
    auto& bytes = in.Bytes();
    for (int i = 0; i < 8 && bytes.remaining_bytes() > 0; ++i) {
        const DefinedPiece& p = defined[bytes.ConsumeIntegralInRange<std::size_t>(0, defined.size() - 1)];
        const std::int64_t anchor = bytes.ConsumeBool() ? p.outputStart : p.outputStart + p.frames - 1;
        const std::int32_t n = bytes.ConsumeBool() ? in.AnyInt32() : in.Near(Saturated(anchor));
        CheckLookup(c, chain, defined, n);
    }
    LookUpSoundAndCurve(in, c, chain);
}

}  // namespace chain_checks

using chain_checks::FuzzChain;

#endif  // VELOCITOR_FUZZ_CHAIN_CHECKS_H
