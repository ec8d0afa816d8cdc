/*
 * Translates between sample positions and the source's fixed-size audio frames. FramesCovering
 * names the frames to request; the fetched ones are then added in ascending order, and reads walk
 * through them, writing zeros outside the source. Both sides divide positions by the same frame
 * length, so a read within the requested spans finds its frame.
 */
#include "fetched_audio.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velocitor_vs {
namespace {

constexpr std::int64_t kFrameSamples = VS_AUDIO_FRAME_SAMPLES;

}  // namespace

std::vector<int> FramesCovering(const std::vector<velocitor::SourceSpan>& spans, std::int64_t sourceSamples) {
    std::vector<int> frames;
    for (const velocitor::SourceSpan& span : spans) {
        // The span's part inside the source, without overflow at the
        // 64-bit ends.
        const std::int64_t first = std::max<std::int64_t>(span.first, 0);
        // Compares by subtraction so that the sum cannot overflow. With 10000 source samples, a
        // span of 200 from 9900 ends at 9999.
        const std::int64_t last =
            span.first > sourceSamples - span.count ? sourceSamples - 1 : span.first + (span.count - 1);
        if (first > last || first >= sourceSamples) continue;
        for (std::int64_t frame = first / kFrameSamples; frame <= last / kFrameSamples; ++frame) {
            // Comparing with the last entry alone removes duplicates because spans ascend: spans
            // at 100 and 500 both lie in frame 0, listed once.
            if (frames.empty() || frames.back() < frame) frames.push_back(static_cast<int>(frame));
        }
    }
    return frames;
}

FetchedAudio::~FetchedAudio() {
    for (const Fetched& fetched : frames_) vsapi_->freeFrame(fetched.frame);
}

void FetchedAudio::Add(int n, const VSFrame* frame) { frames_.push_back({n, frame}); }

const VSFrame* FetchedAudio::FrameHolding(std::int64_t sample) const {
    const auto n = static_cast<int>(sample / kFrameSamples);
    const auto found =
        std::lower_bound(frames_.begin(), frames_.end(), n, [](const Fetched& f, int value) { return f.n < value; });
    // lower_bound gives the first frame not below n, which may be a later one, so the number is
    // checked too.
    if (found == frames_.end() || found->n != n || !found->frame)
        throw std::logic_error("the source's audio frame " + std::to_string(n) + " was not fetched");
    return found->frame;
}

void FetchedAudio::Read(int channel, void* buffer, std::int64_t start, std::int64_t count) const {
    ReadChannels(channel, 1, &buffer, start, count);
}

void FetchedAudio::ReadPlanes(void* const* planes, std::int64_t start, std::int64_t count) const {
    ReadChannels(0, channels_, planes, start, count);
}

void FetchedAudio::ReadChannels(int first, int n, void* const* out, std::int64_t start,
                                std::int64_t count) const {
    const auto width = static_cast<std::size_t>(bytesPerSample_);
    for (std::int64_t done = 0; done < count;) {
        // Positions near the 64-bit limits are silence too: no source
        // reaches them.
        const std::int64_t remaining = count - done;
        const std::int64_t position = start + done;
        const std::size_t at = static_cast<std::size_t>(done) * width;
        if (position < 0 || position >= sourceSamples_) {
            // Past the end, or wholly before the start, the rest is silent. Otherwise silence
            // stops at sample 0: from -100 with 3072 remaining, 100 zeros are written. Testing
            // against -remaining first avoids negating the lowest 64-bit value.
            const std::int64_t silent = position >= 0 || position < -remaining ? remaining : -position;
            for (int c = 0; c < n; ++c)
                std::memset(static_cast<unsigned char*>(out[c]) + at, 0, static_cast<std::size_t>(silent) * width);
            done += silent;
            continue;
        }
        const VSFrame* frame = FrameHolding(position);
        const std::int64_t offset = position % kFrameSamples;
        // A run stops at the request's, frame's or source's end. At position 3000 with 500
        // remaining, 72 samples are copied, then the loop goes on in frame 1.
        const std::int64_t run =
            std::min({remaining, kFrameSamples - offset, sourceSamples_ - position});
        for (int c = 0; c < n; ++c) {
            std::memcpy(static_cast<unsigned char*>(out[c]) + at,
                        vsapi_->getReadPtr(frame, first + c) + static_cast<std::size_t>(offset) * width,
                        static_cast<std::size_t>(run) * width);
        }
        done += run;
    }
}

}  // namespace velocitor_vs
