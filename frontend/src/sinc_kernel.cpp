/*
 * Evaluates a Kaiser-windowed sinc in double and tabulates it for linear interpolation with float
 * or double weights. The first Instance() call builds the table from WindowedSinc; later calls
 * return the same object.
 */
#include "sinc_kernel.h"

#include <cmath>

namespace velocitor::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The modified Bessel function of the first kind, order 0, by its power
// series (terms fall below 1e-21 of the sum long before 200 terms for the
// arguments a window needs).
double BesselI0(double x) {
    const double quarterSquare = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    // Each term is (x/2)^2 / k^2 times the one before. For x = 0 the first is 0, which ends the
    // loop with sum 1.
    for (int k = 1; k < 200 && term > sum * 1e-21; ++k) {
        term *= quarterSquare / (static_cast<double>(k) * static_cast<double>(k));
        sum += term;
    }
    return sum;
}

}  // namespace

double WindowedSinc(double x) {
    const double half = static_cast<double>(kSmoothKernelHalfWidth);
    x = std::fabs(x);
    if (x >= half) return 0.0;
    // At 0 the quotient would be 0/0, a NaN, so its limit 1 stands in.
    const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
    const double r = x / half;
    return sinc * BesselI0(kSmoothKernelBeta * std::sqrt(1.0 - r * r)) / BesselI0(kSmoothKernelBeta);
}

template <typename Weight>
SincKernel<Weight>::SincKernel() : entries_(static_cast<std::size_t>(kLast) + 1) {
    const auto last = static_cast<std::size_t>(kLast);
    const double steps = static_cast<double>(kSmoothKernelTableSteps);
    std::vector<double> values(last + 1);
    for (std::size_t i = 0; i <= last; ++i) values[i] = WindowedSinc(static_cast<double>(i) / steps);
    // Steps are subtracted in double and narrowed afterwards, so a float step does not inherit the
    // rounding of two float values.
    for (std::size_t i = 0; i < last; ++i) {
        entries_[i] = {static_cast<Weight>(values[i]), static_cast<Weight>(values[i + 1] - values[i])};
    }
    entries_[last] = {Weight{0}, Weight{0}};
}

template <typename Weight>
const SincKernel<Weight>& SincKernel<Weight>::Instance() {
    static const SincKernel kernel;
    return kernel;
}

template class SincKernel<float>;
template class SincKernel<double>;

}  // namespace velocitor::detail
