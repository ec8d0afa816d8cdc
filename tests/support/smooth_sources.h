// Sources for the band-limited audio's tests and benchmarks: sample bytes of
// every format in memory, read as the resampler reads them, with every
// request recorded; sine tones; and the synced timelines of steady speeds.
#ifndef VELOCITOR_TESTS_SMOOTH_SOURCES_H
#define VELOCITOR_TESTS_SMOOTH_SOURCES_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/indexed_audio.h"
#include "velocitor/core.h"
#include "velocitor/frontend/smooth_audio.h"
#include "velocitor/synced_audio.h"

namespace velocitor::testing {

inline constexpr double kPi = 3.14159265358979323846;

inline const char* FormatName(velocitor::SampleFormat format) {
    switch (format) {
        case velocitor::SampleFormat::UInt8: return "uint8";
        case velocitor::SampleFormat::Int16: return "int16";
        case velocitor::SampleFormat::Int24: return "int24";
        case velocitor::SampleFormat::Int32: return "int32";
        case velocitor::SampleFormat::Float32: return "float32";
        case velocitor::SampleFormat::Float64: return "float64";
    }
    return "?";
}

inline const velocitor::SampleFormat kAllSampleFormats[] = {
    velocitor::SampleFormat::UInt8, velocitor::SampleFormat::Int16,   velocitor::SampleFormat::Int24,
    velocitor::SampleFormat::Int32, velocitor::SampleFormat::Float32, velocitor::SampleFormat::Float64};

// Writes `value` (in the format's own units: -1 to 1 for floating formats,
// the integer range for the others, 0 for silence) as one channel sample.
inline void StoreChannelSample(velocitor::SampleFormat format, double value, unsigned char* out) {
    switch (format) {
        case velocitor::SampleFormat::UInt8: out[0] = static_cast<unsigned char>(static_cast<int>(value) + 128); return;
        case velocitor::SampleFormat::Int16: {
            const auto v = static_cast<std::int16_t>(value);
            std::memcpy(out, &v, sizeof v);
            return;
        }
        case velocitor::SampleFormat::Int24: {
            const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
            out[0] = static_cast<unsigned char>(v);
            out[1] = static_cast<unsigned char>(v >> 8);
            out[2] = static_cast<unsigned char>(v >> 16);
            return;
        }
        case velocitor::SampleFormat::Int32: {
            const auto v = static_cast<std::int32_t>(value);
            std::memcpy(out, &v, sizeof v);
            return;
        }
        case velocitor::SampleFormat::Float32: {
            const auto v = static_cast<float>(value);
            std::memcpy(out, &v, sizeof v);
            return;
        }
        case velocitor::SampleFormat::Float64: std::memcpy(out, &value, sizeof value); return;
    }
}

// The format's channel sample as a double in its own units.
inline double LoadChannelSample(velocitor::SampleFormat format, const unsigned char* in) {
    switch (format) {
        case velocitor::SampleFormat::UInt8: return static_cast<double>(static_cast<int>(in[0]) - 128);
        case velocitor::SampleFormat::Int16: {
            std::int16_t v;
            std::memcpy(&v, in, sizeof v);
            return v;
        }
        case velocitor::SampleFormat::Int24: {
            const std::uint32_t bits = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16;
            return static_cast<double>(static_cast<std::int32_t>(bits << 8) >> 8);
        }
        case velocitor::SampleFormat::Int32: {
            std::int32_t v;
            std::memcpy(&v, in, sizeof v);
            return v;
        }
        case velocitor::SampleFormat::Float32: {
            float v;
            std::memcpy(&v, in, sizeof v);
            return v;
        }
        case velocitor::SampleFormat::Float64: {
            double v;
            std::memcpy(&v, in, sizeof v);
            return v;
        }
    }
    return 0;
}

// The largest magnitude of the format's values (1 for floating formats).
inline double FullScale(velocitor::SampleFormat format) {
    switch (format) {
        case velocitor::SampleFormat::UInt8: return 127;
        case velocitor::SampleFormat::Int16: return 32767;
        case velocitor::SampleFormat::Int24: return 8388607;
        case velocitor::SampleFormat::Int32: return 2147483647;
        default: return 1;
    }
}

// A source of `samples` samples held in memory; reads of anything outside
// it, of no samples or of more than `maxRequest` are failures the tests see
// (std::logic_error). Every read is recorded. Safe for several threads.
class MemorySource {
public:
    MemorySource(velocitor::SampleFormat format, int channels, std::int64_t samples)
        : format_(format),
          channels_(channels),
          width_(static_cast<std::size_t>(channels * velocitor::BytesPerChannelSample(format))),
          samples_(samples),
          bytes_(static_cast<std::size_t>(samples) * width_) {}

