// Output samples are handled in blocks: the source positions of a block are
// looked up in one go, then split into runs whose source span a single
// request can carry; each run's span is read once and its samples picked
// from it. A run whose positions are consecutive source samples is read
// straight into the caller's buffer.
#include "audio_remap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "sample_walk.h"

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

// Longest source span one request may carry for a call of `count` samples.
std::int64_t SpanCapacity(int bytesPerSample, std::int64_t count) {
    const std::int64_t lookAhead = std::min(count, kRemapLookAhead);
    return std::min(RemapAudioMaxRequestSamples(bytesPerSample),
                    std::max(kRemapMinSpan, kRemapSpanPerSample * lookAhead));
}

// Copies of the chosen samples out of a span read from source sample `lowest`
// on. A fixed width lets the copy compile to a few moves instead of a call.
using Picker = void (*)(unsigned char* out, const unsigned char* span, const std::int64_t* positions,
                        std::int64_t lowest, std::int64_t count, std::size_t width);

template <std::size_t Width>
void PickFixed(unsigned char* out, const unsigned char* span, const std::int64_t* positions, std::int64_t lowest,
               std::int64_t count, std::size_t /*width*/) {
    for (std::int64_t i = 0; i < count; ++i) {
        const auto offset = static_cast<std::size_t>(positions[i] - lowest) * Width;
        std::memcpy(out + static_cast<std::size_t>(i) * Width, span + offset, Width);
    }
}

void PickAnyWidth(unsigned char* out, const unsigned char* span, const std::int64_t* positions, std::int64_t lowest,
                  std::int64_t count, std::size_t width) {
    for (std::int64_t i = 0; i < count; ++i) {
        const auto offset = static_cast<std::size_t>(positions[i] - lowest) * width;
        std::memcpy(out + static_cast<std::size_t>(i) * width, span + offset, width);
    }
}

void PickNothing(unsigned char*, const unsigned char*, const std::int64_t*, std::int64_t, std::int64_t,
                 std::size_t) {}

// Widths up to 8 channels of 32-bit samples get their own copy loop.
constexpr std::size_t kFixedWidths = 32;

template <std::size_t... Widths>
constexpr auto MakePickers(std::index_sequence<Widths...>) {
    return std::array<Picker, sizeof...(Widths) + 1>{PickNothing, PickFixed<Widths + 1>...};
}

Picker PickerFor(std::size_t width) {
    static constexpr auto pickers = MakePickers(std::make_index_sequence<kFixedWidths>());
    return width < pickers.size() ? pickers[width] : PickAnyWidth;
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

// Source positions of output samples start + offset .. start + offset +
// count - 1, and their order. Output positions beyond INT64_MAX have no
// number of their own; they are looked up as INT64_MAX, as the core
// saturates its own results.
SampleWalk::Order LookUp(const SampleWalk& walk, const VelocitorCore& core, std::int64_t start, std::int64_t offset,
            std::int64_t count, std::int64_t* positions) {
    const std::int64_t room = start >= 0 ? INT64_MAX - start : INT64_MAX;
    std::int64_t representable = 0;
    if (offset <= room) representable = room - offset >= count ? count : room - offset + 1;
    if (representable == count) return walk.Fill(start + offset, count, positions);
    if (representable > 0) walk.Fill(start + offset, representable, positions);
    std::fill(positions + representable, positions + count, core.GetAdjustedSampleNumber(INT64_MAX));
    return SampleWalk::Order::Unknown;
}

}  // namespace

std::int64_t RemapAudioMaxRequestSamples(int bytesPerSample) {
    const auto width = static_cast<std::int64_t>(WidthOf(bytesPerSample));
    return std::max<std::int64_t>(1, kRemapMaxRequestBytes / std::max<std::int64_t>(1, width));
}

std::size_t RemapAudioScratchBytes(int bytesPerSample, std::int64_t count) {
    if (count <= 0) return 0;
    const auto lookAhead = static_cast<std::size_t>(std::min(count, kRemapLookAhead));
    const auto spanBytes = static_cast<std::size_t>(SpanCapacity(bytesPerSample, count)) * WidthOf(bytesPerSample);
    return lookAhead * sizeof(std::int64_t) + std::max<std::size_t>(1, spanBytes);
}

void RemapAudio(const VelocitorCore& core, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read) {
    if (count <= 0) return;
    const std::size_t width = WidthOf(bytesPerSample);
    const std::int64_t lookAhead = std::min(count, kRemapLookAhead);
    const std::int64_t capacity = SpanCapacity(bytesPerSample, count);
    // Uninitialised on purpose: every byte is written by the reader before
    // it is picked.
    const std::unique_ptr<std::int64_t[]> positions(new std::int64_t[static_cast<std::size_t>(lookAhead)]);
    const std::size_t spanBytes = std::max<std::size_t>(1, static_cast<std::size_t>(capacity) * width);
    const std::unique_ptr<unsigned char[], AlignedDelete> span(
        static_cast<unsigned char*>(::operator new[](spanBytes, kSpanAlignment)));
    const Picker pick = PickerFor(width);
    const SampleWalk walk(core);
    auto* const out = static_cast<unsigned char*>(buffer);

    for (std::int64_t done = 0; done < count;) {
        const std::int64_t block = std::min(lookAhead, count - done);
        const SampleWalk::Order order = LookUp(walk, core, start, done, block, positions.get());
        for (std::int64_t served = 0; served < block;) {
            const Run run = NextRun(order, positions.get() + served, block - served, capacity);
            unsigned char* const target = out + static_cast<std::size_t>(done + served) * width;
            if (run.consecutive && width > 0) {
                read(target, run.lowest, run.span);
            } else {
                read(span.get(), run.lowest, run.span);
                pick(target, span.get(), positions.get() + served, run.lowest, run.length, width);
            }
            served += run.length;
        }
        done += block;
    }
}

}  // namespace velocitor
