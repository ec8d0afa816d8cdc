/*
 * Chooses at run time between an AVX2 build and a baseline build of the same loops. SmoothWeights
 * has to fill p.weights before AddSmoothProducts multiplies them into p.sums.
 */
#include "smooth_parts.h"

namespace velocitor::detail {
namespace {

#if defined(__GNUC__) && defined(__x86_64__)
// The shared loops are always_inline, so their bodies are compiled here under the AVX2 target; as
// ordinary calls they would keep the baseline instructions.
template <typename Real>
__attribute__((target("avx2"))) void WeightsWide(const SmoothPart<Real>& p) {
    smooth_parts::Weights(p);
}
template <typename Real>
__attribute__((target("avx2"))) void ProductsWide(const SmoothPart<Real>& p) {
    smooth_parts::Products(p);
}

bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

template <typename Real>
void Weights(const SmoothPart<Real>& p) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (HasAvx2()) return WeightsWide(p);
#endif
    smooth_parts::Weights(p);
}

template <typename Real>
void Products(const SmoothPart<Real>& p) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (HasAvx2()) return ProductsWide(p);
#endif
    smooth_parts::Products(p);
}

}  // namespace

void SmoothWeights(const SmoothPart<float>& p) { Weights(p); }
void SmoothWeights(const SmoothPart<double>& p) { Weights(p); }
void AddSmoothProducts(const SmoothPart<float>& p) { Products(p); }
void AddSmoothProducts(const SmoothPart<double>& p) { Products(p); }

}  // namespace velocitor::detail
