// Output samples are copied by the kind of section they lie in, so that
// most of them need no stored source position:
//  - at a whole speed (a progression of source positions with a fixed
//    step) in chunks: at speed 1 straight into the caller's buffer,
//    otherwise by stride from the chunk's span;
//  - on a ramp whose positions a rounded quadratic gives (rounded_quadratic.h)
//    in chunks whose span runs from the first position to the last, the
//    quadratic's lanes copying each sample as they compute its position;
//  - at a fractional speed, and on every piece of the synced timeline, in
//    chunks whose span runs from the first position to the last, the
//    polynomial lanes (polynomial_lanes.h) copying each sample as they
//    compute its position;
//  - elsewhere in blocks: the source positions of a block are looked up in
//    one go, then split into runs whose source span a single request can
//    carry; each run's span is read once and its samples picked from it. A
//    run whose positions are consecutive source samples is read straight
//    into the caller's buffer.
// A request runs across a gap of unused source samples only where reading
// them costs less than a request of its own (the cost model of
// audio_remap.h): short gaps are read along, long ones end the request.
#include "velocitor/frontend/audio_remap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "polynomial_lanes.h"
#include "rounded_quadratic.h"
#include "sample_pickers.h"
#include "sample_walk.h"
#include "synced_walk.h"

namespace velocitor {
namespace {

std::size_t WidthOf(int bytesPerSample) {
    return static_cast<std::size_t>(bytesPerSample > 0 ? bytesPerSample : 0);
}

// The span buffer starts on a cache line, as the host's own buffers do: on
// some processors a large copy whose destination is misaligned against its
// source runs several times slower, and the source's copy into this buffer
// is the bulk of the work.
constexpr std::align_val_t kSpanAlignment{64};

struct AlignedDelete {
    void operator()(unsigned char* p) const { ::operator delete[](p, kSpanAlignment); }
};

// Where the positions start in the scratch block: after the span, on an
// 8-byte boundary.
std::size_t PositionsOffset(std::size_t width, std::int64_t capacity) {
    const std::size_t spanBytes = std::max<std::size_t>(1, static_cast<std::size_t>(capacity) * width);
    return (spanBytes + alignof(std::int64_t) - 1) / alignof(std::int64_t) * alignof(std::int64_t);
}

// The call's working memory, one block: the span, then the positions.
// Allocated when a copy first needs it, so that a call served by reads
// straight into the caller's buffer (a stretch at speed 1, or samples read
// one by one) allocates nothing. Uninitialised on purpose: every byte is
// written before it is read.
class Scratch {
public:
    Scratch(std::size_t width, std::int64_t capacity, std::int64_t lookAhead)
        : positionsOffset_(PositionsOffset(width, capacity)), lookAhead_(lookAhead) {}

    unsigned char* Span() {
        Allocate();
        return block_.get();
    }
    std::int64_t* Positions() {
        Allocate();
        return positions_;
    }

private:
    void Allocate() {
        if (block_) return;
        block_.reset(static_cast<unsigned char*>(::operator new[](
            positionsOffset_ + static_cast<std::size_t>(lookAhead_) * sizeof(std::int64_t), kSpanAlignment)));
        positions_ = ::new (static_cast<void*>(block_.get() + positionsOffset_))
            std::int64_t[static_cast<std::size_t>(lookAhead_)];
    }

    std::size_t positionsOffset_;
    std::int64_t lookAhead_;
    std::unique_ptr<unsigned char[], AlignedDelete> block_;
    std::int64_t* positions_ = nullptr;
};

// Longest source span one request may carry for a call of `count` samples:
// a look-ahead block whose every gap is read along, within the span's bound.
std::int64_t SpanCapacity(int bytesPerSample, std::int64_t count) {
    const std::int64_t lookAhead = std::min(count, kRemapLookAhead);
    const std::int64_t maxRequest = RemapAudioMaxRequestSamples(bytesPerSample);
    const std::int64_t stride = RemapAudioLongestGap(bytesPerSample) + 1;
    // (lookAhead - 1) * stride + 1 without overflow.
    if (lookAhead - 1 > (maxRequest - 1) / stride) return maxRequest;
    return (lookAhead - 1) * stride + 1;
}

// What a request may hold: a span of at most `capacity` source samples, and
// no gap of unused samples longer than `longestGap`.
struct RequestBounds {
    std::int64_t capacity;
    std::int64_t longestGap;

