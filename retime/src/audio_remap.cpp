// Output samples are copied by the kind of section they lie in, so that
// most of them need no stored source position:
//  - at a whole speed (a progression of source positions with a fixed
//    step) in chunks: at speed 1 straight into the caller's buffer,
//    otherwise by stride from the chunk's span;
//  - on a ramp whose positions a rounded quadratic gives (rounded_quadratic.h)
//    in chunks whose span runs from the first position to the last, the
//    quadratic's lanes copying each sample as they compute its position;
//  - elsewhere in blocks: the source positions of a block are looked up in
//    one go, then split into runs whose source span a single request can
//    carry; each run's span is read once and its samples picked from it. A
//    run whose positions are consecutive source samples is read straight
//    into the caller's buffer.
#include "velocitor/retime/audio_remap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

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

// Longest source span one request may carry for a call of `count` samples.
std::int64_t SpanCapacity(int bytesPerSample, std::int64_t count) {
    const std::int64_t lookAhead = std::min(count, kRemapLookAhead);
    return std::min(RemapAudioMaxRequestSamples(bytesPerSample),
                    std::max(kRemapMinSpan, kRemapSpanPerSample * lookAhead));
}

// A run of output samples served by one request.
struct Run {
    std::int64_t length;   // output samples
    std::int64_t lowest;   // first source sample of the span
    std::int64_t span;     // source samples in the span
    bool consecutive;      // positions are lowest, lowest + 1, ... in order
};

// Most source samples a request serving `served` output samples may span.
std::int64_t SpanLimit(std::int64_t served, std::int64_t capacity) {
    return std::min(capacity, std::max(kRemapMinSpan, kRemapSpanPerSample * served));
}

// Ascending positions: the span of the first `length` is set by its two ends.
bool AscendingFits(const std::int64_t* positions, std::int64_t length, std::int64_t capacity) {
    const auto reach = static_cast<std::uint64_t>(positions[length - 1]) - static_cast<std::uint64_t>(positions[0]);
    return reach < static_cast<std::uint64_t>(SpanLimit(length, capacity));
}

// A long run of ascending positions, found by bisection on the ends alone
// (the first sample always fits).
Run AscendingRun(const std::int64_t* positions, std::int64_t available, std::int64_t capacity) {
    std::int64_t fits = available;
    if (!AscendingFits(positions, available, capacity)) {
        fits = 1;
        std::int64_t fails = available;
        while (fails - fits > 1) {
            const std::int64_t middle = fits + (fails - fits) / 2;
            (AscendingFits(positions, middle, capacity) ? fits : fails) = middle;
        }
    }
    return {fits, positions[0], positions[fits - 1] - positions[0] + 1, false};
}

// Positions in any order: the longest run whose span, grown sample by
// sample, stays within the bounds.
Run AnyOrderRun(const std::int64_t* positions, std::int64_t available, std::int64_t capacity) {
    std::int64_t lowest = positions[0];
    std::int64_t highest = positions[0];
    std::int64_t i = 1;
    for (; i < available; ++i) {
        const std::int64_t newLowest = std::min(lowest, positions[i]);
        const std::int64_t newHighest = std::max(highest, positions[i]);
        // Unsigned, so that spans across the whole 64-bit range compare
        // correctly instead of overflowing.
        const auto reach = static_cast<std::uint64_t>(newHighest) - static_cast<std::uint64_t>(newLowest);
        if (reach >= static_cast<std::uint64_t>(SpanLimit(i + 1, capacity))) break;
        lowest = newLowest;
        highest = newHighest;
    }
    return {i, lowest, highest - lowest + 1, false};
}

