// Construction and lookup of the synced sample timeline (velocitor/synced_audio.h).
//
// Construction works in output frames first. The frame line is cut into runs
// of one section each (in the frame lookup's order of tests), each run's
// formula is classified as rising throughout, falling up to a vertex and
// rising after it, or falling, and a sweep walks from the last frame before
// the ramp into the section after it, choosing for each stretch of frames
// the section's formula, a straight line to the next frame, or a bridge to
// the first later frame that passes the current one. Each stretch then
// becomes a piece of output samples with its polynomial in samples.
#include "velocitor/synced_audio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "integer_arithmetic.h"
#include "wide_arithmetic.h"

using namespace velocitor::detail;

namespace {

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// The furthest frame the sweep goes: beyond any bridge out of a real ramp,
// and near enough to zero that k + 1 and frame differences never overflow.
constexpr std::int64_t kFrameLimit = std::int64_t{1} << 62;

enum class Section { Before, RampUp, FullSpeed, RampDown, After };

// The frame lookup's section of output frame n, tested in its order, for
// any 64-bit n.
Section SectionOf(const RampTimeline<std::int32_t>& t, std::int64_t n) {
    if (n < t.upStartOut) return Section::Before;
    if (n > t.downEndOut) return Section::After;
    if (t.fullStartOut <= n && n <= t.fullEndOut) return Section::FullSpeed;
    if (n <= t.upEndOut) return Section::RampUp;
    return Section::RampDown;
}

// Source frame a + b * t + c * t^2 at output frame x, t = x - origin.
struct Polynomial {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    std::int64_t origin = 0;

    double SlopeAt(std::int64_t x) const { return b + 2.0 * c * DifferenceAsDouble(x, origin); }
};

enum class Shape {
    Rising,              // the formula rises over the whole run
    FallingThenRising,   // it falls up to a vertex, then rises
    Falling,             // neither: the run is crossed by bridges only
};

struct Run {
    Section section;
    std::int64_t first;  // kInt64Min: the section before the ramp, open toward the past
    std::int64_t last;   // kInt64Max: the section after it, open toward the future
    Polynomial formula;
    Shape shape;
    std::int64_t lastFalling;  // FallingThenRising: the frames first .. lastFalling fall

    // Frames over which the formula is followed between frames.
    std::int64_t FormulaFirst() const { return shape == Shape::Rising ? first : lastFalling + 1; }
    bool HasFormula() const { return shape != Shape::Falling; }
    bool FallsAt(std::int64_t n) const {
        return shape == Shape::Falling || (shape == Shape::FallingThenRising && n <= lastFalling);
    }
};

// A stretch of the frame line, frames from <= x < to.
struct Stretch {
    std::int64_t from;  // kInt64Min: open toward the past
    std::int64_t to;    // kInt64Max: open toward the future
    bool line;          // straight line from fromPosition to toPosition; otherwise the run's formula
    std::size_t run;
    double fromPosition;
    double toPosition;
};

class FrameLine {
public:
    explicit FrameLine(const VelocitorCore& core) : core_(core), t_(core.frameTimeline) { BuildRuns(); }

    // P(n): the frame lookup's source position of output frame n before its
    // final rounding, in the lookup's own order of operations.
    double PositionAt(std::int64_t n) const {
        const double S = core_.startMultiplier;
        const double F = core_.fullMultiplier;
        const double E = core_.endMultiplier;
        switch (SectionOf(t_, n)) {
            case Section::Before:
                return static_cast<double>(n) * S;
            case Section::After:
                // n > downEndOut, so n - 1 cannot underflow.
                return static_cast<double>(t_.afterStartIn) + DifferenceAsDouble<std::int64_t>(n - 1, t_.downEndOut) * E;
            case Section::FullSpeed:
                return static_cast<double>(t_.fullStartIn) + DifferenceAsDouble<std::int64_t>(n, t_.fullStartOut) * F;
            case Section::RampUp: {
                const double factor = GetCurrentMultiplier(n, t_.upStartOut, t_.upEndOut, S, core_.upAverageMultiplier);
                return static_cast<double>(t_.upStartIn) + DifferenceAsDouble<std::int64_t>(n, t_.upStartOut) * factor;
            }
            case Section::RampDown: {
                // A one-frame ramp down is its anchor; its average speed has no meaning.
                if (t_.downStartOut == t_.downEndOut) return static_cast<double>(t_.downEndIn);
                const double average = core_.downFrameAverageMultiplier;
                const double m = GetCurrentMultiplier(n, t_.downStartOut, t_.downEndOut, E, average);
                return static_cast<double>(t_.downEndIn) -
                       DifferenceAsDouble<std::int64_t>(t_.downEndOut, n) * (average + E - m);
            }
        }
        return 0.0;
    }

