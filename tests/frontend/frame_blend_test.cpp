// The plane blend: every path (scalar, SSE2, AVX2) gives the reference's
// bits for every sample type, for two sources and many, on widths and
// pitches that leave vector tails and misaligned rows, and writes nothing
// outside the plane's samples.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/reference_blend.h"
#include "velocitor/frontend/frame_blend.h"

namespace {

using velocitor::BlendPath;
using velocitor::SampleType;

// Blends planes of drawn samples along every path the machine offers and compares the output byte
// for byte with a slow reference computed sample by sample. Sources start at odd offsets with
// differing pitches and end exactly at their last sample, while the output lies between guard
// bytes that must survive. Seeds depend on the test's parameters alone, so a failing case repeats.
// Smaller tests cover a row ending in a partial sample, float rounding with denormals, and which
// paths have to exist.
constexpr std::uint8_t kGuard = 0xA5;
// Not a multiple of 2 or 4, so the output plane starts misaligned for 16-bit and float samples as
// well.
constexpr std::size_t kGuardBytes = 67;

const char* PathName(BlendPath path) {
    switch (path) {
        case BlendPath::Best: return "best";
        case BlendPath::Scalar: return "scalar";
        case BlendPath::Sse2: return "sse2";
        case BlendPath::Avx2: return "avx2";
    }
    return "?";
}

// Paths this machine lacks are left out, so AVX2 goes untested where it is not available. Best is
// listed too, which puts the automatic choice through the same checks.
std::vector<BlendPath> AvailablePaths() {
    std::vector<BlendPath> paths;
    for (const BlendPath path : {BlendPath::Scalar, BlendPath::Sse2, BlendPath::Avx2, BlendPath::Best}) {
        if (velocitor::BlendPathAvailable(path)) paths.push_back(path);
    }
    return paths;
}

// A source plane in a buffer of exactly its bytes from a misaligned start,
// so that a read past its last sample leaves the allocation.
struct SourcePlane {
    std::vector<std::uint8_t> bytes;
    std::size_t offset;
    std::ptrdiff_t pitch;

