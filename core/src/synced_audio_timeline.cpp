// Construction and lookup of the synced sample timeline (velocitor/synced_audio.h).
//
// Construction works in output frames first: the picture's curve gives the
// stretches of frames (a section's formula, a straight line, a bridge), and
// each stretch becomes a piece of output samples with its polynomial in
// samples, or on a smooth ramp with the ramp's own formula.
#include "velocitor/synced_audio.h"

#include "velocitor/chain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame_line.h"
#include "integer_arithmetic.h"
#include "smooth_ramp.h"
#include "wide_arithmetic.h"

using namespace velocitor::detail;

namespace {

[[noreturn]] void Refuse(const std::string& message) { throw std::invalid_argument(message); }

void RequireRates(std::int32_t audioRate, std::uint32_t fpsNumerator, std::uint32_t fpsDenominator) {
    if (fpsNumerator == 0 || fpsDenominator == 0)
        Refuse("The frame rate must have a numerator and a denominator other than 0 (got " +
               std::to_string(fpsNumerator) + "/" + std::to_string(fpsDenominator) + ")");
    if (audioRate < 0) Refuse("The audio rate must not be negative (got " + std::to_string(audioRate) + ")");
}

void RequireComputedRamp(const VelocitorCore& core) {
    if (!IsComputedRamp(core))
        Refuse("The synced audio needs a computed ramp: its multipliers must be finite and greater than 0");
}

// A smooth ramp longer than this is followed by its formula in any case:
// joining its frames by lines would take a piece per frame, and only speeds
// and lengths far beyond any real clip's (a ramp of days, or one that
// stands all but still) fail the test below.
constexpr double kMostFramesJoinedByLines = 65536.0;

// Whether the samples of a smooth ramp's formula never fall from one to the
// next, for audio of `spf` exact samples per frame and rate *
// fps_denominator `scale`. Over one output sample the formula's exact value
// rises by at least the ramp's lowest speed; its evaluation (a few dozen
// rounded operations on terms no larger than `magnitude` frames) lies within
// `error` samples of it. Where the lowest speed exceeds four times that, two
// neighbouring evaluated values cannot fall. The step numerators n stay
// exact integers below 2^52, and the values far inside the range the lookup
// rounds.
bool SmoothFollowable(bool up, const SyncedAudioSmoothRamp& r, double spf, std::uint64_t scale,
                      std::uint32_t numerator) {
    const double frames = DifferenceAsDouble(r.endOut, r.startOut);
    if (frames > kMostFramesJoinedByLines) return true;
    constexpr double kExactSteps = 4503599627370496.0;  // 2^52
    if (!(frames * static_cast<double>(scale) + static_cast<double>(numerator) < kExactSteps)) return false;
    const double speeds = std::fabs(r.from) + std::fabs(r.to) + std::fabs(r.average);
    const double magnitude = std::fabs(r.anchorIn) + 16.0 * frames * speeds + 16.0;
    if (!(spf * magnitude < 0x1p50)) return false;
    const double error = 0x1p-45 * spf * magnitude;  // 256 units of 2^-53
    const double slowest = SmoothSpeedRange(up, r, 0.0, 1.0).low;
    return slowest > 4.0 * error + 0x1p-40 * (speeds + 1.0);
}

// n = s * fps_numerator - startOut * rate * fps_denominator, as a double:
// exact on every smooth piece but those of ramps too long to be joined by
// lines.
double StepNumerator(const SyncedAudioPiece& p, std::int64_t s, std::uint32_t numerator,
                     std::uint64_t samplesTimesDenominator) {
    return ToDouble(Subtract(Multiply(s, numerator), Multiply(p.smooth.startOut, samplesTimesDenominator)));
}

std::int64_t PolynomialSample(const SyncedAudioPiece& p, std::int64_t s) {
    const double w = p.descending ? DifferenceAsDouble(p.reference, s) : DifferenceAsDouble(s, p.reference);
    const double inner = p.b + w * p.c;
    const double value = p.descending ? p.a - w * inner : p.a + w * inner;
    return SaturatingTruncate<std::int64_t>(std::round(value));
}

// A smooth piece's value spf * P at the step numerator n, and its speed.
SyncedAudioPosition SmoothPosition(const SyncedAudioPiece& p, double n, double scale, double spf) {
    const SyncedAudioSmoothRamp& r = p.smooth;
    const double frames = DifferenceAsDouble(r.endOut, r.startOut);
    const double d = n / scale;
    const double fraction = d / frames;
    if (p.kind == SyncedAudioPieceKind::SmoothRampUp) {
        const double position = r.anchorIn + d * SmoothUpFactor(fraction, r.from, r.average);
        return {spf * position, SmoothUpMultiplier(fraction, r.from, r.to)};
    }
    const double bump = SmoothDownBump(r.average, r.from, r.to);
    const double rest = (frames * scale - n) / scale;
    const double position = r.anchorIn - rest * SmoothDownFactor(fraction, r.from, r.to, bump);
    return {spf * position, SmoothDownMultiplier(fraction, r.from, r.to, bump)};
}

std::int64_t SmoothSample(const SyncedAudioPiece& p, double n, double scale, double spf) {
    return SaturatingTruncate<std::int64_t>(std::round(SmoothPosition(p, n, scale, spf).position));
}

}  // namespace

