// The audio of a source clip, delivered cheaply: the encoding of
// audio_encoding.cpp repeats with the source index (the index is taken
// modulo a power of two), so one period of all channels, laid out as the
// clip delivers it, answers any request with one or two copies per period.
// The bytes are those of ExpectedChannelSample either way; the table only
// changes what a request costs, which lets benchmarks treat the source clip
// as a child that answers almost for free.
#ifndef VELOCITOR_MINIMAL_HOST_SOURCE_AUDIO_H
#define VELOCITOR_MINIMAL_HOST_SOURCE_AUDIO_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace minihost::detail {

// The number of source samples after which a channel sample of that type
// repeats (a power of two), or 0 for a type without samples.
uint64_t SourceIndexPeriod(int sample_type);

// Writes `count` samples of all channels from source sample `start` on,
// computing every channel sample (any sample type, any channel count).
void ComputeSourceAudio(int sample_type, int nchannels, uint8_t* out, int64_t start, int64_t count);

// Source samples repeating with a power-of-two period, held in memory.
class SourceAudioTable {
public:
    // Tables larger than this are not built; their audio stays computed.
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;
    // A table holds at least this many samples (whole periods), so that a
    // short period still serves a host window in one or two copies.
    static constexpr int64_t kMinSamples = 4096;

    // Samples in the table for that sample type and channel count, or 0 when
    // there is nothing to hold (no bytes per sample) or the table would be
    // larger than kMaxBytes (SAMPLE_INT32, whose period is 2^24, or very
    // many channels).
    static int64_t SamplesFor(int sample_type, int nchannels);

    // Requires SamplesFor(sample_type, nchannels) > 0.
    SourceAudioTable(int sample_type, int nchannels);

    // The same bytes as ComputeSourceAudio.
    void Read(uint8_t* out, int64_t start, int64_t count) const;

private:
    struct AlignedDelete {
        void operator()(uint8_t* p) const;
    };
    const uint64_t mask_;     // samples - 1
    const std::size_t width_;  // bytes per sample, all channels
    std::unique_ptr<uint8_t[], AlignedDelete> samples_;
};

// A source clip's audio: computed until the clip has delivered as many
// samples as its table holds, from the table after that. Clips that tests
// and fuzzers probe for a few samples never pay for building a table; a
// long render pays for it at most once more than it already spent.
// Thread-safe.
class SourceAudio {
public:
    SourceAudio(int sample_type, int nchannels);

    void Read(uint8_t* out, int64_t start, int64_t count);

private:
    const int sample_type_;
    const int nchannels_;
    const int64_t table_samples_;  // 0: never built
    std::atomic<uint64_t> delivered_{0};
    std::once_flag build_;
    std::unique_ptr<const SourceAudioTable> table_storage_;
    std::atomic<const SourceAudioTable*> table_{nullptr};
};

}  // namespace minihost::detail

#endif  // VELOCITOR_MINIMAL_HOST_SOURCE_AUDIO_H
