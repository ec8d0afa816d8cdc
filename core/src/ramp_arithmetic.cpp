#include <cmath>
#include <cstdint>

#include "integer_arithmetic.h"
#include "ramp_arithmetic.h"
#include "velocitor/core.h"

namespace velocitor::detail {

double LastStepOffset(std::int64_t count, double from, double to) {
    // A single step sits at offset 0 whatever the speed; it would also
    // divide by count - 1 == 0 below.
    if (count <= 1) return 0.0;
    const double average = (from + to) * 0.5;
    const std::int64_t i = count - 1;
    const double m = (from == average)
                         ? average
                         : ((average - from) * static_cast<double>(i)) / static_cast<double>(count - 1) + from;
    return std::round(static_cast<double>(i) * m);
}

}  // namespace velocitor::detail

using namespace velocitor::detail;

std::int64_t CalculateRampInputCount(std::int64_t /*start*/, std::int64_t count, double from, double to) {
    const std::int64_t offset = SaturatingTruncate<std::int64_t>(LastStepOffset(count, from, to));
    return offset > 0 ? SaturatingAdd<std::int64_t>(offset, 1) : offset;
}

namespace {

// The straight line through (rangeStart, from) and (rangeEnd, to). A
// zero-length range has no slope; it answers its start value.
double LineAt(std::int64_t position, std::int64_t rangeStart, std::int64_t rangeEnd, double from, double to) {
    if (rangeStart == rangeEnd) return from;
    return (DifferenceAsDouble(position, rangeStart) * (to - from)) / DifferenceAsDouble(rangeEnd, rangeStart) +
           from;
}

}  // namespace

double GetCurrentMultiplier(std::int64_t position, std::int64_t rangeStart, std::int64_t rangeEnd, double from,
                            double to) {
    if (from == to) return to;
    if (position < rangeStart) return from;
    if (position > rangeEnd) return to;
    return LineAt(position, rangeStart, rangeEnd, from, to);
}

double ScaleToRange(std::int64_t position, std::int64_t rangeStart, std::int64_t rangeEnd, double from, double to) {
    if (from == to) return from;
    return LineAt(position, rangeStart, rangeEnd, from, to);
}