    // b follows a in a request that starts at `first`. Unsigned, so that
    // spans across the whole 64-bit range compare correctly.
    bool Joins(std::int64_t first, std::int64_t a, std::int64_t b) const {
        const auto reach = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(first);
        const auto step = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
        return reach < static_cast<std::uint64_t>(capacity) && step <= static_cast<std::uint64_t>(longestGap) + 1;
    }
};

// A run of output samples served by one request.
struct Run {
    std::int64_t length;   // output samples
    std::int64_t lowest;   // first source sample of the span
    std::int64_t span;     // source samples in the span
    bool consecutive;      // positions are lowest, lowest + 1, ... in order
};

#if defined(__GNUC__)
// Whether no step between neighbouring positions is negative or longer than
// `limit`, on N lanes at once (explicit vectors: the loop's early exit and
// 64-bit comparisons keep the compiler from vectorising it itself).
template <typename LaneBits, typename UnsignedLanes, int N>
__attribute__((always_inline)) inline bool StepsWithinLanes(const std::int64_t* positions, std::int64_t count,
                                                            std::int64_t limit) {
    LaneBits bound, zero, bad;
    for (int lane = 0; lane < N; ++lane) {
        bound[lane] = limit;
        zero[lane] = 0;
        bad[lane] = 0;
    }
    std::int64_t i = 1;
    for (; i + N <= count; i += N) {
        UnsignedLanes next, previous;
        std::memcpy(&next, positions + i, sizeof next);
        std::memcpy(&previous, positions + i - 1, sizeof previous);
        // Wrapping differences: a step across the whole 64-bit range reads
        // as negative and is refused.
        const LaneBits step = (LaneBits)(next - previous);
        bad |= (step > bound) | (step < zero);
    }
    std::int64_t any = 0;
    for (int lane = 0; lane < N; ++lane) any |= bad[lane];
    for (; i < count; ++i) {
        const auto step = static_cast<std::uint64_t>(positions[i]) - static_cast<std::uint64_t>(positions[i - 1]);
        any |= step > static_cast<std::uint64_t>(limit) ? 1 : 0;
    }
    return any == 0;
}

typedef std::int64_t StepLanes2 __attribute__((vector_size(16)));
typedef std::uint64_t UnsignedStepLanes2 __attribute__((vector_size(16)));
#if defined(__x86_64__)
typedef std::int64_t StepLanes4 __attribute__((vector_size(32)));
typedef std::uint64_t UnsignedStepLanes4 __attribute__((vector_size(32)));
__attribute__((target("avx2"))) bool StepsWithinWide(const std::int64_t* positions, std::int64_t count,
                                                     std::int64_t limit) {
    return StepsWithinLanes<StepLanes4, UnsignedStepLanes4, 4>(positions, count, limit);
}
#endif

bool StepsWithin(const std::int64_t* positions, std::int64_t count, std::int64_t limit) {
#if defined(__x86_64__)
    if (detail::rounded_quadratic::HasWideLanes()) return StepsWithinWide(positions, count, limit);
#endif
    return StepsWithinLanes<StepLanes2, UnsignedStepLanes2, 2>(positions, count, limit);
}
#else
bool StepsWithin(const std::int64_t* positions, std::int64_t count, std::int64_t limit) {
    for (std::int64_t i = 1; i < count; ++i) {
        const auto step = static_cast<std::uint64_t>(positions[i]) - static_cast<std::uint64_t>(positions[i - 1]);
        if (step > static_cast<std::uint64_t>(limit)) return false;
    }
    return true;
}
#endif

// Ascending positions: the run ends before the first gap longer than the
// bounds allow or the first position beyond the span's capacity (the first
// sample always fits). Most blocks are one run: their ends and their longest
// step show it without a search.
Run AscendingRun(const std::int64_t* positions, std::int64_t available, const RequestBounds& bounds) {
    const std::int64_t last = positions[available - 1];
    if (static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(positions[0]) <
            static_cast<std::uint64_t>(bounds.capacity) &&
        StepsWithin(positions, available, bounds.longestGap + 1)) {
        return {available, positions[0], last - positions[0] + 1, false};
    }
    std::int64_t i = 1;
    while (i < available && bounds.Joins(positions[0], positions[i - 1], positions[i])) ++i;
    return {i, positions[0], positions[i - 1] - positions[0] + 1, false};
}

// Positions in any order: the longest run whose span, grown sample by
// sample, stays within the capacity and grows by no gap longer than the
// bounds allow.
Run AnyOrderRun(const std::int64_t* positions, std::int64_t available, const RequestBounds& bounds) {
    std::int64_t lowest = positions[0];
    std::int64_t highest = positions[0];
    std::int64_t i = 1;
    for (; i < available; ++i) {
        const std::int64_t p = positions[i];
        if (p > highest) {
            if (!bounds.Joins(lowest, highest, p)) break;
            highest = p;
        } else if (p < lowest) {
            if (!bounds.Joins(p, p, highest) || !bounds.Joins(p, p, lowest)) break;
            lowest = p;
        }
    }
    return {i, lowest, highest - lowest + 1, false};
}

// The walk's account of the block's order decides how it is cut: runs of
// consecutive positions go straight to the caller's buffer, ascending ones
// end at their first long gap, others are grown sample by sample.
Run NextRun(SampleWalk::Order order, const std::int64_t* positions, std::int64_t available,
            const RequestBounds& bounds) {
    switch (order) {
        case SampleWalk::Order::Consecutive: {
            const std::int64_t length = std::min(available, bounds.capacity);
            return {length, positions[0], length, true};
        }
        case SampleWalk::Order::Ascending:
            return AscendingRun(positions, available, bounds);
        case SampleWalk::Order::Unknown:
            break;
    }
    return AnyOrderRun(positions, available, bounds);
}

// How many of the output positions start + offset .. start + offset +
// count - 1 do not overflow.
std::int64_t Representable(std::int64_t start, std::int64_t offset, std::int64_t count) {
    const std::int64_t room = start >= 0 ? INT64_MAX - start : INT64_MAX;
    if (offset > room) return 0;
    return room - offset >= count ? count : room - offset + 1;
}

// Source positions of output samples start + offset .. start + offset +
// count - 1, and their order. Output positions beyond INT64_MAX have no
// number of their own; they are looked up as INT64_MAX, as the lookups
// saturate their own results.
template <typename Walk>
SampleWalk::Order LookUp(const Walk& walk, std::int64_t start, std::int64_t offset, std::int64_t count,
                         std::int64_t* positions) {
    const std::int64_t representable = Representable(start, offset, count);
    if (representable == count) return walk.Fill(start + offset, count, positions);
    if (representable > 0) walk.Fill(start + offset, representable, positions);
    std::fill(positions + representable, positions + count, walk.SourceSample(INT64_MAX));
    return SampleWalk::Order::Unknown;
}

// Where the samples a copy picks go, and what it reads them into. The
// interleaved target writes one buffer with samples of `width` bytes, and
// its lanes copy each sample as they compute its position. The planar one
// writes one buffer per channel, samples of `width` bytes each, and reads
// every channel of a request at once; its lanes store each position once,
// and every plane is picked from the stored positions, so that no position
// is computed more than once whatever the number of channels. Both take an
// output index (samples from the window's start) and copy from the span
// buffer the last ReadSpan filled.
class InterleavedTarget {
public:
    InterleavedTarget(unsigned char* out, std::size_t width, Scratch& scratch, const AudioSourceReader& read)
        : out_(out),
          width_(width),
          scratch_(scratch),
          read_(read),
          pick_(detail::PickerFor(width)),
          pickStride_(detail::StridePickerFor(width)),
          copyRamp_(width > 0 ? detail::RampCopierFor(width) : nullptr),
          copyPolynomial_(width > 0 ? detail::PolynomialCopierFor(width) : nullptr) {}