    // Holds for y from 0 to height - 1. The pointer reaches into bytes, so the plane has to
    // outlive any description made from it.
    const std::uint8_t* Row(std::int32_t y) const { return bytes.data() + offset + y * pitch; }
};

// Weights of `count` frames adding up to 16384, some tiny, some large.
std::vector<std::int32_t> DrawWeights(std::mt19937& engine, std::size_t count) {
    // Each weight starts at 1 so that none is zero; the other 16384 - count are handed out below.
    // Needs count to be at least 1.
    std::vector<std::int32_t> q(count, 1);
    std::int32_t left = 16384 - static_cast<std::int32_t>(count);
    for (std::size_t k = 0; k + 1 < count && left > 0; ++k) {
        // The remainder is taken before the halving, so a share is at most half of what is left.
        // With three frames, left is 16381 and the first share at most 8190.
        const auto share = static_cast<std::int32_t>(engine() % static_cast<std::uint32_t>(left + 1) / 2);
        q[k] += share;
        left -= share;
    }
    // The last frame takes whatever remains, which makes the sum exact. A single frame skips the
    // loop and gets 1 + 16383 = 16384.
    q[count - 1] += left;
    return q;
}

// One sample's bytes, drawn: extremes often, anything otherwise; floats of
// every kind but NaN (whose payload rules differ between instructions).
void DrawSample(std::mt19937& engine, SampleType type, std::uint8_t* out) {
    // One draw decides both the kind of sample and its value, so every sample uses up exactly one
    // number of the engine.
    const std::uint32_t r = engine();
    switch (type) {
        case SampleType::Integer8: {
            const std::uint8_t v = r % 5 == 0 ? 255 : r % 7 == 0 ? 0 : static_cast<std::uint8_t>(r >> 8);
            *out = v;
            return;
        }
        case SampleType::Integer16: {
            const std::uint16_t v = r % 5 == 0 ? 65535 : r % 7 == 0 ? 0 : static_cast<std::uint16_t>(r >> 8);
            // Copied bytewise because the planes start at odd offsets, where a direct 16-bit store
            // would be misaligned.
            std::memcpy(out, &v, 2);
            return;
        }
        case SampleType::Float32: {
            float v;
            switch (r % 6) {
                // r >> 20 is at most 4095, far below the 2^23 steps at which floats become normal,
                // so this gives a denormal or zero.
                case 0: v = std::numeric_limits<float>::denorm_min() * static_cast<float>(r >> 20); break;
                case 1: v = -static_cast<float>(r >> 8) * 1.0e-3f; break;
                case 2: v = std::numeric_limits<float>::max(); break;
                // A 24-bit integer fits a float exactly, so this is an exact value from 0 up to
                // but not including 1.
                default: v = static_cast<float>(r >> 8) / static_cast<float>(1 << 24); break;
            }
            std::memcpy(out, &v, 4);
            return;
        }
    }
}

struct Shape {
    std::int32_t samples;  // per row
    std::int32_t height;
    std::int32_t padding;  // bytes of pitch beyond the row
};

void PrintTo(const Shape& s, std::ostream* out) { *out << s.samples << "x" << s.height << "+" << s.padding; }

// Weights as the blend of an even box gives them: equal shares, the rest on
// the first, so that sums land exactly halfway between two outputs.
std::vector<std::int32_t> EvenWeights(std::size_t count) {
    std::vector<std::int32_t> q(count, 16384 / static_cast<std::int32_t>(count));
    // q[0] on the right is still the equal share. For three frames that is 5461, and 16384 - 3 *
    // 5461 = 1 brings the first to 5462.
    q[0] += 16384 - q[0] * static_cast<std::int32_t>(count);
    return q;
}

class PlaneBlend : public testing::TestWithParam<std::tuple<SampleType, std::size_t, Shape, bool>> {};

TEST_P(PlaneBlend, GivesTheReferenceBitsOnEveryPath) {
    const auto [type, count, shape, even] = GetParam();
    const std::size_t bytes = velocitor::BytesPerSample(type);
    const auto rowSize = static_cast<std::int32_t>(shape.samples * bytes);
    // Neither the height nor the kind of weights enters the seed. As the samples are drawn before
    // the weights, the even and the drawn case of one shape blend the same pictures.
    std::mt19937 engine(static_cast<std::uint32_t>(count * 1000 + shape.samples * 10 + bytes));

    std::vector<SourcePlane> sources;
    for (std::size_t k = 0; k < count; ++k) {
        SourcePlane plane;
        // Runs through 1, 4, 7, 2, 5, 0, 3, 6, so eight sources cover every offset within 8 bytes.
        plane.offset = (k * 3 + 1) % 8;
        plane.pitch = rowSize + shape.padding + static_cast<std::ptrdiff_t>(k % 3);
        // The last row has no padding behind it. For 7 one-byte samples, 2 rows and 1 byte of
        // padding, the first source takes 1 + 8 + 7 = 16 bytes.
        plane.bytes.assign(plane.offset + plane.pitch * (shape.height - 1) + rowSize, 0);
        for (std::int32_t y = 0; y < shape.height; ++y) {
            for (std::int32_t x = 0; x < shape.samples; ++x) {
                DrawSample(engine, type, plane.bytes.data() + plane.offset + y * plane.pitch + x * bytes);
            }
        }
        sources.push_back(std::move(plane));
    }
    const std::vector<std::int32_t> q = even ? EvenWeights(count) : DrawWeights(engine, count);
    std::vector<velocitor::PlaneDescription> descriptions;
    // Made after the last source is added, since the descriptions point into the sources' buffers.
    for (const SourcePlane& s : sources) descriptions.push_back({s.Row(0), s.pitch, rowSize, shape.height, type});

    // The reference, sample by sample.
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(rowSize) * shape.height);
    for (std::int32_t y = 0; y < shape.height; ++y) {
        for (std::int32_t x = 0; x < shape.samples; ++x) {
            std::uint8_t* at = expected.data() + (y * shape.samples + x) * bytes;
            if (type == SampleType::Float32) {
                std::vector<float> values;
                // Values are gathered in the order of q. For floats that order also matters to the
                // sum, because float addition rounds at every step.
                for (const SourcePlane& s : sources) {
                    float v;
                    std::memcpy(&v, s.Row(y) + x * bytes, 4);
                    values.push_back(v);
                }
                const float blended = velocitor::reference::BlendFloat(values, q);
                std::memcpy(at, &blended, 4);
            } else {
                std::vector<std::uint32_t> values;
                for (const SourcePlane& s : sources) {
                    // Cleared first because an 8-bit sample fills just one byte. That this is the
                    // low byte, here and when the result is copied back, relies on little-endian
                    // order.
                    std::uint16_t v = 0;
                    std::memcpy(&v, s.Row(y) + x * bytes, bytes);
                    values.push_back(v);
                }
                const std::uint32_t blended = velocitor::reference::BlendInteger(values, q);
                const auto narrow = static_cast<std::uint16_t>(blended);
                std::memcpy(at, &narrow, bytes);
            }
        }
    }