    std::vector<Stretch> Sweep() const {
        std::vector<Stretch> stretches;
        std::int64_t k = runs_.front().last;
        stretches.push_back({kInt64Min, k, false, 0, 0.0, 0.0});
        for (;;) {
            const std::size_t r = RunIndexOf(k);
            const Run& run = runs_[r];
            if (run.HasFormula() && run.FormulaFirst() <= k && k < run.last) {
                stretches.push_back({k, run.last, false, r, 0.0, 0.0});
                if (run.last == kInt64Max) break;
                k = run.last;
                continue;
            }
            const double here = PositionAt(k);
            // Inside a falling stretch the next frame is known to lie lower.
            const bool falling = k < run.last && run.FallsAt(k) && run.FallsAt(k + 1);
            if (!falling) {
                const double next = PositionAt(k + 1);
                if (next > here) {
                    stretches.push_back({k, k + 1, true, r, here, next});
                    ++k;
                    continue;
                }
            }
            const Crossing crossing = NextAbove(k, here);
            AddBridge(stretches, k, here, crossing, r);
            k = crossing.frame;
            if (k >= kFrameLimit) {
                stretches.push_back({k, kInt64Max, false, runs_.size() - 1, 0.0, 0.0});
                break;
            }
        }
        return stretches;
    }

    const Run& RunAt(std::size_t index) const { return runs_[index]; }

private:
    struct Crossing {
        std::int64_t frame;
        double position;
    };

    // The bridge from frame k (position `here`) to the crossing frame j. Up
    // to j - 1 the picture shows round(here), so a straight line that would
    // pass round(here) + 0.5 before j, leading the picture by more than half
    // a frame, is bent: it runs to round(here) + 0.5 at j - 1 and from there
    // to the crossing. Where no later frame passes (only far beyond any real
    // ramp) the sound holds rather than step back.
    static void AddBridge(std::vector<Stretch>& stretches, std::int64_t k, double here, const Crossing& crossing,
                          std::size_t run) {
        const std::int64_t j = crossing.frame;
        const double target = std::max(here, crossing.position);
        const double frames = DifferenceAsDouble(j, k);
        const double beforeCrossing = here + (target - here) * (frames - 1.0) / frames;
        const double halfFrameAhead = std::round(here) + 0.5;
        if (j - 1 > k && beforeCrossing > halfFrameAhead) {
            const double bend = std::max(here, halfFrameAhead);
            stretches.push_back({k, j - 1, true, run, here, bend});
            stretches.push_back({j - 1, j, true, run, bend, target});
            return;
        }
        stretches.push_back({k, j, true, run, here, target});
    }

    void BuildRuns() {
        const std::int64_t start = t_.upStartOut;
        std::vector<std::int64_t> cuts{start, std::int64_t{t_.upEndOut} + 1, std::int64_t{t_.fullStartOut},
                                       std::int64_t{t_.fullEndOut} + 1, std::int64_t{t_.downEndOut} + 1};
        cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [&](std::int64_t cut) { return cut < start; }),
                   cuts.end());
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