    std::size_t Width() const { return width_; }
    bool HasRampLanes() const { return copyRamp_ != nullptr; }
    bool HasPolynomialLanes() const { return copyPolynomial_ != nullptr; }

    // Source samples first .. first + n - 1 straight into the output from
    // index `at` on.
    void ReadStraight(std::int64_t at, std::int64_t first, std::int64_t n) { read_(Out(at), first, n); }
    void ReadSpan(std::int64_t first, std::int64_t n) { read_(scratch_.Span(), first, n); }
    void PickStride(std::int64_t at, std::int64_t n, std::int64_t step) {
        pickStride_(Out(at), scratch_.Span(), n, step, width_);
    }
    void Pick(std::int64_t at, const std::int64_t* positions, std::int64_t lowest, std::int64_t n) {
        pick_(Out(at), scratch_.Span(), positions, lowest, n, width_);
    }
    // The quadratic's base counts from the span's first sample.
    bool CopyQuadratic(const detail::RoundedQuadratic& quadratic, std::int64_t n, std::int64_t at, std::int64_t*) {
        return copyRamp_(quadratic, n, scratch_.Span(), Out(at));
    }
    std::int64_t CopyPolynomial(const detail::LanePolynomial& polynomial, double start, std::int64_t n,
                                std::int64_t at, std::int64_t*) {
        return copyPolynomial_(polynomial, start, n, scratch_.Span(), Out(at));
    }

private:
    unsigned char* Out(std::int64_t at) const { return out_ + static_cast<std::size_t>(at) * width_; }