SyncedAudioTimeline::SyncedAudioTimeline()
    : pieces_(),
      rate_(0),
      fpsNumerator_(1),
      fpsDenominator_(1),
      outputSampleCount_(0),
      steepestSlope_(0.0),
      samplesPerFrame_(0.0) {}

SyncedAudioTimeline::SyncedAudioTimeline(const SyncedAudioTimeline& other) = default;
SyncedAudioTimeline& SyncedAudioTimeline::operator=(const SyncedAudioTimeline& other) = default;
SyncedAudioTimeline::~SyncedAudioTimeline() = default;

SyncedAudioTimeline::SyncedAudioTimeline(const VelocitorCore& core, std::int32_t audioRate,
                                         std::uint32_t fpsNumerator, std::uint32_t fpsDenominator)
    : SyncedAudioTimeline() {
    RequireRates(audioRate, fpsNumerator, fpsDenominator);
    if (audioRate == 0) return;
    RequireComputedRamp(core);
    Build(RampsOf(core), core.outputFrameCount, audioRate, fpsNumerator, fpsDenominator);
}

SyncedAudioTimeline::SyncedAudioTimeline(const VelocitorChain& chain, std::int32_t audioRate,
                                         std::uint32_t fpsNumerator, std::uint32_t fpsDenominator)
    : SyncedAudioTimeline() {
    RequireRates(audioRate, fpsNumerator, fpsDenominator);
    if (audioRate == 0) return;
    if (chain.Pieces().empty()) Refuse("The synced audio needs a computed chain: this one has no ramp");
    for (const ChainPiece& piece : chain.Pieces()) RequireComputedRamp(piece.core);
    Build(chain.Pieces(), chain.OutputFrameCount(), audioRate, fpsNumerator, fpsDenominator);
}

