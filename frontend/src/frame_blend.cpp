// The plane blend's dispatcher: picks the row kernels for the sample type
// and the processor, and walks the rows.
#include "velocitor/frontend/frame_blend.h"

#include <array>
#include <vector>

#include "blend_kernels.h"

namespace velocitor {
namespace {

using detail::ScalarRowKernel;
using detail::VectorRowKernel;

bool ProcessorHas(BlendPath path) {
#if defined(VELOCITOR_BLEND_X86)
    // Prepares the data that __builtin_cpu_supports reads, which matters if this is called before
    // static constructors have run.
    __builtin_cpu_init();
    switch (path) {
        case BlendPath::Sse2: return __builtin_cpu_supports("sse2");
        case BlendPath::Avx2: return __builtin_cpu_supports("avx2");
        default: return true;
    }
#else
    // In a build without the x86 kernels, asking for Sse2 or Avx2 reports them as unavailable.
    return path == BlendPath::Best || path == BlendPath::Scalar;
#endif
}

BlendPath Resolved(BlendPath path) {
    if (path == BlendPath::Best) {
        // A function-local static, so the processor is queried once and concurrent first calls are
        // safe.
        static const BlendPath best = ProcessorHas(BlendPath::Avx2)   ? BlendPath::Avx2
                                      : ProcessorHas(BlendPath::Sse2) ? BlendPath::Sse2
                                                                      : BlendPath::Scalar;
        return best;
    }
    // A path asked for by name but not supported drops straight to scalar: Avx2 on a processor
    // with only SSE2 does not run the SSE2 kernels.
    return ProcessorHas(path) ? path : BlendPath::Scalar;
}

ScalarRowKernel ScalarKernelFor(SampleType type) {
    switch (type) {
        case SampleType::Integer8: return detail::BlendRowScalar8;
        case SampleType::Integer16: return detail::BlendRowScalar16;
        case SampleType::Float32: return detail::BlendRowScalarFloat;
    }
    return detail::BlendRowScalar8;
}

VectorRowKernel VectorKernelFor(SampleType type, BlendPath path) {
#if defined(VELOCITOR_BLEND_X86)
    if (path == BlendPath::Avx2) {
        switch (type) {
            case SampleType::Integer8: return detail::BlendRowAvx2_8;
            case SampleType::Integer16: return detail::BlendRowAvx2_16;
            case SampleType::Float32: return detail::BlendRowAvx2Float;
        }
    }
    if (path == BlendPath::Sse2) {
        switch (type) {
            case SampleType::Integer8: return detail::BlendRowSse2_8;
            case SampleType::Integer16: return detail::BlendRowSse2_16;
            case SampleType::Float32: return detail::BlendRowSse2Float;
        }
    }
#else
    (void)type;
    (void)path;
#endif
    // Null tells BlendPlanes to blend the whole row with the scalar kernel.
    return nullptr;
}

}  // namespace

std::size_t BytesPerSample(SampleType type) {
    switch (type) {
        case SampleType::Integer8: return 1;
        case SampleType::Integer16: return 2;
        case SampleType::Float32: return 4;
    }
    return 1;
}

bool BlendPathAvailable(BlendPath path) { return ProcessorHas(path); }

void BlendPlanes(const WritablePlane& out, const PlaneDescription* sources, const std::int32_t* weights,
                 std::size_t count, BlendPath path) {
    if (count == 0 || out.rowSize <= 0 || out.height <= 0) return;
    // rowSize is in bytes: 1920 bytes of 16-bit samples are 960 samples. The type of the output
    // plane is applied to the sources too, so they must share it.
    const std::size_t samples = static_cast<std::size_t>(out.rowSize) / BytesPerSample(out.type);
    const ScalarRowKernel scalar = ScalarKernelFor(out.type);
    // The SSE2 kernels keep their weights in arrays sized for kMaxSources, so a larger count has
    // to go without a vector kernel.
    const VectorRowKernel vector = count <= detail::kMaxSources ? VectorKernelFor(out.type, Resolved(path)) : nullptr;

    // Row pointers sit on the stack in the usual case; the vector has elements only above
    // kMaxSources. Either table is refilled for each row.
    std::array<const std::uint8_t*, detail::kMaxSources> fewRows{};
    std::vector<const std::uint8_t*> manyRows(count > fewRows.size() ? count : 0);
    const std::uint8_t** rows = count > fewRows.size() ? manyRows.data() : fewRows.data();
    for (std::int32_t y = 0; y < out.height; ++y) {
        for (std::size_t k = 0; k < count; ++k) {
            // Each source steps by its own pitch, in bytes, so planes may be padded differently.
            rows[k] = static_cast<const std::uint8_t*>(sources[k].data) + y * sources[k].pitch;
        }
        auto* row = static_cast<std::uint8_t*>(out.data) + y * out.pitch;
        // For 100 8-bit samples the SSE2 kernel writes 96 and the scalar one finishes 96 to 99. If
        // nothing is left, the scalar loop does not run.
        const std::size_t done = vector ? vector(rows, weights, count, row, samples) : 0;
        scalar(rows, weights, count, row, done, samples);
    }
}

}  // namespace velocitor