// The walk's account of the block's order decides how it is cut: runs of
// consecutive positions go straight to the caller's buffer, ascending ones
// are cut from their ends alone, others sample by sample.
Run NextRun(SampleWalk::Order order, const std::int64_t* positions, std::int64_t available,
            std::int64_t capacity) {
    switch (order) {
        case SampleWalk::Order::Consecutive: {
            const std::int64_t length = std::min(available, capacity);
            return {length, positions[0], length, true};
        }
        case SampleWalk::Order::Ascending:
            return AscendingRun(positions, available, capacity);
        case SampleWalk::Order::Unknown:
            break;
    }
    return AnyOrderRun(positions, available, capacity);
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

// A whole-speed progression in chunks whose span fits `capacity`: at speed
// 1 read straight into the caller's buffer, otherwise read once and picked
// by stride.
void CopyProgression(const SampleWalk::Progression& progression, unsigned char* target, std::size_t width,
                     std::int64_t capacity, unsigned char* span, detail::StridePicker pickStride,
                     const AudioSourceReader& read) {
    const std::int64_t step = progression.step;
    const std::int64_t chunkLimit = (capacity - 1) / step + 1;
    for (std::int64_t copied = 0; copied < progression.length;) {
        const std::int64_t chunk = std::min(chunkLimit, progression.length - copied);
        const std::int64_t first = progression.first + copied * step;
        unsigned char* const chunkTarget = target + static_cast<std::size_t>(copied) * width;
        if (step == 1) {
            read(chunkTarget, first, chunk);
        } else {
            read(span, first, (chunk - 1) * step + 1);
            pickStride(chunkTarget, span, chunk, step, width);
        }
        copied += chunk;
    }
}

// What copying a ramp needs besides the ramp.
struct RampCopy {
    std::size_t width;
    std::int64_t lookAhead;
    std::int64_t capacity;
    unsigned char* span;
    std::int64_t* positions;
    detail::RampCopier copy;
    detail::Picker pick;
    const AudioSourceReader& read;
};

// A ramp piece from output position n on, in chunks of up to a look-ahead
// block: its positions rise, so a chunk's span runs from the position of
// its first sample to that of its last (halved until the span fits its
// bound), and the quadratic's lanes copy the samples straight out of it.
// Samples the lanes cannot vouch for (a batch's remainder, or a run of
// kQuadraticRetry holding a value next to a half) get their positions from
// the walk instead.
template <typename Walk>
void CopyRamp(const Walk& walk, const SampleWalk::Ramp& ramp, std::int64_t n, unsigned char* target,
              const RampCopy& with) {
    for (std::int64_t copied = 0; copied < ramp.length;) {
        const std::int64_t first = n + copied;
        std::int64_t chunk = std::min(with.lookAhead, ramp.length - copied);
        std::int64_t lowest = 0;
        std::int64_t highest = 0;
        walk.Fill(first, 1, &lowest);
        for (;;) {
            walk.Fill(first + (chunk - 1), 1, &highest);
            if (highest - lowest < SpanLimit(chunk, with.capacity) || chunk == 1) break;
            chunk /= 2;
        }
        with.read(with.span, lowest, highest - lowest + 1);
        unsigned char* const out = target + static_cast<std::size_t>(copied) * with.width;
        const auto pickFromWalk = [&](std::int64_t from, std::int64_t to) {
            walk.Fill(first + from, to - from, with.positions);
            with.pick(out + static_cast<std::size_t>(from) * with.width, with.span, with.positions, lowest, to - from,
                      with.width);
        };
        detail::RoundedQuadratic quadratic = ramp.quadratic.From(copied);
        quadratic.base -= lowest;
        const std::int64_t batches = chunk - chunk % detail::kQuadraticBatch;
        for (std::int64_t i = 0; i < batches; i += detail::kQuadraticRetry) {
            const std::int64_t run = std::min(detail::kQuadraticRetry, batches - i);
            if (!with.copy(quadratic.From(i), run, with.span, out + static_cast<std::size_t>(i) * with.width)) {
                pickFromWalk(i, i + run);
            }
        }
        if (batches < chunk) pickFromWalk(batches, chunk);
        copied += chunk;
    }
}

}  // namespace

std::int64_t RemapAudioMaxRequestSamples(int bytesPerSample) {
    const auto width = static_cast<std::int64_t>(WidthOf(bytesPerSample));
    return std::max<std::int64_t>(1, kRemapMaxRequestBytes / std::max<std::int64_t>(1, width));
}

std::size_t RemapAudioScratchBytes(int bytesPerSample, std::int64_t count) {
    if (count <= 0) return 0;
    const auto lookAhead = static_cast<std::size_t>(std::min(count, kRemapLookAhead));
    return PositionsOffset(WidthOf(bytesPerSample), SpanCapacity(bytesPerSample, count)) +
           lookAhead * sizeof(std::int64_t);
}

