// Construction and lookup of the synced sample timeline (velocitor/synced_audio.h).
//
// Construction works in output frames first: the picture's curve gives the
// stretches of frames (a section's formula, a straight line, a bridge), and
// each stretch becomes a piece of output samples with its polynomial in
// samples.
#include "velocitor/synced_audio.h"

#include "velocitor/chain.h"
#include "velocitor/picture_curve.h"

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
    Build(PictureCurve(core), core.outputFrameCount, audioRate, fpsNumerator, fpsDenominator);
}

SyncedAudioTimeline::SyncedAudioTimeline(const VelocitorChain& chain, std::int32_t audioRate,
                                         std::uint32_t fpsNumerator, std::uint32_t fpsDenominator)
    : SyncedAudioTimeline() {
    RequireRates(audioRate, fpsNumerator, fpsDenominator);
    if (audioRate == 0) return;
    if (chain.Pieces().empty()) Refuse("The synced audio needs a computed chain: this one has no ramp");
    for (const ChainPiece& piece : chain.Pieces()) RequireComputedRamp(piece.core);
    Build(PictureCurve(chain), chain.OutputFrameCount(), audioRate, fpsNumerator, fpsDenominator);
}

// The sound of `curve`, whose output has `outputFrameCount` frames.
void SyncedAudioTimeline::Build(const PictureCurve& curve, std::int32_t outputFrameCount, std::int32_t audioRate,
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

    const std::vector<PictureCurvePiece>& stretches = curve.Pieces();
    const auto formulaOf = [&](const PictureCurvePiece& piece) {
        return FormulaOf(curve.Ramps()[piece.ramp], piece.section);
    };

    // G over the output clip's frames [0, outputFrameCount), the lines
    // between sections, across a chain's joins and the bridges included.
    const std::int64_t clipEnd = outputFrameCount;
    for (const PictureCurvePiece& stretch : stretches) {
        const std::int64_t low = std::max<std::int64_t>(stretch.firstFrame, 0);
        const std::int64_t high = std::min<std::int64_t>(stretch.endFrame, clipEnd);
        if (low >= high) continue;
        const double slope =
            stretch.line ? (stretch.toPosition - stretch.fromPosition) /
                               DifferenceAsDouble(stretch.endFrame, stretch.firstFrame)
                         : std::max(formulaOf(stretch).SlopeAt(low), formulaOf(stretch).SlopeAt(high));
        steepestSlope_ = std::max(steepestSlope_, slope);
    }

    // First output sample at or after frame k: ceil(k * spf), exactly.
    const auto sampleAtFrame = [&](std::int64_t k) {
        return CeilingQuotient(Multiply(k, samplesTimesNumerator), fpsNumerator_);
    };
    for (const PictureCurvePiece& stretch : stretches) {
        const std::int64_t first = stretch.firstFrame == kInt64Min ? kInt64Min : sampleAtFrame(stretch.firstFrame);
        std::int64_t last = kInt64Max;
        if (stretch.endFrame != kInt64Max) {
            const std::int64_t end = sampleAtFrame(stretch.endFrame);
            if (end == kInt64Min) continue;
            last = end - 1;
        }
        if (first > last) continue;  // fewer samples than frames: no sample lies in it

        const Polynomial f = stretch.line
                                 ? Polynomial{stretch.fromPosition,
                                              (stretch.toPosition - stretch.fromPosition) /
                                                  DifferenceAsDouble(stretch.endFrame, stretch.firstFrame),
                                              0.0, stretch.firstFrame}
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
    const double w = p.descending ? DifferenceAsDouble(p.reference, s) : DifferenceAsDouble(s, p.reference);
    const double inner = p.b + w * p.c;
    const double value = p.descending ? p.a - w * inner : p.a + w * inner;
    return SaturatingTruncate<std::int64_t>(std::round(value));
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
