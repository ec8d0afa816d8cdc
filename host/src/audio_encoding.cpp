// The audio a source clip delivers: each channel sample encodes its own
// source sample index and channel (layout documented in minimal_host.h).
#include <velocitor/minimal_host.h>

#include <cstring>

#include "source_audio.h"

namespace minihost {

namespace {

// Source index bits each sample type keeps: its period is the mask plus one.
constexpr uint64_t kInt8IndexMask = 0x1F;
constexpr uint64_t kInt16IndexMask = 0xFFF;
constexpr uint64_t kInt24IndexMask = 0xFFFF;
constexpr uint64_t kInt32IndexMask = 0xFFFFFF;
constexpr uint64_t kFloatIndexMask = 0x1FFFF;

void StoreLittleEndian(uint32_t bits, int bytes, uint8_t* out) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

void ExpectedChannelSample(int sample_type, int64_t source_index, int channel, uint8_t* out) {
    // Two's complement low bits: negative indices wrap like positive ones.
    const uint64_t s = static_cast<uint64_t>(source_index);
    const uint32_t c = static_cast<uint32_t>(channel);
    switch (sample_type) {
        case SAMPLE_INT8:
            StoreLittleEndian(static_cast<uint32_t>((s & kInt8IndexMask) << 3 | (c & 0x7)), 1, out);
            break;
        case SAMPLE_INT16:
            StoreLittleEndian(static_cast<uint32_t>((s & kInt16IndexMask) << 4 | (c & 0xF)), 2, out);
            break;
        case SAMPLE_INT24:
            StoreLittleEndian(static_cast<uint32_t>((s & kInt24IndexMask) << 8 | (c & 0xFF)), 3, out);
            break;
        case SAMPLE_INT32:
            StoreLittleEndian(static_cast<uint32_t>((s & kInt32IndexMask) << 8 | (c & 0xFF)), 4, out);
            break;
        case SAMPLE_FLOAT: {
            // Below 2^23 / 2^23: exactly representable, an ordinary value in [0, 1).
            const float value = static_cast<float>((s & kFloatIndexMask) * 64 + (c & 0x3F)) / 8388608.0f;
            std::memcpy(out, &value, sizeof value);
            break;
        }
        default:
            break;
    }
}

namespace detail {

uint64_t SourceIndexPeriod(int sample_type) {
    switch (sample_type) {
        case SAMPLE_INT8:
            return kInt8IndexMask + 1;
        case SAMPLE_INT16:
            return kInt16IndexMask + 1;
        case SAMPLE_INT24:
            return kInt24IndexMask + 1;
        case SAMPLE_INT32:
            return kInt32IndexMask + 1;
        case SAMPLE_FLOAT:
            return kFloatIndexMask + 1;
        default:
            return 0;
    }
}

}  // namespace detail

std::vector<uint8_t> ExpectedSamples(const SourceClipOptions& clipOptions, int64_t start, int64_t count) {
    const int bytes = BytesPerChannelSample(clipOptions.sample_type);
    const int channels = clipOptions.nchannels > 0 ? clipOptions.nchannels : 0;
    std::vector<uint8_t> out(static_cast<std::size_t>(count > 0 ? count : 0) * channels * bytes);
    detail::ComputeSourceAudio(clipOptions.sample_type, clipOptions.nchannels, out.data(), start, count);
    return out;
}

std::vector<uint8_t> ExpectedSample(const SourceClipOptions& clipOptions, int64_t source_index) {
    return ExpectedSamples(clipOptions, source_index, 1);
}

}  // namespace minihost
