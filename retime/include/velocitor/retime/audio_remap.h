// Audio retiming without host types: fills an output window with copies of
// the source samples that the ramp names, reading the source through a
// caller-supplied reader.
#ifndef VELOCITOR_RETIME_AUDIO_REMAP_H
#define VELOCITOR_RETIME_AUDIO_REMAP_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "velocitor/core.h"
#include "velocitor/retime/arguments.h"
#include "velocitor/synced_audio.h"

namespace velocitor {

// Reads `count` source samples starting at source sample `start` into
// `buffer` (count * bytesPerSample bytes). What it delivers for a sample
// must not depend on how the samples are grouped into requests.
using AudioSourceReader = std::function<void(void* buffer, std::int64_t start, std::int64_t count)>;

// How RemapAudio groups its source requests. A request covers the source
// span from the lowest to the highest source sample of a run of output
// samples and is read once; the run ends before it would make the span
//  - carry more than kRemapMaxRequestBytes (for samples without channels:
//    more than that many samples), or
//  - longer than kRemapMinSpan samples and more than kRemapSpanPerSample
//    source samples per output sample it serves,
// so very high speeds fall back to small requests instead of reading
// mostly unused source.
inline constexpr std::int64_t kRemapMaxRequestBytes = std::int64_t{1} << 20;
inline constexpr std::int64_t kRemapMinSpan = 64;
inline constexpr std::int64_t kRemapSpanPerSample = 16;
// Output samples whose source positions are looked up ahead in one go.
inline constexpr std::int64_t kRemapLookAhead = 4096;

// Most source samples one request of RemapAudio asks for.
std::int64_t RemapAudioMaxRequestSamples(int bytesPerSample);

// Bytes of working memory RemapAudio allocates for one call (once, at its
// start; nothing else is allocated). Never more than
// kRemapMaxRequestBytes + kRemapLookAhead * 8, whatever `count` is.
std::size_t RemapAudioScratchBytes(int bytesPerSample, std::int64_t count);

// Writes `count` output samples starting at output sample `start` into
// `buffer`; each is a copy of the `bytesPerSample` bytes of the source
// sample that core.GetAdjustedSampleNumber gives. A count of 0 or less
// writes nothing and reads nothing. The source is read in requests bounded
// as described above; an exception from the reader passes through, and
// output samples of the requests before it may already be in the buffer.
// Safe to call from several threads at once.
void RemapAudio(const VelocitorCore& core, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read);

// The same on the synced timeline: each output sample copies the source
// sample that timeline.GetAdjustedSampleNumber gives.
void RemapAudio(const SyncedAudioTimeline& timeline, int bytesPerSample, void* buffer, std::int64_t start,
                std::int64_t count, const AudioSourceReader& read);

// The audio of a resolved call: on the synced timeline with sync_audio,
// on the core's own otherwise. What the glues call.
void RemapAudio(const ResolvedRamp& ramp, int bytesPerSample, void* buffer, std::int64_t start, std::int64_t count,
                const AudioSourceReader& read);

// The source sample that output sample s of a resolved call copies.
std::int64_t AudioSourceSample(const ResolvedRamp& ramp, std::int64_t s);

}  // namespace velocitor

#endif  // VELOCITOR_RETIME_AUDIO_REMAP_H