// The sound of the picture of `ramps`, whose output has `outputFrameCount`
// frames: the picture's curve, except on a smooth ramp whose formula the
// samples cannot follow without a risk of falling.
void SyncedAudioTimeline::Build(const std::vector<ChainPiece>& ramps, std::int32_t outputFrameCount,
                                std::int32_t audioRate,
                                std::uint32_t fpsNumerator, std::uint32_t fpsDenominator) {
    rate_ = audioRate;
    fpsNumerator_ = fpsNumerator;
    fpsDenominator_ = fpsDenominator;
    // The host multiplies frames, rate and denominator in 64 bits before it
    // divides; a length whose product does not fit has no host value.
    const std::int64_t perFrame = std::int64_t{outputFrameCount} * rate_;
    if (MulOverflows<std::int64_t>(perFrame, fpsDenominator_))
        Refuse("The synced audio would be longer than 64-bit sample numbers hold (" +
               std::to_string(outputFrameCount) + " output frames at " + std::to_string(audioRate) + " Hz and " +
               std::to_string(fpsNumerator) + "/" + std::to_string(fpsDenominator) +
               " fps): fix the clip's frame rate or audio rate first");
    outputSampleCount_ = perFrame * fpsDenominator_ / fpsNumerator_;

    // rate * fps_denominator < 2^31 * 2^32 fits 64 bits.
    const std::uint64_t samplesTimesNumerator = static_cast<std::uint64_t>(rate_) * fpsDenominator_;
    const double spf = static_cast<double>(samplesTimesNumerator) / static_cast<double>(fpsNumerator_);
    samplesPerFrame_ = spf;

    const std::vector<Stretch> stretches = SweepFrameLine(ramps, [&](std::size_t ramp, Section section) {
        return SmoothFollowable(section == Section::RampUp, SmoothRampOf(ramps[ramp], section), spf,
                                samplesTimesNumerator, fpsNumerator_);
    });
    const auto smooth = [&](const Stretch& stretch) {
        return !stretch.line && IsSmoothSection(ramps[stretch.ramp].core, stretch.section);
    };
    const auto formulaOf = [&](const Stretch& stretch) { return FormulaOf(ramps[stretch.ramp], stretch.section); };
    const auto formulaSlope = [&](const Stretch& stretch, std::int64_t low, std::int64_t high) {
        if (!smooth(stretch)) return std::max(formulaOf(stretch).SlopeAt(low), formulaOf(stretch).SlopeAt(high));
        const SyncedAudioSmoothRamp ramp = SmoothRampOf(ramps[stretch.ramp], stretch.section);
        const double frames = DifferenceAsDouble(ramp.endOut, ramp.startOut);
        return SmoothSpeedRange(stretch.section == Section::RampUp, ramp,
                                DifferenceAsDouble(low, ramp.startOut) / frames,
                                DifferenceAsDouble(high, ramp.startOut) / frames)
            .high;
    };

    // G over the output clip's frames [0, outputFrameCount), the lines
    // between sections, across a chain's joins and the bridges included.
    const std::int64_t clipEnd = outputFrameCount;
    for (const Stretch& stretch : stretches) {
        const std::int64_t low = std::max<std::int64_t>(stretch.from, 0);
        const std::int64_t high = std::min<std::int64_t>(stretch.to, clipEnd);
        if (low >= high) continue;
        const double slope =
            stretch.line ? (stretch.toPosition - stretch.fromPosition) / DifferenceAsDouble(stretch.to, stretch.from)
                         : formulaSlope(stretch, low, high);
        steepestSlope_ = std::max(steepestSlope_, slope);
    }

    // First output sample at or after frame k: ceil(k * spf), exactly.
    const auto sampleAtFrame = [&](std::int64_t k) {
        return CeilingQuotient(Multiply(k, samplesTimesNumerator), fpsNumerator_);
    };
    for (const Stretch& stretch : stretches) {
        const std::int64_t first = stretch.from == kInt64Min ? kInt64Min : sampleAtFrame(stretch.from);
        std::int64_t last = kInt64Max;
        if (stretch.to != kInt64Max) {
            const std::int64_t end = sampleAtFrame(stretch.to);
            if (end == kInt64Min) continue;
            last = end - 1;
        }
        if (first > last) continue;  // fewer samples than frames: no sample lies in it

        if (smooth(stretch)) {
            SyncedAudioPiece piece{};
            piece.firstSample = first;
            piece.lastSample = last;
            piece.kind = stretch.section == Section::RampUp ? SyncedAudioPieceKind::SmoothRampUp
                                                            : SyncedAudioPieceKind::SmoothRampDown;
            piece.smooth = SmoothRampOf(ramps[stretch.ramp], stretch.section);
            pieces_.push_back(piece);
            continue;
        }
        const Polynomial f = stretch.line
                                 ? Polynomial{stretch.fromPosition,
                                              (stretch.toPosition - stretch.fromPosition) /
                                                  DifferenceAsDouble(stretch.to, stretch.from),
                                              0.0, stretch.from}
                                 : formulaOf(stretch);
        // A curve that bends down is counted back from its end, so that both
        // factors of the product stay at least 0 and the value never falls
        // as s rises, to the last bit.
        const bool descending = f.c < 0.0;
        const std::int64_t reference = descending || first == kInt64Min ? last : first;
        // reference - origin * spf, in output samples.
        const double delta =
            ToDouble(Subtract(Multiply(reference, fpsNumerator_), Multiply(f.origin, samplesTimesNumerator))) /
            static_cast<double>(fpsNumerator_);
        const double curvature = f.c / spf;
        SyncedAudioPiece piece{};
        piece.firstSample = first;
        piece.lastSample = last;
        piece.reference = reference;
        piece.descending = descending;
        piece.a = spf * f.a + delta * (f.b + curvature * delta);
        piece.b = std::max(0.0, f.b + 2.0 * curvature * delta);
        piece.c = descending ? -curvature : curvature;
        pieces_.push_back(piece);
    }
}

