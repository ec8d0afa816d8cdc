// The batched audio routine's memory must not grow with the request: this
// binary replaces the global allocation functions to see every byte it asks
// for during a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio_cases.h"
#include "audio_remap.h"

namespace {

// Counted only while a measurement runs, on the thread that runs it.
thread_local bool counting = false;
thread_local std::size_t countedBytes = 0;
thread_local std::size_t countedAllocations = 0;

void* Allocate(std::size_t size) {
    if (counting) {
        countedBytes += size;
        ++countedAllocations;
    }
    if (void* p = std::malloc(size > 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (counting) {
        countedBytes += size;
        ++countedAllocations;
    }
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace velocitor::testing {
namespace {

struct Allocations {
    std::size_t bytes;
    std::size_t count;
};

// Remaps the typical clip's output from its ramp up on with a source that
// allocates nothing, and reports what the call allocated.
Allocations MeasureCall(int bytesPerSample, std::int64_t count) {
    const VelocitorCore core = TypicalRequest().Build();
    std::vector<unsigned char> out(static_cast<std::size_t>(count) * static_cast<std::size_t>(bytesPerSample));
    const AudioSourceReader read = [](void*, std::int64_t, std::int64_t) {};
    countedBytes = 0;
    countedAllocations = 0;
    counting = true;
    RemapAudio(core, bytesPerSample, out.data(), core.sampleTimeline.upStartOut - 1000, count, read);
    counting = false;
    return {countedBytes, countedAllocations};
}

TEST(RemapAudioMemory, ScratchIsBoundedWhateverTheCount) {
    const std::size_t bound = static_cast<std::size_t>(kRemapMaxRequestBytes) +
                              static_cast<std::size_t>(kRemapLookAhead) * sizeof(std::int64_t);
    for (const int bytesPerSample : {0, 1, 4, 24, 32}) {
        SCOPED_TRACE(bytesPerSample);
        const Allocations small = MeasureCall(bytesPerSample, 50000);
        const Allocations large = MeasureCall(bytesPerSample, 2000000);
        EXPECT_LE(large.bytes, bound);
        EXPECT_EQ(large.bytes, small.bytes) << "scratch grew with the request";
        EXPECT_EQ(large.count, small.count) << "allocations grew with the request";
        EXPECT_LE(large.count, 2u);
        EXPECT_EQ(large.bytes, RemapAudioScratchBytes(bytesPerSample, 2000000));
    }
}

TEST(RemapAudioMemory, SmallRequestsGetSmallScratch) {
    const Allocations one = MeasureCall(4, 1);
    EXPECT_LE(one.bytes, static_cast<std::size_t>(kRemapMinSpan) * 4 + sizeof(std::int64_t));
    EXPECT_EQ(one.bytes, RemapAudioScratchBytes(4, 1));
}

}  // namespace
}  // namespace velocitor::testing
