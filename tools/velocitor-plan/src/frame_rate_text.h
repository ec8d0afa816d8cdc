// A frame rate as people write it on a command line: 24, 30000/1001, or a
// decimal such as 29.97.
#ifndef VELOCITOR_PLAN_FRAME_RATE_TEXT_H
#define VELOCITOR_PLAN_FRAME_RATE_TEXT_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace velocitor::plan {

struct FrameRate {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
    bool fromDecimal = false;  // read from a decimal such as 29.97
};

// "NUM" or "NUM/DEN", each an unsigned 32-bit integer as the host keeps
// them, or a decimal with up to nine digits after the point. A decimal that
// is one of the NTSC rates 24000/1001, 30000/1001 or 60000/1001 rounded to
// its own number of digits (23.976, 29.97, 59.94, 29.970, 23.9760, 23.98)
// means that fraction, since that is how those rates are written; any other
// decimal is the fraction it says exactly, reduced (12.5 is 25/2). A
// decimal with only zeros after the point is the whole number (24.0 is 24,
// not 24000/1001, which also rounds to 24.0). Empty for any other text or a
// rate that does not fit.
std::optional<FrameRate> ParseFrameRate(std::string_view text);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_FRAME_RATE_TEXT_H