    unsigned char* out_;
    std::size_t width_;
    Scratch& scratch_;
    const AudioSourceReader& read_;
    detail::Picker pick_;
    detail::StridePicker pickStride_;
    detail::RampCopier copyRamp_;
    detail::PolynomialCopier copyPolynomial_;
};

class PlanarTarget {
public:
    // The span buffer holds one span of `capacity` samples per channel.
    PlanarTarget(void* const* planes, int channels, std::size_t width, std::int64_t capacity, Scratch& scratch,
                 const PlanarAudioSourceReader& read)
        : planes_(planes),
          channels_(static_cast<std::size_t>(channels)),
          width_(width),
          spanBytes_(static_cast<std::size_t>(capacity) * width),
          scratch_(scratch),
          read_(read),
          pick_(detail::PickerFor(width)),
          pickStride_(detail::StridePickerFor(width)),
          hasLanes_(width > 0 && detail::RampCopierFor(width) != nullptr &&
                    detail::PolynomialCopierFor(width) != nullptr),
          targets_(channels_) {}

    // Lanes where one plane's copy has them: then every request is the one
    // that copy would make.
    std::size_t Width() const { return width_; }
    bool HasRampLanes() const { return hasLanes_; }
    bool HasPolynomialLanes() const { return hasLanes_; }

    void ReadStraight(std::int64_t at, std::int64_t first, std::int64_t n) {
        for (std::size_t c = 0; c < channels_; ++c) targets_[c] = Out(c, at);
        read_(targets_.data(), first, n);
    }
    void ReadSpan(std::int64_t first, std::int64_t n) {
        for (std::size_t c = 0; c < channels_; ++c) targets_[c] = Span(c);
        read_(targets_.data(), first, n);
    }
    void PickStride(std::int64_t at, std::int64_t n, std::int64_t step) {
        for (std::size_t c = 0; c < channels_; ++c) pickStride_(Out(c, at), Span(c), n, step, width_);
    }
    void Pick(std::int64_t at, const std::int64_t* positions, std::int64_t lowest, std::int64_t n) {
        for (std::size_t c = 0; c < channels_; ++c) pick_(Out(c, at), Span(c), positions, lowest, n, width_);
    }
    bool CopyQuadratic(const detail::RoundedQuadratic& quadratic, std::int64_t n, std::int64_t at,
                       std::int64_t* positions) {
        if (!detail::FillCertifiedQuadratic(quadratic, n, positions)) return false;
        Pick(at, positions, 0, n);
        return true;
    }
    std::int64_t CopyPolynomial(const detail::LanePolynomial& polynomial, double start, std::int64_t n,
                                std::int64_t at, std::int64_t* positions) {
        const std::int64_t filled = detail::FillRoundedPolynomial(polynomial, start, n - n % 4, positions);
        Pick(at, positions, 0, filled);
        return filled;
    }

private:
    unsigned char* Out(std::size_t c, std::int64_t at) const {
        return static_cast<unsigned char*>(planes_[c]) + static_cast<std::size_t>(at) * width_;
    }
    unsigned char* Span(std::size_t c) const { return scratch_.Span() + c * spanBytes_; }

