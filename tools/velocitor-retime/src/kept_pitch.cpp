#include "kept_pitch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "failure.h"
#include "key_frame_map.h"

namespace velocitor::retime_tool {

namespace {

using RubberBand::RubberBandStretcher;

// R2 is still the library's default; only R3 keeps a tone's pitch and a
// click's time as closely as the tests hold them.
constexpr RubberBandStretcher::Options kOptions =
    RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionEngineFiner;
constexpr int kR3 = 3;

// What process() is given each time: as many input samples as the
// stretcher asks for next (getSamplesRequired), never a fixed block. R3
// holds its key frames only so: fed 8192 at a time (after
// setMaxProcessSize) it ended the typical request's output 108 ms early and
// put clicks 50 ms off; 1024 at a time, 6.5 ms. It asks for at most 4096.
std::int64_t NextInputCount(const RubberBandStretcher& stretcher, std::int64_t left) {
    const auto asked = static_cast<std::int64_t>(stretcher.getSamplesRequired());
    return std::min(left, std::max<std::int64_t>(asked, 1));
}

}  // namespace

// The stretcher and its planar float buffers.
struct KeptPitchSamples::Stretch {
    explicit Stretch(const AudioSource& source)
        : stretcher(static_cast<std::size_t>(source.SampleRate()),
                    static_cast<std::size_t>(source.Layout().nb_channels), kOptions),
          toPlanar(NewFormatConverter(source.Layout(), source.SampleRate(), source.Format(), AV_SAMPLE_FMT_FLTP)),
          channels(static_cast<std::size_t>(source.Layout().nb_channels)),
          bytesPerSample(source.BytesPerSample()),
          input(channels),
          inputPointers(channels),
          output(channels),
          outputPointers(channels) {}

    // `count` interleaved source samples into `input`, one float array a
    // channel.
    void ToPlanar(const std::uint8_t* samples, std::int64_t count) {
        for (std::size_t c = 0; c < channels; ++c) {
            input[c].resize(static_cast<std::size_t>(count));
            inputPointers[c] = input[c].data();
        }
        auto** planes = reinterpret_cast<std::uint8_t**>(inputPointers.data());
        if (swr_convert(toPlanar.get(), planes, static_cast<int>(count), &samples, static_cast<int>(count)) != count)
            throw std::runtime_error("converting the audio for Rubber Band lost samples");
    }

    std::size_t Queued() const { return output[0].size() - outputStart; }

    // Moves what the stretcher has ready to the end of `output`; false when
    // it has nothing ready.
    bool Retrieve() {
        const int available = stretcher.available();
        if (available <= 0) return false;
        const std::size_t count = static_cast<std::size_t>(available);
        // What is left is less than a call asks for: cheap to move down.
        for (std::size_t c = 0; c < channels; ++c)
            output[c].erase(output[c].begin(), output[c].begin() + static_cast<std::ptrdiff_t>(outputStart));
        outputStart = 0;
        const std::size_t at = output[0].size();
        for (std::size_t c = 0; c < channels; ++c) {
            output[c].resize(at + count);
            outputPointers[c] = output[c].data() + at;
        }
        const std::size_t got = stretcher.retrieve(outputPointers.data(), count);
        for (std::size_t c = 0; c < channels; ++c) output[c].resize(at + got);
        return got > 0;
    }

    RubberBandStretcher stretcher;
    ResamplePtr toPlanar;
    std::size_t channels;
    int bytesPerSample;
    std::vector<std::uint8_t> raw;           // a block as the source gives it
    std::vector<std::vector<float>> input;   // the same, a float array a channel
    std::vector<float*> inputPointers;
    std::vector<std::vector<float>> output;  // retrieved, a float array a channel
    std::size_t outputStart = 0;             // the first sample of `output` not yet produced
    std::vector<float*> outputPointers;
    std::vector<float> interleaved;
    bool ended = false;
};

KeptPitchSamples::KeptPitchSamples(AudioSource& source, const SyncedAudioTimeline& timeline,
                                   std::int32_t outputFrames, std::int64_t outputSamples)
    : source_(source) {
    const int rate = source.SampleRate();
    if (rate < kLowestStretchRate || rate > kHighestStretchRate)
        Refuse("--audio keep-pitch stretches sound at " + std::to_string(kLowestStretchRate) + " to " +
               std::to_string(kHighestStretchRate) + " Hz, and audio stream " +
               std::to_string(source.Decoder().Stream()->index) + " is at " + std::to_string(rate) +
               " Hz: choose another --audio mode");
    inputSamples_ = std::max<std::int64_t>(0, timeline.GetAdjustedSampleNumber(outputSamples));
    // Nothing to stretch, or nothing to stretch it to: silence.
    if (inputSamples_ == 0 || outputSamples <= 0) return;

    stretch_ = std::make_unique<Stretch>(source);
    RubberBandStretcher& stretcher = stretch_->stretcher;
    if (stretcher.getEngineVersion() != kR3)
        Refuse("--audio keep-pitch needs Rubber Band's R3 engine, which this Rubber Band library lacks");
    stretcher.setTimeRatio(static_cast<double>(outputSamples) / static_cast<double>(inputSamples_));
    stretcher.setExpectedInputDuration(static_cast<std::size_t>(inputSamples_));
    stretcher.setKeyFrameMap(KeyFrameMap(timeline, outputFrames, inputSamples_));
}

KeptPitchSamples::~KeptPitchSamples() = default;

void KeptPitchSamples::Study(const std::uint8_t* samples, std::int64_t count, bool final) {
    if (!stretch_ || count <= 0) return;
    stretch_->ToPlanar(samples, count);
    stretch_->stretcher.study(stretch_->inputPointers.data(), static_cast<std::size_t>(count), final);
}

void KeptPitchSamples::Feed() {
    Stretch& s = *stretch_;
    const std::int64_t count = NextInputCount(s.stretcher, inputSamples_ - fed_);
    s.raw.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(s.bytesPerSample));
    source_.Read(s.raw.data(), fed_, count);
    s.ToPlanar(s.raw.data(), count);
    fed_ += count;
    s.stretcher.process(s.inputPointers.data(), static_cast<std::size_t>(count), fed_ == inputSamples_);
}

void KeptPitchSamples::Produce(std::uint8_t* out, std::int64_t count) {
    if (count <= 0) return;
    const std::size_t wanted = static_cast<std::size_t>(count);
    if (!stretch_) {
        std::memset(out, 0, wanted * sizeof(float) * static_cast<std::size_t>(source_.Layout().nb_channels));
        return;
    }
    Stretch& s = *stretch_;
    while (s.Queued() < wanted && !s.ended) {
        if (s.Retrieve()) continue;
        if (fed_ < inputSamples_) {
            Feed();
        } else {
            s.ended = true;  // fed and drained: whatever is still asked for is silence
        }
    }
    const std::size_t ready = std::min(wanted, s.Queued());
    s.interleaved.assign(wanted * s.channels, 0.0f);
    for (std::size_t c = 0; c < s.channels; ++c) {
        const float* from = s.output[c].data() + s.outputStart;
        for (std::size_t i = 0; i < ready; ++i) s.interleaved[i * s.channels + c] = from[i];
    }
    s.outputStart += ready;
    std::memcpy(out, s.interleaved.data(), s.interleaved.size() * sizeof(float));
}

}  // namespace velocitor::retime_tool
