// Output samples with the source's pitch kept: the source's sound from
// sample 0 to where the picture's timeline P ends, time-stretched by Rubber
// Band's R3 engine in offline mode to exactly the output's length, held to
// P by a key frame at least every kKeyFrameSpacing output samples
// (key_frame_map.h). Offline mode reads the input twice: first the whole of
// it through Study (a pass of its own over the file), then again, in order,
// while the samples are produced. Rubber Band keeps no copy of the input
// between the passes, only what it learnt from it. The samples come as
// interleaved float.
#ifndef VELOCITOR_RETIME_TOOL_KEPT_PITCH_H
#define VELOCITOR_RETIME_TOOL_KEPT_PITCH_H

#include <cstdint>
#include <memory>

#include "audio_source.h"
#include "track_samples.h"
#include "velocitor/synced_audio.h"

namespace velocitor::retime_tool {

class KeptPitchSamples final : public TrackSamples {
public:
    // `timeline` is P for `source`'s rate, `outputFrames` the retimed
    // clip's frame count and `outputSamples` the track's length. Refuses a
    // rate Rubber Band cannot stretch.
    KeptPitchSamples(AudioSource& source, const SyncedAudioTimeline& timeline, std::int32_t outputFrames,
                     std::int64_t outputSamples);
    ~KeptPitchSamples() override;
    KeptPitchSamples(const KeptPitchSamples&) = delete;
    KeptPitchSamples& operator=(const KeptPitchSamples&) = delete;

    // Source samples the stretch reads, from sample 0.
    std::int64_t InputSamples() const { return inputSamples_; }

    // The first pass: the next `count` input samples, interleaved in the
    // source's format, read through another decoder of the same stream;
    // `final` with the last of them. All of the input before any Produce.
    void Study(const std::uint8_t* samples, std::int64_t count, bool final);

    AVSampleFormat Format() const override { return AV_SAMPLE_FMT_FLT; }
    void Produce(std::uint8_t* out, std::int64_t count) override;

private:
    struct Stretch;

    void Feed();

    AudioSource& source_;
    std::int64_t inputSamples_ = 0;
    std::int64_t fed_ = 0;
    std::unique_ptr<Stretch> stretch_;  // none for an empty input
};

// Rubber Band's rates.
inline constexpr int kLowestStretchRate = 8000;
inline constexpr int kHighestStretchRate = 192000;

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_KEPT_PITCH_H
