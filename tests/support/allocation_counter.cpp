/*
 * Replaces the global operator new and delete so that allocations made through them can be tallied
 * per thread. Each form of new goes through one of two helpers, which add to the thread's totals
 * while its flag is set; CountedAllocations resets the totals and sets that flag, then clears it
 * on destruction. Frees are not subtracted, so the totals are cumulative, not live memory.
 */
#include "allocation_counter.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace {

// Windows' C runtime has no aligned_alloc: its aligned blocks come from
// _aligned_malloc and must go back through _aligned_free.
#if defined(_WIN32)
void* AlignedBlock(std::size_t align, std::size_t size) { return _aligned_malloc(size, align); }
void FreeAligned(void* p) { _aligned_free(p); }
#else
void* AlignedBlock(std::size_t align, std::size_t size) { return std::aligned_alloc(align, size); }
void FreeAligned(void* p) { std::free(p); }
#endif

// Per thread, so the tally needs no locks and other threads' allocations stay out of it.
thread_local bool counting = false;
thread_local std::size_t countedBytes = 0;
thread_local std::size_t countedAllocations = 0;

void* Allocate(std::size_t size) {
    if (counting) {
        countedBytes += size;
        ++countedAllocations;
    }
    // malloc(0) may return null, which would be taken for failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size > 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (counting) {
        // Counts the size asked for, not the rounded one: 100 bytes at alignment 64 add 100,
        // though 128 are allocated.
        countedBytes += size;
        ++countedAllocations;
    }
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    if (void* p = AlignedBlock(align, rounded)) return p;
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
// Blocks from the aligned forms of new must come back here, since plain free does not match
// _aligned_malloc.
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }

namespace velocitor::support {

CountedAllocations::CountedAllocations() {
    countedBytes = 0;
    countedAllocations = 0;
    counting = true;
}

CountedAllocations::~CountedAllocations() { counting = false; }

// Reads the calling thread's totals; the object itself holds none.
std::size_t CountedAllocations::Bytes() const { return countedBytes; }
std::size_t CountedAllocations::Count() const { return countedAllocations; }

}  // namespace velocitor::bench
