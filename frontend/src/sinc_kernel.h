// The resampler's interpolation kernel as a table: the Kaiser-windowed sinc
// of smooth_audio.h at kSmoothKernelTableSteps points per zero crossing
// from 0 to its half-width, for linear interpolation (smooth_parts.h). Made
// once per process (for float and for double weights) and then only read.
#ifndef VELOCITOR_SINC_KERNEL_H
#define VELOCITOR_SINC_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velocitor/frontend/smooth_audio.h"

namespace velocitor::detail {

// k(x) itself, in double, for the table and for tests.
double WindowedSinc(double x);

template <typename Weight>
class SincKernel {
public:
    static const SincKernel& Instance();

    // Entry i holds k(i / kSmoothKernelTableSteps) and the step to entry
    // i + 1, for i = 0 .. kLast; the last is k(H) = 0 with step 0, so that
    // any position at or beyond the half-width reads 0.
    struct Entry {
        Weight value;
        Weight step;
    };
    static constexpr std::int32_t kLast = kSmoothKernelHalfWidth * kSmoothKernelTableSteps;

    const Entry* Entries() const { return entries_.data(); }

private:
    SincKernel();

    std::vector<Entry> entries_;
};

extern template class SincKernel<float>;
extern template class SincKernel<double>;

}  // namespace velocitor::detail

#endif  // VELOCITOR_SINC_KERNEL_H