std::int64_t SyncedAudioTimeline::GetAdjustedSampleNumber(std::int64_t s) const {
    if (pieces_.empty()) return 0;
    const SyncedAudioPiece& p = pieces_[PieceIndexOf(s)];
    if (p.kind == SyncedAudioPieceKind::Polynomial) return PolynomialSample(p, s);
    const std::uint64_t samplesTimesDenominator = static_cast<std::uint64_t>(rate_) * fpsDenominator_;
    return SmoothSample(p, StepNumerator(p, s, fpsNumerator_, samplesTimesDenominator),
                        static_cast<double>(samplesTimesDenominator), samplesPerFrame_);
}

SyncedAudioPosition SyncedAudioTimeline::ExactPositionAt(std::int64_t s) const {
    if (pieces_.empty()) return {0.0, 0.0};
    const SyncedAudioPiece& p = pieces_[PieceIndexOf(s)];
    if (p.kind != SyncedAudioPieceKind::Polynomial) {
        const std::uint64_t samplesTimesDenominator = static_cast<std::uint64_t>(rate_) * fpsDenominator_;
        return SmoothPosition(p, StepNumerator(p, s, fpsNumerator_, samplesTimesDenominator),
                              static_cast<double>(samplesTimesDenominator), samplesPerFrame_);
    }
    const double w = p.descending ? DifferenceAsDouble(p.reference, s) : DifferenceAsDouble(s, p.reference);
    const double inner = p.b + w * p.c;
    return {p.descending ? p.a - w * inner : p.a + w * inner, p.b + 2.0 * w * p.c};
}

void SyncedAudioTimeline::SourceSamples(std::int64_t first, std::int64_t count, std::int64_t* positions) const {
    if (count <= 0) return;
    if (pieces_.empty()) {
        std::fill(positions, positions + count, std::int64_t{0});
        return;
    }
    const std::uint64_t samplesTimesDenominator = static_cast<std::uint64_t>(rate_) * fpsDenominator_;
    const double scale = static_cast<double>(samplesTimesDenominator);
    std::size_t index = PieceIndexOf(first);
    for (std::int64_t i = 0; i < count; ++index) {
        const SyncedAudioPiece& p = pieces_[index];
        const std::int64_t s = first + i;
        // The samples of this piece from s on, up to the end of the run.
        const auto inPiece = static_cast<std::uint64_t>(p.lastSample) - static_cast<std::uint64_t>(s);
        const std::int64_t run =
            inPiece >= static_cast<std::uint64_t>(count - i) ? count - i : static_cast<std::int64_t>(inPiece) + 1;
        if (p.kind == SyncedAudioPieceKind::Polynomial) {
            for (std::int64_t j = 0; j < run; ++j) positions[i + j] = PolynomialSample(p, s + j);
        } else {
            for (std::int64_t j = 0; j < run; ++j) {
                const double n = StepNumerator(p, s + j, fpsNumerator_, samplesTimesDenominator);
                positions[i + j] = SmoothSample(p, n, scale, samplesPerFrame_);
            }
        }
        i += run;
    }
}

std::int64_t SyncedAudioTimeline::AudioSamplesFromFrames(std::int64_t frames) const {
    if (rate_ == 0) return 0;
    const std::uint64_t samplesTimesNumerator = static_cast<std::uint64_t>(rate_) * fpsDenominator_;
    return TruncatedQuotient(Multiply(frames, samplesTimesNumerator), fpsNumerator_);
}

std::int64_t SyncedAudioTimeline::OutputSampleCount() const { return outputSampleCount_; }

double SyncedAudioTimeline::SteepestSlope() const { return steepestSlope_; }

double SyncedAudioTimeline::SamplesPerFrame() const { return samplesPerFrame_; }

const std::vector<SyncedAudioPiece>& SyncedAudioTimeline::Pieces() const { return pieces_; }

std::size_t SyncedAudioTimeline::PieceIndexOf(std::int64_t s) const {
    if (pieces_.empty()) return 0;
    const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), s, [](std::int64_t value,
                                                                              const SyncedAudioPiece& piece) {
        return value < piece.firstSample;
    });
    return static_cast<std::size_t>(after - pieces_.begin()) - 1;
}
