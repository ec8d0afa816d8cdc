// Numbers as the reports print them.
#ifndef VELOCITOR_PLAN_NUMBER_TEXT_H
#define VELOCITOR_PLAN_NUMBER_TEXT_H

#include <string>

namespace velocitor::plan {

// "1 frame", "24 frames".
std::string Frames(long long count);

// Fixed-point with `decimals` digits after the point.
std::string Fixed(double value, int decimals);

// Fixed-point with at most `decimals` digits after the point, trailing
// zeros dropped: 1601.6, not 1601.600.
std::string Trimmed(double value, int decimals);

// The shortest text that reads back as the same double.
std::string RoundTrip(double value);

// The shortest text that reads back as the same float: a script argument as
// the user would write it (0.1, not 0.100000001490116).
std::string Shortest(float value);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_NUMBER_TEXT_H
