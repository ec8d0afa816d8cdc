// Counts the bytes the calling thread allocates through operator new while a
// CountedAllocations object is alive. The bench binary replaces the global
// allocation functions for this; nothing is counted outside such a scope.
#ifndef VELOCITOR_BENCH_ALLOCATION_COUNTER_H
#define VELOCITOR_BENCH_ALLOCATION_COUNTER_H

#include <cstddef>

namespace velocitor::bench {

class CountedAllocations {
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    std::size_t Bytes() const;
    std::size_t Count() const;
};

}  // namespace velocitor::bench

#endif  // VELOCITOR_BENCH_ALLOCATION_COUNTER_H
