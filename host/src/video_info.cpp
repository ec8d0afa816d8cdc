// VideoInfo's helpers, computed as the real host computes them. Products are
// taken in 64-bit two's complement and wrap like the host's own arithmetic
// does in practice, without the undefined behaviour of a signed overflow:
// a clip with absurd properties gets a deterministic answer, not a trap.
#include "host_objects.h"

namespace {

// Answers questions about a clip's audio and pixel format from the fields of VideoInfo, without
// changing them. The audio conversions multiply through WrappingProduct, which goes through
// unsigned values so that an overflow wraps. The format tests read pixel_type as a set of bit
// fields, and the component counts and subsampling shifts build on those tests, so a change to one
// predicate reaches the others.
int64_t WrappingProduct(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

}  // namespace

bool VideoInfo::HostHasVideo() const { return width != 0; }

bool VideoInfo::HostHasAudio() const { return audio_samples_per_second != 0; }

int VideoInfo::HostAudioChannels() const { return audio_samples_per_second != 0 ? nchannels : 0; }

int VideoInfo::HostSampleType() const { return sample_type; }

int VideoInfo::HostBytesPerChannelSample() const { return minihost::BytesPerChannelSample(sample_type); }

int VideoInfo::HostBytesPerAudioSample() const {
    // An unknown sample type counts as 0 bytes, which makes the whole product 0.
    return static_cast<int>(WrappingProduct(nchannels, minihost::BytesPerChannelSample(sample_type)));
}

int64_t VideoInfo::HostAudioSamplesFromFrames(int frames) const {
    // A zero numerator would divide by zero below; a clip without video has no frames to convert.
    if (fps_numerator == 0 || !HostHasVideo()) return 0;
    // Multiplying before dividing keeps the fraction until the end: one frame at 30000/1001 fps
    // and 48000 Hz is 48048000 / 30000, cut to 1601 samples.
    const int64_t product =
        WrappingProduct(WrappingProduct(frames, audio_samples_per_second), static_cast<int64_t>(fps_denominator));
    return product / static_cast<int64_t>(fps_numerator);
}

int VideoInfo::HostFramesFromAudioSamples(int64_t samples) const {
    if (samples == 0 || fps_denominator == 0 || audio_samples_per_second == 0) return 0;
    const int64_t divisor = WrappingProduct(static_cast<int64_t>(fps_denominator), audio_samples_per_second);
    if (divisor == 0) return 0;
    const int64_t product = WrappingProduct(samples, static_cast<int64_t>(fps_numerator));
    // INT64_MIN / -1 does not fit in 64 bits and is undefined in C++, so this pair is answered
    // before the division.
    if (divisor == -1 && product == INT64_MIN) return 0;
    // Rounds toward zero: at 25 fps and 48000 Hz, 1920 samples make one frame and 1919 make none.
    return static_cast<int>(product / divisor);
}

namespace {

constexpr int kPlanar = VideoInfo::CS_PLANAR;

// Every requested bit must be set; a plain non-zero test would accept a partial match of a mask
// with several bits.
bool Has(int pixel_type, int bits) { return (pixel_type & bits) == bits; }

int SampleBits(int pixel_type) { return pixel_type & VideoInfo::CS_Sample_Bits_Mask; }

}  // namespace

bool VideoInfo::HostIsPlanar() const { return (pixel_type & kPlanar) != 0; }

bool VideoInfo::HostIsRGB() const { return (pixel_type & CS_BGR) != 0; }

// RGB24 and RGB48 share the CS_BGR24 layout bits, as RGB32 and RGB64 share CS_BGR32; only the
// sample size field tells them apart.
bool VideoInfo::HostIsRGB24() const {
    return !HostIsPlanar() && Has(pixel_type, CS_BGR24) && SampleBits(pixel_type) == CS_Sample_Bits_8;
}
bool VideoInfo::HostIsRGB32() const {
    return !HostIsPlanar() && Has(pixel_type, CS_BGR32) && SampleBits(pixel_type) == CS_Sample_Bits_8;
}
bool VideoInfo::HostIsRGB48() const {
    return !HostIsPlanar() && Has(pixel_type, CS_BGR24) && SampleBits(pixel_type) == CS_Sample_Bits_16;
}
bool VideoInfo::HostIsRGB64() const {
    return !HostIsPlanar() && Has(pixel_type, CS_BGR32) && SampleBits(pixel_type) == CS_Sample_Bits_16;
}

bool VideoInfo::HostIsYUY2() const { return !HostIsPlanar() && Has(pixel_type, CS_YUY2); }

bool VideoInfo::HostIsY() const { return HostIsPlanar() && Has(pixel_type, CS_INTERLEAVED | CS_YUV); }

bool VideoInfo::HostIsYUVA() const { return HostIsPlanar() && (pixel_type & CS_YUVA) != 0; }

bool VideoInfo::HostIsPlanarRGB() const { return HostIsPlanar() && Has(pixel_type, CS_BGR | CS_RGB_TYPE); }

bool VideoInfo::HostIsPlanarRGBA() const { return HostIsPlanar() && Has(pixel_type, CS_BGR | CS_RGBA_TYPE); }

int VideoInfo::HostBitsPerComponent() const {
    switch (SampleBits(pixel_type)) {
        case CS_Sample_Bits_10: return 10;
        case CS_Sample_Bits_12: return 12;
        case CS_Sample_Bits_14: return 14;
        case CS_Sample_Bits_16: return 16;
        case CS_Sample_Bits_32: return 32;
        // Also the answer for a size field that none of the cases name.
        default: return 8;
    }
}

int VideoInfo::HostComponentSize() const {
    const int bits = HostBitsPerComponent();
    // Depths of 10, 12, 14 and 16 bits all take two bytes.
    return bits == 8 ? 1 : bits == 32 ? 4 : 2;
}

int VideoInfo::HostNumComponents() const {
    if (HostIsY()) return 1;
    if (HostIsRGB32() || HostIsRGB64() || HostIsYUVA() || HostIsPlanarRGBA()) return 4;
    // Whatever was not singled out above counts as three, YUY2 included.
    return 3;
}

int VideoInfo::HostGetPlaneWidthSubsampling(int plane) const {
    // The alignment flag is dropped first, so an aligned plane request gets the same answer as the
    // plain one.
    const int p = plane & ~PLANAR_ALIGNED;
    if (!HostIsPlanar() || HostIsRGB() || HostIsY() || (p != PLANAR_U && p != PLANAR_V)) return 0;
    // The field is stored one below the shift, modulo 4: stored 0 means shift 1, stored 1 means
    // shift 2 and stored 3 means no subsampling.
    return ((pixel_type >> CS_Shift_Sub_Width) + 1) & 3;
}

int VideoInfo::HostGetPlaneHeightSubsampling(int plane) const {
    const int p = plane & ~PLANAR_ALIGNED;
    if (!HostIsPlanar() || HostIsRGB() || HostIsY() || (p != PLANAR_U && p != PLANAR_V)) return 0;
    // Uses the same encoding as the width, read from the height field.
    return ((pixel_type >> CS_Shift_Sub_Height) + 1) & 3;
}

int minihost::BytesPerChannelSample(int sample_type) {
    switch (sample_type) {
        case SAMPLE_INT8: return 1;
        case SAMPLE_INT16: return 2;
        case SAMPLE_INT24: return 3;
        case SAMPLE_INT32: return 4;
        case SAMPLE_FLOAT: return 4;
        default: return 0;
    }
}
