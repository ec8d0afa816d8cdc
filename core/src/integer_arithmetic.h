// Integer helpers that keep the ramp arithmetic inside defined behaviour.
//
// Construction uses the checked forms: a configuration whose positions would
// overflow is rejected with std::invalid_argument instead of wrapping.
// Lookups use the saturating forms: they accept any position and must never
// fail, so a result beyond the position type's range sticks to its limit.
// Wherever no overflow happens both give exactly the plain arithmetic.
#ifndef VELOCITOR_INTEGER_ARITHMETIC_H
#define VELOCITOR_INTEGER_ARITHMETIC_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace velocitor::detail {

template <typename T>
constexpr T MaxOf() { return std::numeric_limits<T>::max(); }
template <typename T>
constexpr T MinOf() { return std::numeric_limits<T>::min(); }

// True when truncating v toward zero gives a value of T. The bounds are
// powers of two, exact in a double; below the 64-bit minimum no double lies
// closer than -2^63 itself, which converts exactly.
template <typename T>
bool FitsByTruncation(double v) {
    const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if constexpr (std::numeric_limits<T>::digits >= 53) {
        return v >= -limit && v < limit;
    } else {
        return v > -limit - 1.0 && v < limit;
    }
}

// Overflow tests written out rather than compiler builtins, so the library
// builds with every compiler the host is built with.
template <typename T>
bool AddOverflows(T a, T b) {
    return (b > 0 && a > MaxOf<T>() - b) || (b < 0 && a < MinOf<T>() - b);
}
template <typename T>
bool SubOverflows(T a, T b) {
    return (b < 0 && a > MaxOf<T>() + b) || (b > 0 && a < MinOf<T>() + b);
}
template <typename T>
bool MulOverflows(T a, T b) {
    if (a == 0 || b == 0) return false;
    if (a > 0) return b > 0 ? a > MaxOf<T>() / b : b < MinOf<T>() / a;
    return b > 0 ? a < MinOf<T>() / b : b < MaxOf<T>() / a;
}

// Truncating conversion; NaN gives 0, values outside T stick to its limits.
template <typename T>
T SaturatingTruncate(double v) {
    if (std::isnan(v)) return 0;
    if (FitsByTruncation<T>(v)) return static_cast<T>(v);
    return v < 0 ? MinOf<T>() : MaxOf<T>();
}

template <typename T>
T SaturatingAdd(T a, T b) {
    if (AddOverflows(a, b)) return b < 0 ? MinOf<T>() : MaxOf<T>();
    return static_cast<T>(a + b);
}

template <typename T>
T SaturatingSub(T a, T b) {
    if (SubOverflows(a, b)) return b > 0 ? MinOf<T>() : MaxOf<T>();
    return static_cast<T>(a - b);
}

// a - b as a double, also where the difference does not fit T.
template <typename T>
double DifferenceAsDouble(T a, T b) {
    if (!SubOverflows(a, b)) return static_cast<double>(a - b);
    return static_cast<double>(a) - static_cast<double>(b);
}

// Thrown by the checked helpers; the constructor turns it into the
// user-facing message of the timeline it was computing.
struct PositionOverflow {};

template <typename T>
T CheckedAdd(T a, T b) {
    if (AddOverflows(a, b)) throw PositionOverflow{};
    return static_cast<T>(a + b);
}

template <typename T>
T CheckedSub(T a, T b) {
    if (SubOverflows(a, b)) throw PositionOverflow{};
    return static_cast<T>(a - b);
}

template <typename T>
T CheckedMul(T a, T b) {
    if (MulOverflows(a, b)) throw PositionOverflow{};
    return static_cast<T>(a * b);
}

template <typename T>
T CheckedTruncate(double v) {
    if (std::isnan(v) || !FitsByTruncation<T>(v)) throw PositionOverflow{};
    return static_cast<T>(v);
}

template <typename To, typename From>
To CheckedNarrow(From v) {
    if (v < static_cast<From>(MinOf<To>()) || v > static_cast<From>(MaxOf<To>())) throw PositionOverflow{};
    return static_cast<To>(v);
}

}  // namespace velocitor::detail

#endif  // VELOCITOR_INTEGER_ARITHMETIC_H
