// The clips the benchmarks retime: the typical request (240 frames at 24 fps,
// ramp from 48 to 191 at double speed, one second each way, 48 kHz) and an
// hour of 24 fps video with a four-times ramp in its middle; and the two
// sample formats measured, 16-bit stereo and float 6-channel.
#ifndef VELOCITOR_BENCH_CLIPS_H
#define VELOCITOR_BENCH_CLIPS_H

#include <cstdint>
#include <string>

#include "velocitor/core.h"

namespace velocitor::bench {

struct BenchClip {
    const char* name;
    std::int32_t frames;
    std::int32_t firstFrame;
    std::int32_t lastFrame;
    double upSeconds;
    double downSeconds;
    double fullMultiplier;
};

inline constexpr int kFramesPerSecond = 24;
inline constexpr int kSampleRate = 48000;
inline constexpr std::int64_t kSamplesPerFrame = kSampleRate / kFramesPerSecond;

inline constexpr BenchClip kTypicalClip{"typical", 240, 48, 191, 1.0, 1.0, 2.0};
inline constexpr BenchClip kHourClip{"hour", 86400, 40000, 46000, 2.0, 2.0, 4.0};

inline VelocitorCore BuildCore(const BenchClip& clip) {
    return VelocitorCore(clip.frames, clip.firstFrame, clip.lastFrame, kFramesPerSecond, clip.upSeconds,
                         clip.downSeconds, 1.0, clip.fullMultiplier, 1.0, kSamplesPerFrame);
}

struct BenchFormat {
    const char* name;
    int sampleType;  // the host's SAMPLE_* value
    int bytesPerChannel;
    int channels;
    int BytesPerSample() const { return bytesPerChannel * channels; }
};

inline constexpr BenchFormat kInt16Stereo{"int16x2", 1 << 1, 2, 2};
inline constexpr BenchFormat kFloat6{"floatx6", 1 << 4, 4, 6};

// The host's usual audio request: what a renderer asks its clip for at a time.
inline constexpr std::int64_t kHostWindow = 4096;

// Full speeds of the sweep through the cached child, and how a figure's name
// spells one: in hundredths, 25 for 0.25.
inline constexpr double kSweepSpeeds[] = {0.25, 0.5, 1.0, 1.5, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 100.0};
inline std::string SpeedName(double speed) { return std::to_string(static_cast<int>(speed * 100 + 0.5)); }

}  // namespace velocitor::bench

#endif  // VELOCITOR_BENCH_CLIPS_H
