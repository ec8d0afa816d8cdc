// Counts the bytes the calling thread allocates through operator new while a
// CountedAllocations object is alive. A binary that links
// allocation_counter.cpp has its global allocation functions replaced for
// this; nothing is counted outside such a scope.
#ifndef VELOCITOR_TESTS_ALLOCATION_COUNTER_H
#define VELOCITOR_TESTS_ALLOCATION_COUNTER_H

#include <cstddef>

namespace velocitor::support {

class CountedAllocations {
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    std::size_t Bytes() const;
    std::size_t Count() const;
};

}  // namespace velocitor::support

#endif  // VELOCITOR_TESTS_ALLOCATION_COUNTER_H