    void* const* planes_;
    std::size_t channels_;
    std::size_t width_;
    std::size_t spanBytes_;
    Scratch& scratch_;
    const PlanarAudioSourceReader& read_;
    detail::Picker pick_;
    detail::StridePicker pickStride_;
    bool hasLanes_;
    std::vector<void*> targets_;
};

// A whole-speed progression from output index `at` on: at speed 1 read
// straight into the caller's buffer in chunks, at steps whose gaps are read
// along in chunks whose span fits the capacity, read once and picked by
// stride; at steps whose gaps are too long to read, one request per sample
// straight into the caller's buffer.
template <typename Target>
void CopyProgression(const SampleWalk::Progression& progression, std::int64_t at, const RequestBounds& bounds,
                     Target& target) {
    const std::int64_t step = progression.step;
    if (step - 1 > bounds.longestGap) {
        for (std::int64_t i = 0; i < progression.length; ++i) {
            target.ReadStraight(at + i, progression.first + i * step, 1);
        }
        return;
    }
    const std::int64_t chunkLimit = (bounds.capacity - 1) / step + 1;
    for (std::int64_t copied = 0; copied < progression.length;) {
        const std::int64_t chunk = std::min(chunkLimit, progression.length - copied);
        const std::int64_t first = progression.first + copied * step;
        if (step == 1) {
            target.ReadStraight(at + copied, first, chunk);
        } else {
            target.ReadSpan(first, (chunk - 1) * step + 1);
            target.PickStride(at + copied, chunk, step);
        }
        copied += chunk;
    }
}

// What copying a ramp needs besides the ramp.
template <typename Target>
struct RampCopy {
    std::int64_t lookAhead;
    RequestBounds bounds;
    std::int64_t* positions;
    Target& target;
};

// Whether every gap of a rising piece of `length` output positions from n on
// (a ramp, or a section at a fractional speed) is short enough to read
// along: the unrounded steps change linearly along the piece, so the longest
// lies at one of its ends, and rounding lengthens a step by at most one.
template <typename Walk>
bool GapsReadable(const Walk& walk, std::int64_t n, std::int64_t length, const RequestBounds& bounds) {
    if (length < 2) return true;
    std::int64_t ends[4];
    walk.Fill(n, 2, ends);
    walk.Fill(n + (length - 2), 2, ends + 2);
    const auto gap = [](std::int64_t a, std::int64_t b) {
        return static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    };
    const auto longest = static_cast<std::uint64_t>(bounds.longestGap);
    return gap(ends[0], ends[1]) <= longest && gap(ends[2], ends[3]) <= longest;
}

// The first chunk of at most `length` rising positions from output position
// `first` on whose span fits the span buffer (halved until it does), read
// into it from the source.
struct RisingChunk {
    std::int64_t length;
    std::int64_t lowest;  // source position of the chunk's first sample
};

template <typename Walk, typename Target>
RisingChunk ReadRisingChunk(const Walk& walk, std::int64_t first, std::int64_t length, const RampCopy<Target>& with) {
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    walk.Fill(first, 1, &lowest);
    for (;;) {
        walk.Fill(first + (length - 1), 1, &highest);
        if (highest - lowest < with.bounds.capacity || length == 1) break;
        length /= 2;
    }
    with.target.ReadSpan(lowest, highest - lowest + 1);
    return {length, lowest};
}

// A ramp piece from output position n (output index `at`) on, in chunks of
// up to a look-ahead block: its positions rise, so a chunk's span runs from
// the position of its first sample to that of its last (halved until the
// span fits its capacity), and the quadratic's lanes copy the samples
// straight out of it. Samples the lanes cannot vouch for (a batch's
// remainder, or a run of kQuadraticRetry holding a value next to a half) get
// their positions from the walk instead.
template <typename Walk, typename Target>
void CopyRamp(const Walk& walk, const SampleWalk::Ramp& ramp, std::int64_t n, std::int64_t at,
              const RampCopy<Target>& with) {
    for (std::int64_t copied = 0; copied < ramp.length;) {
        const std::int64_t first = n + copied;
        const RisingChunk read = ReadRisingChunk(walk, first, std::min(with.lookAhead, ramp.length - copied), with);
        const std::int64_t chunk = read.length;
        const std::int64_t lowest = read.lowest;
        const std::int64_t out = at + copied;
        const auto pickFromWalk = [&](std::int64_t from, std::int64_t to) {
            walk.Fill(first + from, to - from, with.positions);
            with.target.Pick(out + from, with.positions, lowest, to - from);
        };
        detail::RoundedQuadratic quadratic = ramp.quadratic.From(copied);
        quadratic.base -= lowest;
        const std::int64_t batches = chunk - chunk % detail::kQuadraticBatch;
        for (std::int64_t i = 0; i < batches; i += detail::kQuadraticRetry) {
            const std::int64_t run = std::min(detail::kQuadraticRetry, batches - i);
            if (!with.target.CopyQuadratic(quadratic.From(i), run, out + i, with.positions)) {
                pickFromWalk(i, i + run);
            }
        }
        if (batches < chunk) pickFromWalk(batches, chunk);
        copied += chunk;
    }
}

// A piece whose positions the polynomial lanes give, from output position
// n (output index `at`) on, copied as CopyRamp copies a ramp: chunks whose
// span runs from the first position to the last, the lanes copying each
// sample out of it; the remainder of a chunk (fewer than four samples) gets
// its positions from the walk.
template <typename Walk, typename Target>
void CopyPolynomial(const Walk& walk, const typename Walk::Polynomial& piece, std::int64_t n, std::int64_t at,
                    const RampCopy<Target>& with) {
    for (std::int64_t copied = 0; copied < piece.length;) {
        const std::int64_t first = n + copied;
        const RisingChunk read = ReadRisingChunk(walk, first, std::min(with.lookAhead, piece.length - copied), with);
        const std::int64_t chunk = read.length;
        const std::int64_t lowest = read.lowest;
        const std::int64_t out = at + copied;
        detail::LanePolynomial polynomial = piece.polynomial;
        polynomial.base -= lowest;
        const double offset = static_cast<double>(copied);
        const double start = polynomial.descending ? piece.start - offset : piece.start + offset;
        const std::int64_t lanes = with.target.CopyPolynomial(polynomial, start, chunk, out, with.positions);
        if (lanes < chunk) {
            walk.Fill(first + lanes, chunk - lanes, with.positions);
            with.target.Pick(out + lanes, with.positions, lowest, chunk - lanes);
        }
        copied += chunk;
    }
}

}  // namespace

std::int64_t RemapAudioMaxRequestSamples(int bytesPerSample) {
    const auto width = static_cast<std::int64_t>(WidthOf(bytesPerSample));
    return std::max<std::int64_t>(1, kRemapMaxRequestBytes / std::max<std::int64_t>(1, width));
}

std::int64_t RemapAudioLongestGap(int bytesPerSample) {
    const std::int64_t maxRequest = RemapAudioMaxRequestSamples(bytesPerSample);
    if (bytesPerSample <= 0) return maxRequest;
    // The gap whose bytes cost as much as a request, rounded down.
    const double gap = kRemapRequestCostNs / (kRemapByteCostNs * static_cast<double>(bytesPerSample));
    return std::min(maxRequest, static_cast<std::int64_t>(gap));
}

std::size_t RemapAudioScratchBytes(int bytesPerSample, std::int64_t count) {
    if (count <= 0) return 0;
    const auto lookAhead = static_cast<std::size_t>(std::min(count, kRemapLookAhead));
    return PositionsOffset(WidthOf(bytesPerSample), SpanCapacity(bytesPerSample, count)) +
           lookAhead * sizeof(std::int64_t);
}

namespace {

// The routine for either timeline and either target: Walk is SampleWalk
// (the core's own sample timeline) or SyncedWalk (the picture's).
template <typename Walk, typename Target>
void RemapWith(const Walk& walk, std::int64_t start, std::int64_t count, const RequestBounds& bounds,
               Scratch& scratch, Target& target) {
    const std::size_t width = target.Width();
    const std::int64_t lookAhead = std::min(count, kRemapLookAhead);
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t representable = Representable(start, done, count - done);
        if (representable > 0 && width > 0) {
            const SampleWalk::Progression progression = walk.ProgressionAt(start + done, representable);
            if (progression.length > 0 && progression.step >= 1) {
                CopyProgression(progression, done, bounds, target);
                done += progression.length;
                continue;
            }
        }
        if (target.HasRampLanes() && representable > 0) {
            const SampleWalk::Ramp ramp = walk.RampAt(start + done, representable);
            if (ramp.length > 0 && GapsReadable(walk, start + done, ramp.length, bounds)) {
                CopyRamp(walk, ramp, start + done, done,
                         RampCopy<Target>{lookAhead, bounds, scratch.Positions(), target});
                done += ramp.length;
                continue;
            }
        }
        if (target.HasPolynomialLanes() && representable > 0) {
            const typename Walk::Polynomial piece = walk.PolynomialAt(start + done, representable);
            if (piece.length > 0 && GapsReadable(walk, start + done, piece.length, bounds)) {
                CopyPolynomial(walk, piece, start + done, done,
                               RampCopy<Target>{lookAhead, bounds, scratch.Positions(), target});
                done += piece.length;
                continue;
            }
        }
        // A block ends with its section, so that a progression or ramp after
        // it is copied as one.
        const std::int64_t section = representable > 0 ? walk.PieceLength(start + done) : count - done;
        const std::int64_t block = std::min({lookAhead, count - done, section});
        std::int64_t* const positions = scratch.Positions();
        const SampleWalk::Order order = LookUp(walk, start, done, block, positions);
        for (std::int64_t served = 0; served < block;) {
            const Run run = NextRun(order, positions + served, block - served, bounds);
            // A single output sample needs no span.
            if ((run.consecutive || run.length == 1) && width > 0) {
                target.ReadStraight(done + served, run.lowest, run.span);
            } else {
                target.ReadSpan(run.lowest, run.span);
                target.Pick(done + served, positions + served, run.lowest, run.length);
            }
            served += run.length;
        }
        done += block;
    }
}

RequestBounds BoundsFor(int bytesPerSample, std::int64_t count) {
    return {SpanCapacity(bytesPerSample, count), RemapAudioLongestGap(bytesPerSample)};
}

template <typename Walk>
void RemapInterleaved(const Walk& walk, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                      const AudioSourceReader& read) {
    if (count <= 0) return;
    const std::size_t width = WidthOf(bytesPerSample);
    const RequestBounds bounds = BoundsFor(bytesPerSample, count);
    Scratch scratch(width, bounds.capacity, std::min(count, kRemapLookAhead));
    InterleavedTarget target(static_cast<unsigned char*>(buffer), width, scratch, read);
    RemapWith(walk, start, count, bounds, scratch, target);
}

template <typename Walk>
void RemapPlanar(const Walk& walk, int bytesPerSample, int channels, void* const* planes, std::int64_t start,
                 std::int64_t count, const PlanarAudioSourceReader& read) {
    if (count <= 0 || channels <= 0) return;
    const std::size_t width = WidthOf(bytesPerSample);
    const RequestBounds bounds = BoundsFor(bytesPerSample, count);
    Scratch scratch(width * static_cast<std::size_t>(channels), bounds.capacity, std::min(count, kRemapLookAhead));
    PlanarTarget target(planes, channels, width, bounds.capacity, scratch, read);
    RemapWith(walk, start, count, bounds, scratch, target);
}

// Copies nothing: notes the requests a copy of one channel of `width`-byte
// samples makes, which AudioSourceSpans joins into its spans. The copy's
// pieces are walked as RemapAudio walks them, so a stretch whose requests
// follow from its ends (a progression, a ramp, a fractional speed) costs no
// position per sample; only the blocks looked up sample by sample do.
class RequestRecorder {
public:
    explicit RequestRecorder(std::size_t width)
        : width_(width),
          hasRampLanes_(width > 0 && detail::RampCopierFor(width) != nullptr),
          hasPolynomialLanes_(width > 0 && detail::PolynomialCopierFor(width) != nullptr) {}

