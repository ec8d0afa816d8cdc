// VideoInfo's helpers, computed as the real host computes them. Products are
// taken in 64-bit two's complement and wrap like the host's own arithmetic
// does in practice, without the undefined behaviour of a signed overflow:
// a clip with absurd properties gets a deterministic answer, not a trap.
#include "host_objects.h"

namespace {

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
    return static_cast<int>(WrappingProduct(nchannels, minihost::BytesPerChannelSample(sample_type)));
}

int64_t VideoInfo::HostAudioSamplesFromFrames(int frames) const {
    if (fps_numerator == 0 || !HostHasVideo()) return 0;
    const int64_t product =
        WrappingProduct(WrappingProduct(frames, audio_samples_per_second), static_cast<int64_t>(fps_denominator));
    return product / static_cast<int64_t>(fps_numerator);
}

int VideoInfo::HostFramesFromAudioSamples(int64_t samples) const {
    if (samples == 0 || fps_denominator == 0 || audio_samples_per_second == 0) return 0;
    const int64_t divisor = WrappingProduct(static_cast<int64_t>(fps_denominator), audio_samples_per_second);
    if (divisor == 0) return 0;
    const int64_t product = WrappingProduct(samples, static_cast<int64_t>(fps_numerator));
    if (divisor == -1 && product == INT64_MIN) return 0;
    return static_cast<int>(product / divisor);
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