    velocitor::SmoothAudioSource Source() const { return {format_, channels_, samples_}; }
    std::size_t Width() const { return width_; }
    std::int64_t Samples() const { return samples_; }
    unsigned char* Sample(std::int64_t s) { return bytes_.data() + static_cast<std::size_t>(s) * width_; }
    const unsigned char* Sample(std::int64_t s) const { return bytes_.data() + static_cast<std::size_t>(s) * width_; }

    // Every channel sample from fill(s, c), in the format's own units.
    template <typename Fill>
    void FillWith(const Fill& fill) {
        const int bytes = velocitor::BytesPerChannelSample(format_);
        for (std::int64_t s = 0; s < samples_; ++s) {
            for (int c = 0; c < channels_; ++c) StoreChannelSample(format_, fill(s, c), Sample(s) + c * bytes);
        }
    }

    // Bytes that mean something in each format: for the integer formats
    // any bytes at all (indexed, see indexed_audio.h), for the floating
    // ones values from -1 to 1.
    void FillIndexed() {
        if (format_ == velocitor::SampleFormat::Float32 || format_ == velocitor::SampleFormat::Float64) {
            FillWith([](std::int64_t s, int c) {
                const unsigned char b = IndexedSampleByte(s, static_cast<std::size_t>(c));
                const unsigned char b2 = IndexedSampleByte(s, static_cast<std::size_t>(c) + 8);
                return (static_cast<double>(b) * 256.0 + b2) / 32768.0 - 1.0;
            });
        } else {
            FillIndexedSamples(bytes_.data(), 0, samples_, width_);
        }
    }

    velocitor::AudioSourceReader Reader(std::int64_t maxRequest) {
        return [this, maxRequest](void* buffer, std::int64_t start, std::int64_t count) {
            if (count < 1 || count > maxRequest || start < 0 || start > samples_ - count)
                throw std::logic_error("read of " + std::to_string(count) + " samples from " + std::to_string(start) +
                                       " outside the source of " + std::to_string(samples_) + " (at most " +
                                       std::to_string(maxRequest) + " a request)");
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back({start, count});
            }
            std::memcpy(buffer, Sample(start), static_cast<std::size_t>(count) * width_);
        };
    }

    struct Request {
        std::int64_t start;
        std::int64_t count;
    };
    std::vector<Request> Requests() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    void ClearRequests() {
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }

private:
    velocitor::SampleFormat format_;
    int channels_;
    std::size_t width_;
    std::int64_t samples_;
    std::vector<unsigned char> bytes_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

// A clip of `frames` frames at 24 fps whose picture plays at `speed`
// throughout: its synced timeline at 48 kHz is one straight line.
struct SteadyClip {
    VelocitorCore core;
    SyncedAudioTimeline timeline;
    std::int64_t sourceSamples;
};

inline SteadyClip MakeSteadyClip(double speed, std::int32_t frames = 2400) {
    const VelocitorCore core(frames, frames / 10, frames - frames / 10, 24.0, 1.0, 1.0, speed, speed, speed, 2000);
    return {core, SyncedAudioTimeline(core, 48000, 24, 1), std::int64_t{frames} * 2000};
}

}  // namespace velocitor::testing

#endif  // VELOCITOR_TESTS_SMOOTH_SOURCES_H