    std::size_t Width() const { return width_; }
    bool HasRampLanes() const { return hasRampLanes_; }
    bool HasPolynomialLanes() const { return hasPolynomialLanes_; }

    void ReadStraight(std::int64_t, std::int64_t first, std::int64_t n) { requests_.push_back({first, n}); }
    void ReadSpan(std::int64_t first, std::int64_t n) { requests_.push_back({first, n}); }
    void PickStride(std::int64_t, std::int64_t, std::int64_t) {}
    void Pick(std::int64_t, const std::int64_t*, std::int64_t, std::int64_t) {}
    // Which samples the lanes vouch for changes no request.
    bool CopyQuadratic(const detail::RoundedQuadratic&, std::int64_t, std::int64_t, std::int64_t*) { return true; }
    std::int64_t CopyPolynomial(const detail::LanePolynomial&, double, std::int64_t n, std::int64_t,
                                std::int64_t*) {
        return n;
    }

    // The requests in ascending order, those that overlap or lie no further
    // apart than `joinable` joined. Each request starts and ends on a played
    // position and steps between the positions inside it by no more than
    // `joinable`; so these are the played positions themselves, joined
    // where neighbours lie close enough.
    std::vector<SourceSpan> Joined(std::uint64_t joinable) {
        const auto last = [](const SourceSpan& s) { return s.first + (s.count - 1); };
        const auto byFirst = [](const SourceSpan& a, const SourceSpan& b) { return a.first < b.first; };
        if (!std::is_sorted(requests_.begin(), requests_.end(), byFirst))
            std::sort(requests_.begin(), requests_.end(), byFirst);
        std::vector<SourceSpan> spans;
        for (const SourceSpan& request : requests_) {
            if (!spans.empty()) {
                SourceSpan& open = spans.back();
                const std::int64_t openLast = last(open);
                if (request.first <= openLast ||
                    static_cast<std::uint64_t>(request.first) - static_cast<std::uint64_t>(openLast) <= joinable) {
                    const std::int64_t joinedLast = std::max(openLast, last(request));
                    open.count = joinedLast - open.first + 1;
                    continue;
                }
            }
            spans.push_back(request);
        }
        return spans;
    }

private:
    std::size_t width_;
    bool hasRampLanes_;
    bool hasPolynomialLanes_;
    std::vector<SourceSpan> requests_;
};

// The spans of AudioSourceSpans on either timeline: the requests of a copy,
// joined.
template <typename Walk>
std::vector<SourceSpan> SpansWith(const Walk& walk, int bytesPerSample, std::int64_t start, std::int64_t count) {
    if (count <= 0) return {};
    const RequestBounds bounds = BoundsFor(bytesPerSample, count);
    // Positions only: the recorder has no span.
    Scratch scratch(0, bounds.capacity, std::min(count, kRemapLookAhead));
    RequestRecorder recorder(WidthOf(bytesPerSample));
    RemapWith(walk, start, count, bounds, scratch, recorder);
    return recorder.Joined(static_cast<std::uint64_t>(RemapAudioLongestGap(bytesPerSample)) + 1);
}

}  // namespace