        runs_.push_back(MakeRun(Section::Before, kInt64Min, start - 1));
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const std::int64_t last = i + 1 < cuts.size() ? cuts[i + 1] - 1 : kInt64Max;
            const Section section = SectionOf(t_, cuts[i]);
            if (runs_.back().section == section) {
                runs_.back() = MakeRun(section, runs_.back().first, last);
            } else {
                runs_.push_back(MakeRun(section, cuts[i], last));
            }
        }
    }

    Polynomial FormulaOf(Section section) const {
        const double S = core_.startMultiplier;
        const double E = core_.endMultiplier;
        switch (section) {
            case Section::Before:
                return {0.0, S, 0.0, 0};
            case Section::After:
                return {static_cast<double>(t_.afterStartIn), E, 0.0, std::int64_t{t_.downEndOut} + 1};
            case Section::FullSpeed:
                return {static_cast<double>(t_.fullStartIn), core_.fullMultiplier, 0.0, t_.fullStartOut};
            case Section::RampUp: {
                // upStartIn + t * (t * (average - S) / range + S).
                const std::int64_t range = std::int64_t{t_.upEndOut} - t_.upStartOut;
                const double c = range > 0 ? (core_.upAverageMultiplier - S) / static_cast<double>(range) : 0.0;
                return {static_cast<double>(t_.upStartIn), S, c, t_.upStartOut};
            }
            case Section::RampDown: {
                // downEndIn - y * (E + y * (average - E) / range), y = downEndOut - x.
                const std::int64_t range = std::int64_t{t_.downEndOut} - t_.downStartOut;
                if (range <= 0) return {static_cast<double>(t_.downEndIn), 0.0, 0.0, t_.downEndOut};
                const double c = (core_.downFrameAverageMultiplier - E) / static_cast<double>(range);
                return {static_cast<double>(t_.downEndIn), E, -c, t_.downEndOut};
            }
        }
        return {};
    }

    Run MakeRun(Section section, std::int64_t first, std::int64_t last) const {
        Run run{section, first, last, FormulaOf(section), Shape::Rising, 0};
        const Polynomial& f = run.formula;
        if (first == last) return run;  // no frame interval inside it
        if (f.c == 0.0) {
            if (!(f.b > 0.0)) run.shape = Shape::Falling;
            return run;
        }
        // Curved runs are ramps, which have both ends.
        const double firstSlope = f.SlopeAt(first);
        const double lastSlope = f.SlopeAt(last);
        if (firstSlope >= 0.0 && lastSlope >= 0.0) return run;
        if (f.c > 0.0 && firstSlope < 0.0 && lastSlope >= 0.0) {
            // The slope rises through zero at the vertex: frames up to it fall.
            const double vertex = static_cast<double>(f.origin) - f.b / (2.0 * f.c);
            const double lastFalling = std::floor(vertex);
            run.lastFalling = lastFalling < static_cast<double>(first)  ? first
                              : lastFalling >= static_cast<double>(last) ? last
                                                                         : static_cast<std::int64_t>(lastFalling);
            run.shape = run.lastFalling < last ? Shape::FallingThenRising : Shape::Falling;
            return run;
        }
        run.shape = Shape::Falling;
        return run;
    }

    std::size_t RunIndexOf(std::int64_t n) const {
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            if (n <= runs_[r].last) return r;
        }
        return runs_.size() - 1;
    }

    // First frame in [low, high] above v, where the positions rise over
    // those frames and the one at high lies above v.
    std::int64_t FirstAbove(std::int64_t low, std::int64_t high, double v) const {
        while (low < high) {
            const std::int64_t middle = low + (high - low) / 2;
            if (PositionAt(middle) > v) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    }

    // The first frame after k whose position lies above v. Falling parts of
    // runs can only be above v at the run's first frame: the frames after it
    // lie lower still.
    Crossing NextAbove(std::int64_t k, double v) const {
        for (const Run& run : runs_) {
            if (run.last <= k) continue;
            const std::int64_t entry = std::max(run.first, k + 1);
            std::int64_t from = entry;
            if (run.shape != Shape::Rising) {
                if (entry == run.first && PositionAt(entry) > v) return {entry, PositionAt(entry)};
                if (run.shape == Shape::Falling) continue;
                from = std::max(entry, run.lastFalling + 1);
                if (from > run.last) continue;
            }
            if (run.last == kInt64Max) return Gallop(from, v);
            if (!(PositionAt(run.last) > v)) continue;
            const std::int64_t frame = FirstAbove(from, run.last, v);
            return {frame, PositionAt(frame)};
        }
        return {kFrameLimit, PositionAt(kFrameLimit)};
    }

    // The open section after the ramp: steps doubling from `from` until one
    // lands above v, then the first frame above it between the last two.
    Crossing Gallop(std::int64_t from, double v) const {
        if (PositionAt(from) > v) return {from, PositionAt(from)};
        std::int64_t low = from;
        std::int64_t step = 1;
        for (;;) {
            const std::int64_t high = kFrameLimit - low > step ? low + step : kFrameLimit;
            if (PositionAt(high) > v) {
                const std::int64_t frame = FirstAbove(low + 1, high, v);
                return {frame, PositionAt(frame)};
            }
            if (high >= kFrameLimit) return {kFrameLimit, PositionAt(kFrameLimit)};
            low = high;
            step = step > kFrameLimit / 2 ? kFrameLimit : step * 2;
        }
    }

    const VelocitorCore& core_;
    const RampTimeline<std::int32_t>& t_;
    std::vector<Run> runs_;
};