    for (const BlendPath path : AvailablePaths()) {
        SCOPED_TRACE(PathName(path));
        const std::ptrdiff_t pitch = rowSize + shape.padding;
        // Unlike the sources, the output holds the padding of its last row, so the check below can
        // look at every row's padding.
        std::vector<std::uint8_t> out(2 * kGuardBytes + pitch * shape.height, kGuard);
        std::uint8_t* first = out.data() + kGuardBytes;
        velocitor::BlendPlanes({first, pitch, rowSize, shape.height, type}, descriptions.data(), q.data(), count,
                               path);
        for (std::int32_t y = 0; y < shape.height; ++y) {
            // Comparing bytes rather than values also tells -0 from +0 in float planes.
            ASSERT_EQ(0, std::memcmp(first + y * pitch, expected.data() + y * rowSize, rowSize)) << "row " << y;
            for (std::int32_t b = rowSize; b < pitch; ++b) ASSERT_EQ(first[y * pitch + b], kGuard) << "row " << y;
        }
        for (std::size_t b = 0; b < kGuardBytes; ++b) {
            ASSERT_EQ(out[b], kGuard) << "before the plane";
            ASSERT_EQ(out[out.size() - 1 - b], kGuard) << "after the plane";
        }
    }
}

// The widths leave remainders after whole vectors: 67 one-byte samples are two 32-byte vectors and
// 3 more. The counts run from one frame, whose weight is the full 16384, to 33.
INSTANTIATE_TEST_SUITE_P(
    Planes, PlaneBlend,
    testing::Combine(testing::Values(SampleType::Integer8, SampleType::Integer16, SampleType::Float32),
                     testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{16},
                                     std::size_t{33}),
                     testing::Values(Shape{1, 3, 0}, Shape{7, 2, 1}, Shape{33, 3, 5}, Shape{67, 4, 3},
                                     Shape{257, 2, 0}, Shape{2100, 2, 7}),
                     testing::Bool()),
    [](const auto& info) {
        const char* type = std::get<0>(info.param) == SampleType::Integer8    ? "u8"
                           : std::get<0>(info.param) == SampleType::Integer16 ? "u16"
                                                                               : "f32";
        const Shape shape = std::get<2>(info.param);
        // Test names have to be unique and may hold only letters, digits and underscores, so the
        // plus sign of the printed shape becomes a p, as in u8_2frames_7x2p1_even.
        return std::string(type) + "_" + std::to_string(std::get<1>(info.param)) + "frames_" +
               std::to_string(shape.samples) + "x" + std::to_string(shape.height) + "p" +
               std::to_string(shape.padding) + (std::get<3>(info.param) ? "_even" : "_drawn");
    });