std::vector<SourceSpan> AudioSourceSpans(const SyncedAudioTimeline& timeline, int bytesPerSample, std::int64_t start,
                                         std::int64_t count) {
    return SpansWith(SyncedWalk(timeline), bytesPerSample, start, count);
}

std::vector<SourceSpan> AudioSourceSpans(const ResolvedRamp& ramp, int bytesPerSample, std::int64_t start,
                                         std::int64_t count) {
    if (ramp.syncAudio) return SpansWith(SyncedWalk(ramp.syncedAudio), bytesPerSample, start, count);
    return SpansWith(SampleWalk(ramp.core), bytesPerSample, start, count);
}

void RemapAudio(const VelocitorCore& core, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read) {
    RemapInterleaved(SampleWalk(core), bytesPerSample, buffer, start, count, read);
}

void RemapAudio(const SyncedAudioTimeline& timeline, int bytesPerSample, void* buffer, std::int64_t start,
                std::int64_t count, const AudioSourceReader& read) {
    RemapInterleaved(SyncedWalk(timeline), bytesPerSample, buffer, start, count, read);
}

void RemapAudio(const ResolvedRamp& ramp, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read) {
    if (ramp.syncAudio) {
        RemapAudio(ramp.syncedAudio, bytesPerSample, buffer, start, count, read);
    } else {
        RemapAudio(ramp.core, bytesPerSample, buffer, start, count, read);
    }
}

void RemapAudioPlanes(const SyncedAudioTimeline& timeline, int bytesPerSample, int channels, void* const* planes,
                      std::int64_t start, std::int64_t count, const PlanarAudioSourceReader& read) {
    RemapPlanar(SyncedWalk(timeline), bytesPerSample, channels, planes, start, count, read);
}

void RemapAudioPlanes(const ResolvedRamp& ramp, int bytesPerSample, int channels, void* const* planes,
                      std::int64_t start, std::int64_t count, const PlanarAudioSourceReader& read) {
    if (ramp.syncAudio) {
        RemapAudioPlanes(ramp.syncedAudio, bytesPerSample, channels, planes, start, count, read);
    } else {
        RemapPlanar(SampleWalk(ramp.core), bytesPerSample, channels, planes, start, count, read);
    }
}

std::int64_t AudioSourceSample(const ResolvedRamp& ramp, std::int64_t s) {
    return ramp.syncAudio ? ramp.syncedAudio.GetAdjustedSampleNumber(s) : ramp.core.GetAdjustedSampleNumber(s);
}

}  // namespace velocitor