[[noreturn]] void Refuse(const std::string& message) { throw std::invalid_argument(message); }

void RequireComputedRamp(const VelocitorCore& core) {
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (!positive(core.startMultiplier) || !positive(core.fullMultiplier) || !positive(core.endMultiplier) ||
        !std::isfinite(core.upAverageMultiplier) || !std::isfinite(core.downFrameAverageMultiplier))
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
    if (fpsNumerator == 0 || fpsDenominator == 0)
        Refuse("The frame rate must have a numerator and a denominator other than 0 (got " +
               std::to_string(fpsNumerator) + "/" + std::to_string(fpsDenominator) + ")");
    if (audioRate < 0) Refuse("The audio rate must not be negative (got " + std::to_string(audioRate) + ")");
    if (audioRate == 0) return;
    RequireComputedRamp(core);

    rate_ = audioRate;
    fpsNumerator_ = fpsNumerator;
    fpsDenominator_ = fpsDenominator;
    // The host multiplies frames, rate and denominator in 64 bits before it
    // divides; a length whose product does not fit has no host value.
    const std::int64_t perFrame = std::int64_t{core.outputFrameCount} * rate_;
    if (MulOverflows<std::int64_t>(perFrame, fpsDenominator_))
        Refuse("The synced audio would be longer than 64-bit sample numbers hold (" +
               std::to_string(core.outputFrameCount) + " output frames at " + std::to_string(audioRate) + " Hz and " +
               std::to_string(fpsNumerator) + "/" + std::to_string(fpsDenominator) +
               " fps): fix the clip's frame rate or audio rate first");
    outputSampleCount_ = perFrame * fpsDenominator_ / fpsNumerator_;

    // rate * fps_denominator < 2^31 * 2^32 fits 64 bits.
    const std::uint64_t samplesTimesNumerator = static_cast<std::uint64_t>(rate_) * fpsDenominator_;
    const double spf = static_cast<double>(samplesTimesNumerator) / static_cast<double>(fpsNumerator_);
    samplesPerFrame_ = spf;

    const FrameLine line(core);
    const std::vector<Stretch> stretches = line.Sweep();

    // G over the output clip's frames [0, outputFrameCount).
    const std::int64_t clipEnd = core.outputFrameCount;
    for (const Stretch& stretch : stretches) {
        const std::int64_t low = std::max<std::int64_t>(stretch.from, 0);
        const std::int64_t high = std::min<std::int64_t>(stretch.to, clipEnd);
        if (low >= high) continue;
        const double slope =
            stretch.line ? (stretch.toPosition - stretch.fromPosition) / DifferenceAsDouble(stretch.to, stretch.from)
                         : std::max(line.RunAt(stretch.run).formula.SlopeAt(low),
                                    line.RunAt(stretch.run).formula.SlopeAt(high));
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

        const Polynomial f = stretch.line
                                 ? Polynomial{stretch.fromPosition,
                                              (stretch.toPosition - stretch.fromPosition) /
                                                  DifferenceAsDouble(stretch.to, stretch.from),
                                              0.0, stretch.from}
                                 : line.RunAt(stretch.run).formula;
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
