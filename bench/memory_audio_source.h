// An audio source that answers almost for free, as a cache holding the whole
// clip would: every request is one or two copies out of a block of
// pre-filled samples that repeats with a fixed period, so any position
// (negative or far past the end of an hour-long clip) can be read without
// holding the hour in memory.
#ifndef VELOCITOR_BENCH_MEMORY_AUDIO_SOURCE_H
#define VELOCITOR_BENCH_MEMORY_AUDIO_SOURCE_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "aligned_buffer.h"

namespace velocitor::bench {

class MemoryAudioSource {
public:
    static constexpr std::int64_t kPeriod = std::int64_t{1} << 18;  // samples

    explicit MemoryAudioSource(int bytesPerSample)
        : width_(static_cast<std::size_t>(bytesPerSample)), samples_(static_cast<std::size_t>(kPeriod) * width_) {
        for (std::size_t i = 0; i < samples_.size(); ++i) samples_.data()[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    }

    void Read(void* buffer, std::int64_t start, std::int64_t count) const {
        auto* out = static_cast<unsigned char*>(buffer);
        while (count > 0) {
            const std::int64_t offset = start & (kPeriod - 1);
            const std::int64_t piece = std::min(count, kPeriod - offset);
            std::memcpy(out, samples_.data() + static_cast<std::size_t>(offset) * width_,
                        static_cast<std::size_t>(piece) * width_);
            out += static_cast<std::size_t>(piece) * width_;
            start += piece;
            count -= piece;
        }
    }

private:
    std::size_t width_;
    AlignedBuffer samples_;
};

}  // namespace velocitor::bench

#endif  // VELOCITOR_BENCH_MEMORY_AUDIO_SOURCE_H