namespace {

// The routine for either timeline: Walk is SampleWalk (the core's own sample
// timeline) or SyncedWalk (the picture's).
template <typename Walk>
void RemapWith(const Walk& walk, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
               const AudioSourceReader& read) {
    if (count <= 0) return;
    const std::size_t width = WidthOf(bytesPerSample);
    const std::int64_t lookAhead = std::min(count, kRemapLookAhead);
    const std::int64_t capacity = SpanCapacity(bytesPerSample, count);
    // One block: the span, then the positions. Uninitialised on purpose:
    // every byte is written before it is read.
    const std::size_t positionsOffset = PositionsOffset(width, capacity);
    const std::unique_ptr<unsigned char[], AlignedDelete> scratch(static_cast<unsigned char*>(
        ::operator new[](positionsOffset + static_cast<std::size_t>(lookAhead) * sizeof(std::int64_t),
                         kSpanAlignment)));
    unsigned char* const span = scratch.get();
    std::int64_t* const positions =
        ::new (static_cast<void*>(scratch.get() + positionsOffset)) std::int64_t[static_cast<std::size_t>(lookAhead)];
    const detail::Picker pick = detail::PickerFor(width);
    const detail::StridePicker pickStride = detail::StridePickerFor(width);
    const detail::RampCopier copyRamp = width > 0 ? detail::RampCopierFor(width) : nullptr;
    auto* const out = static_cast<unsigned char*>(buffer);

    for (std::int64_t done = 0; done < count;) {
        const std::int64_t representable = Representable(start, done, count - done);
        if (representable > 0 && width > 0) {
            const SampleWalk::Progression progression = walk.ProgressionAt(start + done, representable);
            // Steps up to kRemapSpanPerSample keep every chunk's span within
            // its bound, however long the chunk.
            if (progression.length > 0 && progression.step >= 1 && progression.step <= kRemapSpanPerSample) {
                CopyProgression(progression, out + static_cast<std::size_t>(done) * width, width, capacity,
                                span, pickStride, read);
                done += progression.length;
                continue;
            }
        }
        if (copyRamp != nullptr && representable > 0) {
            const SampleWalk::Ramp ramp = walk.RampAt(start + done, representable);
            if (ramp.length > 0) {
                CopyRamp(walk, ramp, start + done, out + static_cast<std::size_t>(done) * width,
                         {width, lookAhead, capacity, span, positions, copyRamp, pick, read});
                done += ramp.length;
                continue;
            }
        }
        // A block ends with its section, so that a progression or ramp after
        // it is copied as one.
        const std::int64_t section = representable > 0 ? walk.PieceLength(start + done) : count - done;
        const std::int64_t block = std::min({lookAhead, count - done, section});
        const SampleWalk::Order order = LookUp(walk, start, done, block, positions);
        for (std::int64_t served = 0; served < block;) {
            const Run run = NextRun(order, positions + served, block - served, capacity);
            unsigned char* const target = out + static_cast<std::size_t>(done + served) * width;
            if (run.consecutive && width > 0) {
                read(target, run.lowest, run.span);
            } else {
                read(span, run.lowest, run.span);
                pick(target, span, positions + served, run.lowest, run.length, width);
            }
            served += run.length;
        }
        done += block;
    }
}

}  // namespace

void RemapAudio(const VelocitorCore& core, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read) {
    RemapWith(SampleWalk(core), bytesPerSample, buffer, start, count, read);
}

void RemapAudio(const SyncedAudioTimeline& timeline, int bytesPerSample, void* buffer, std::int64_t start,
                std::int64_t count, const AudioSourceReader& read) {
    RemapWith(SyncedWalk(timeline), bytesPerSample, buffer, start, count, read);
}

void RemapAudio(const ResolvedRamp& ramp, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read) {
    if (ramp.syncAudio) {
        RemapAudio(ramp.syncedAudio, bytesPerSample, buffer, start, count, read);
    } else {
        RemapAudio(ramp.core, bytesPerSample, buffer, start, count, read);
    }
}

std::int64_t AudioSourceSample(const ResolvedRamp& ramp, std::int64_t s) {
    return ramp.syncAudio ? ramp.syncedAudio.GetAdjustedSampleNumber(s) : ramp.core.GetAdjustedSampleNumber(s);
}

}  // namespace velocitor
