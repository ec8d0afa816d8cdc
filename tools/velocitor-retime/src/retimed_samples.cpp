/*
 * Fills each request for output samples in two parts: retimed sound as far as it reaches, made by
 * the layer's RetimeAudio reading back through the source, then zeros. A running count of samples
 * produced carries the position from one call to the next, so requests have to follow output
 * order.
 */
#include "retimed_samples.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "velocitor/frontend/retimed_audio.h"

namespace velocitor::retime_tool {

std::optional<SampleFormat> LayerSampleFormat(AVSampleFormat format) {
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8: return SampleFormat::UInt8;
        case AV_SAMPLE_FMT_S16: return SampleFormat::Int16;
        case AV_SAMPLE_FMT_S32: return SampleFormat::Int32;
        case AV_SAMPLE_FMT_FLT: return SampleFormat::Float32;
        case AV_SAMPLE_FMT_DBL: return SampleFormat::Float64;
        default: return std::nullopt;
    }
}

void RetimedSamples::Produce(std::uint8_t* out, std::int64_t count) {
    const int bytesPerSample = source_.BytesPerSample();
    const std::int64_t until = produced_ + count;
    // With 1000 retimed samples, 900 produced and 200 requested, audible is 1000: 100 samples are
    // retimed and 100 zeroed. Once produced_ is past the end, the clamp yields produced_ and the
    // whole request is zeroed.
    const std::int64_t audible = std::clamp(retiming_.AudioSampleCount(), produced_, until);
    // The file's sound is decoded as it is read, so its length is not known
    // yet; the source answers silence past its end.
    const RetimedAudioSource source{bytesPerSample, LayerSampleFormat(source_.Format()), source_.Layout().nb_channels,
                                    std::numeric_limits<std::int64_t>::max()};
    RetimeAudio(retiming_, source, out, produced_, audible - produced_,
                [this](void* buffer, std::int64_t start, std::int64_t n) { source_.Read(buffer, start, n); });
    std::memset(out + (audible - produced_) * bytesPerSample, 0,
                static_cast<std::size_t>(until - audible) * bytesPerSample);
    produced_ = until;
}

}  // namespace velocitor::retime_tool
