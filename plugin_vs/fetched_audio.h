// The source's audio as VapourSynth hands it over: frames of 3072 samples
// (the last one shorter), one plane per channel. Which frames cover the
// samples a copy will read, and the reading of samples out of the frames
// fetched.
#ifndef VELOCITOR_VS_FETCHED_AUDIO_H
#define VELOCITOR_VS_FETCHED_AUDIO_H

#include <VapourSynth4.h>

#include <cstdint>
#include <vector>

#include "velocitor/frontend/audio_remap.h"

namespace velocitor_vs {

// The numbers of the source audio frames that hold samples of `spans`
// (ascending, as AudioSourceSpans gives them), ascending and each once.
// Samples outside 0 .. sourceSamples - 1 need no frame: they are silence.
std::vector<int> FramesCovering(const std::vector<velocitor::SourceSpan>& spans, std::int64_t sourceSamples);

// Source audio frames fetched for one output frame; releases them when it
// goes. Not shared between threads.
class FetchedAudio {
public:
    FetchedAudio(const VSAPI* vsapi, std::int64_t sourceSamples, int bytesPerSample, int channels)
        : vsapi_(vsapi), sourceSamples_(sourceSamples), bytesPerSample_(bytesPerSample), channels_(channels) {}
    ~FetchedAudio();
    FetchedAudio(const FetchedAudio&) = delete;
    FetchedAudio& operator=(const FetchedAudio&) = delete;

    // Takes over the reference to source frame n; frames come in ascending
    // order.
    void Add(int n, const VSFrame* frame);

    // Writes `count` samples of `channel` from source sample `start` on
    // into `buffer`: zero bytes (silence, for integer and float samples
    // alike) outside the source, the source's samples inside. Throws
    // std::logic_error when a sample lies in a frame that was not fetched.
    void Read(int channel, void* buffer, std::int64_t start, std::int64_t count) const;

    // Read for every channel c at once, into planes[c]: each source frame
    // is looked up once for all of them.
    void ReadPlanes(void* const* planes, std::int64_t start, std::int64_t count) const;

private:
    struct Fetched {
        int n;
        const VSFrame* frame;
    };
    const VSFrame* FrameHolding(std::int64_t sample) const;
    // Read of the channels first .. first + n - 1, into out[0 .. n - 1].
    void ReadChannels(int first, int n, void* const* out, std::int64_t start, std::int64_t count) const;

    const VSAPI* vsapi_;
    std::int64_t sourceSamples_;
    int bytesPerSample_;
    int channels_;
    std::vector<Fetched> frames_;
};

}  // namespace velocitor_vs

#endif  // VELOCITOR_VS_FETCHED_AUDIO_H
