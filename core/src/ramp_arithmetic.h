// Internal form of the ramp input count, shared by the public function and
// the constructor: the unrounded offset of the ramp's last step.
#ifndef VELOCITOR_RAMP_ARITHMETIC_H
#define VELOCITOR_RAMP_ARITHMETIC_H

#include <cstdint>

namespace velocitor::detail {

// round(i * m) for the last step i = count - 1, as a double, or 0 when the
// ramp has fewer than two steps.
double LastStepOffset(std::int64_t count, double from, double to);

// The count from a last-step offset that is already known to fit.
inline std::int64_t InputCountFromOffset(std::int64_t offset) { return offset > 0 ? offset + 1 : offset; }

}  // namespace velocitor::detail

#endif  // VELOCITOR_RAMP_ARITHMETIC_H
