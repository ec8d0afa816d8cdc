// The weighted sum of source planes, free of any host: every glue and tool
// describes its frames' planes here and gets the blended plane back.
//
// For each sample position, sources in the order given (ascending frame),
// q_k their weights adding up to 16384:
//  - integer samples of 8 bits, or of 9 to 16 bits in 16-bit words:
//        out = (sum of q_k * p_k + 8192) >> 14
//    exact in 32 bits (the sum stays below 2^30), never above the largest
//    input;
//  - 32-bit float samples, each product and sum rounded to float, no fused
//    multiply-add, no reordering, denormals kept:
//        acc = (q_0 / 16384.0f) * p_0,  acc = acc + (q_k / 16384.0f) * p_k.
// The vectorised paths (SSE2, and AVX2 where the processor has it) give the
// same bits as the scalar one, for every width, pitch and alignment.
#ifndef VELOCITOR_FRONTEND_FRAME_BLEND_H
#define VELOCITOR_FRONTEND_FRAME_BLEND_H

#include <cstddef>
#include <cstdint>

namespace velocitor {

// How the samples of a plane are stored.
enum class SampleType {
    Integer8,   // one byte a sample
    Integer16,  // 9 to 16 bits in a 16-bit word of the machine's order
    Float32,    // single-precision float
};

// Bytes one sample of `type` takes.
std::size_t BytesPerSample(SampleType type);

// One plane of a frame: `height` rows of `rowSize` bytes, `pitch` bytes from
// the start of one row to the next.
struct PlaneDescription {
    const void* data = nullptr;
    std::ptrdiff_t pitch = 0;
    std::int32_t rowSize = 0;
    std::int32_t height = 0;
    SampleType type = SampleType::Integer8;
};

struct WritablePlane {
    void* data = nullptr;
    std::ptrdiff_t pitch = 0;
    std::int32_t rowSize = 0;
    std::int32_t height = 0;
    SampleType type = SampleType::Integer8;
};

// The code that does the arithmetic. All give the same bits; Best is the
// fastest the processor runs.
enum class BlendPath { Best, Scalar, Sse2, Avx2 };

// Whether this build and processor can run `path` (Best and Scalar always).
bool BlendPathAvailable(BlendPath path);

// out = the weighted sum of count planes, each of out's size and sample type
// (rowSize bytes by height rows; the bytes of a row past the last whole
// sample are left alone). `weights` are q_k, adding up to 16384. A count of
// 0 leaves out untouched. Asking for a path the processor cannot run runs
// the scalar one.
void BlendPlanes(const WritablePlane& out, const PlaneDescription* sources, const std::int32_t* weights,
                 std::size_t count, BlendPath path = BlendPath::Best);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_FRAME_BLEND_H