// A row whose size is not a whole number of samples: the bytes after the
// last whole sample stay as they were.
TEST(PlaneBlendRows, LeaveABrokenTrailingSampleAlone) {
    const std::uint16_t a[4] = {100, 200, 300, 400};
    const std::uint16_t b[4] = {300, 400, 500, 600};
    const std::int32_t q[2] = {8192, 8192};
    // The row is 7 bytes long in a pitch of 8: three whole 16-bit samples and one stray byte.
    const velocitor::PlaneDescription sources[2] = {{a, 8, 7, 1, SampleType::Integer16},
                                                    {b, 8, 7, 1, SampleType::Integer16}};
    for (const BlendPath path : AvailablePaths()) {
        std::uint16_t out[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
        velocitor::BlendPlanes({out, 8, 7, 1, SampleType::Integer16}, sources, q, 2, path);
        EXPECT_EQ(out[0], 200);
        EXPECT_EQ(out[1], 300);
        EXPECT_EQ(out[2], 400);
        // A path that rounded the row up to four samples would write (400 + 600) / 2 = 500 here.
        EXPECT_EQ(out[3], 0xEEEE) << PathName(path);
    }
}

// The float sum keeps denormals and rounds each product and each sum: the
// sum of a third of 1 + 2^-23 three times is not 1 + 2^-23 exactly in floats.
TEST(PlaneBlendFloat, RoundsEveryStepAndKeepsDenormals) {
    // Six times the smallest denormal, so that its half, three times the smallest, is exact.
    const float tiny = std::numeric_limits<float>::denorm_min() * 6.0f;
    // 37 floats are four vectors of 8 or nine of 4, plus a remainder, so vector code and tail must
    // agree on the same value.
    std::vector<float> a(37, tiny), b(37, 1.0f + 0x1.0p-23f), c(37, 3.0f);
    const std::int32_t q[3] = {5462, 5461, 5461};
    const velocitor::PlaneDescription sources[3] = {{a.data(), 148, 148, 1, SampleType::Float32},
                                                    {b.data(), 148, 148, 1, SampleType::Float32},
                                                    {c.data(), 148, 148, 1, SampleType::Float32}};
    const float expected = velocitor::reference::BlendFloat({tiny, 1.0f + 0x1.0p-23f, 3.0f}, {5462, 5461, 5461});
    for (const BlendPath path : AvailablePaths()) {
        // The blends here come out positive, so a sample the path never wrote would still show -1
        // and fail.
        std::vector<float> out(37, -1.0f);
        velocitor::BlendPlanes({out.data(), 148, 148, 1, SampleType::Float32}, sources, q, 3, path);
        for (const float v : out) ASSERT_EQ(std::memcmp(&v, &expected, 4), 0) << PathName(path);
    }
    // A denormal alone, weighed down further, stays a denormal.
    const std::int32_t half[2] = {8192, 8192};
    // In the sum above the denormal's share is lost beside 1 and 3. Blended with zeros it is the
    // whole result, and a path that flushes denormals would return 0.
    std::vector<float> zero(37, 0.0f);
    const velocitor::PlaneDescription small[2] = {{a.data(), 148, 148, 1, SampleType::Float32},
                                                  {zero.data(), 148, 148, 1, SampleType::Float32}};
    for (const BlendPath path : AvailablePaths()) {
        std::vector<float> out(37, -1.0f);
        velocitor::BlendPlanes({out.data(), 148, 148, 1, SampleType::Float32}, small, half, 2, path);
        for (const float v : out) ASSERT_EQ(v, tiny * 0.5f) << PathName(path);
    }
}

TEST(PlaneBlendPaths, ScalarAndSse2AreThereOnEveryX86) {
    EXPECT_TRUE(velocitor::BlendPathAvailable(BlendPath::Scalar));
    EXPECT_TRUE(velocitor::BlendPathAvailable(BlendPath::Best));
#if defined(__x86_64__)
    // SSE2 is part of the x86-64 baseline, so it can be demanded there. AVX2 depends on the
    // processor and is not asserted.
    EXPECT_TRUE(velocitor::BlendPathAvailable(BlendPath::Sse2));
#endif
}

}  // namespace
