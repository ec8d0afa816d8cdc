// The audio a source clip delivers: each channel sample encodes its own
// source sample index and channel (layout documented in minimal_host.h).
#include <velocitor/minimal_host.h>

#include <cstring>

namespace minihost {

namespace {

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
            StoreLittleEndian(static_cast<uint32_t>((s & 0x1F) << 3 | (c & 0x7)), 1, out);
            break;
        case SAMPLE_INT16:
            StoreLittleEndian(static_cast<uint32_t>((s & 0xFFF) << 4 | (c & 0xF)), 2, out);
            break;
        case SAMPLE_INT24:
            StoreLittleEndian(static_cast<uint32_t>((s & 0xFFFF) << 8 | (c & 0xFF)), 3, out);
            break;
        case SAMPLE_INT32:
            StoreLittleEndian(static_cast<uint32_t>((s & 0xFFFFFF) << 8 | (c & 0xFF)), 4, out);
            break;
        case SAMPLE_FLOAT: {
            // Below 2^23 / 2^23: exactly representable, an ordinary value in [0, 1).
            const float value = static_cast<float>((s & 0x1FFFF) * 64 + (c & 0x3F)) / 8388608.0f;
            std::memcpy(out, &value, sizeof value);
            break;
        }
        default:
            break;
    }
}

std::vector<uint8_t> ExpectedSamples(const SourceClipSpec& spec, int64_t start, int64_t count) {
    const int bytes = BytesPerChannelSample(spec.sample_type);
    const int channels = spec.nchannels > 0 ? spec.nchannels : 0;
    std::vector<uint8_t> out(static_cast<std::size_t>(count > 0 ? count : 0) * channels * bytes);
    uint8_t* p = out.data();
    for (int64_t i = 0; i < count; ++i) {
        const int64_t index = static_cast<int64_t>(static_cast<uint64_t>(start) + static_cast<uint64_t>(i));
        for (int c = 0; c < channels; ++c, p += bytes) ExpectedChannelSample(spec.sample_type, index, c, p);
    }
    return out;
}

std::vector<uint8_t> ExpectedSample(const SourceClipSpec& spec, int64_t source_index) {
    return ExpectedSamples(spec, source_index, 1);
}

}  // namespace minihost
