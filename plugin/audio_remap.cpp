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
#include <utility>

#include "sample_walk.h"

namespace velocitor {
namespace {

std::size_t WidthOf(int bytesPerSample) {
    return static_cast<std::size_t>(bytesPerSample > 0 ? bytesPerSample : 0);
}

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

// The longest run from positions[0] on (at most `available` samples) whose
// span stays within the request bounds.
Run NextRun(const std::int64_t* positions, std::int64_t available, std::int64_t capacity) {
    std::int64_t lowest = positions[0];
    std::int64_t highest = positions[0];
    bool consecutive = true;
    std::int64_t i = 1;
    for (; i < available; ++i) {
        const std::int64_t p = positions[i];
        const std::int64_t newLowest = std::min(lowest, p);
        const std::int64_t newHighest = std::max(highest, p);
        // Unsigned, so that spans across the whole 64-bit range compare
        // correctly instead of overflowing.
        const auto reach = static_cast<std::uint64_t>(newHighest) - static_cast<std::uint64_t>(newLowest);
        const std::int64_t limit = std::min(capacity, std::max(kRemapMinSpan, kRemapSpanPerSample * (i + 1)));
        if (reach >= static_cast<std::uint64_t>(limit)) break;
        consecutive = consecutive && static_cast<std::uint64_t>(p) == static_cast<std::uint64_t>(positions[i - 1]) + 1;
        lowest = newLowest;
        highest = newHighest;
    }
    return {i, lowest, highest - lowest + 1, consecutive};
}

// Source positions of output samples start + offset .. start + offset +
// count - 1. Output positions beyond INT64_MAX have no number of their own;
// they are looked up as INT64_MAX, as the core saturates its own results.
void LookUp(const SampleWalk& walk, const VelocitorCore& core, std::int64_t start, std::int64_t offset,
            std::int64_t count, std::int64_t* positions) {
    const std::int64_t room = start >= 0 ? INT64_MAX - start : INT64_MAX;
    std::int64_t representable = 0;
    if (offset <= room) representable = room - offset >= count ? count : room - offset + 1;
    if (representable > 0) walk.Fill(start + offset, representable, positions);
    if (representable < count) {
        std::fill(positions + representable, positions + count, core.GetAdjustedSampleNumber(INT64_MAX));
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
    const std::unique_ptr<unsigned char[]> span(
        new unsigned char[std::max<std::size_t>(1, static_cast<std::size_t>(capacity) * width)]);
    const Picker pick = PickerFor(width);
    const SampleWalk walk(core);
    auto* const out = static_cast<unsigned char*>(buffer);

    for (std::int64_t done = 0; done < count;) {
        const std::int64_t block = std::min(lookAhead, count - done);
        LookUp(walk, core, start, done, block, positions.get());
        for (std::int64_t served = 0; served < block;) {
            const Run run = NextRun(positions.get() + served, block - served, capacity);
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
