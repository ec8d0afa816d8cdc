/*
 * Opens the input afresh and feeds each listed stream to its stretch in rounds, one slice per
 * stream per round, until every stretch has had the samples it reads. Streams, sources, stretches
 * and progress counts are parallel lists that share one index.
 */
#include "study_pass.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "audio_source.h"
#include "input_file.h"
#include "packet_source.h"

namespace velocitor::retime_tool {

namespace {

// The streams advance together, a slice at a time, so that the packets one
// stream's decoder reads past wait no longer than a slice in another's queue.
constexpr int kSlicesPerSecond = 10;

}  // namespace

void StudyInput(const std::string& path, const std::vector<int>& streams,
                const std::vector<KeptPitchSamples*>& stretches) {
    InputFile input(path);
    PacketSource packets(input.Context(), streams);
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int stream : streams)
        sources.push_back(std::make_unique<AudioSource>(input, packets, stream, AudioSource::Silence::True));

    std::vector<std::int64_t> studied(streams.size(), 0);
    std::vector<std::uint8_t> samples;
    for (bool more = true; more;) {
        more = false;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const std::int64_t end = stretches[i]->InputSamples();
            // A finished stream sits out the remaining rounds; one whose stretch reads no samples
            // never gets a Study call.
            if (studied[i] >= end) continue;
            AudioSource& source = *sources[i];
            // At 44100 Hz a slice is 4410 samples. Below 10 Hz the division gives 0, and without
            // the minimum of 1 the loop would never advance.
            const std::int64_t slice = std::max(1, source.SampleRate() / kSlicesPerSecond);
            const std::int64_t count = std::min(end - studied[i], slice);
            samples.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(source.BytesPerSample()));
            source.Read(samples.data(), studied[i], count);
            studied[i] += count;
            // The flag marks the last slice: 10000 samples at 44100 Hz arrive as 4410, 4410 and
            // 1180, the third flagged.
            stretches[i]->Study(samples.data(), count, studied[i] == end);
            more = more || studied[i] < end;
        }
    }
}

}  // namespace velocitor::retime_tool
