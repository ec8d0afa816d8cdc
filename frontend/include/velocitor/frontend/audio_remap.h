// Audio retiming without host types: fills an output window with copies of
// the source samples that the ramp names, reading the source through a
// caller-supplied reader.
#ifndef VELOCITOR_FRONTEND_AUDIO_REMAP_H
#define VELOCITOR_FRONTEND_AUDIO_REMAP_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "velocitor/core.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/synced_audio.h"

namespace velocitor {

// Reads `count` source samples starting at source sample `start` into
// `buffer` (count * bytesPerSample bytes). What it delivers for a sample
// must not depend on how the samples are grouped into requests.
using AudioSourceReader = std::function<void(void* buffer, std::int64_t start, std::int64_t count)>;

// How RemapAudio groups its source requests: by what a request costs. One
// of n samples of w bytes is taken to cost
//     kRemapRequestCostNs + n * w * kRemapByteCostNs
// nanoseconds. Where two source samples that output samples need lie apart,
// the request runs across the gap of unused samples between them only if
// reading those costs no more than a request of its own would; otherwise it
// ends before the gap. So a stretch of output whose source positions lie
// close together (any speed up to hundreds, for the usual sample sizes)
// reads its whole source span in large requests, and one whose positions
// lie far apart reads just the samples it needs, one request each: whichever
// costs less. A request carries at most kRemapMaxRequestBytes (for samples
// without channels: at most that many samples).
//
// The costs are those of the host's audio cache, which every request of a
// filter passes: about 85 ns a request on top of its samples (AviSynth+
// 3.7.5 on Linux x86-64: one request per output sample, as the per-sample
// reference makes them, spends about 92 ns per sample), and the copy of the
// samples, 1/32 ns per byte (32 GB/s: what the minimal host's plain read of
// a child copying from memory larger than the second-level cache measures,
// 0.126 ns per 4-byte sample in docs/performance.md, rounded). With these a
// request reads along a gap of up to 2720 / w samples: 680 for 16-bit
// stereo, 113 for float 6-channel.
//
// 128 KiB a request keeps the span it is read into in the second-level cache
// while its samples are picked out of it (docs/performance.md); the extra
// requests that takes cost about 2 % of the bytes' under the model.
inline constexpr std::int64_t kRemapMaxRequestBytes = std::int64_t{128} << 10;
inline constexpr double kRemapRequestCostNs = 85.0;
inline constexpr double kRemapByteCostNs = 1.0 / 32.0;

// Output samples whose source positions are looked up ahead in one go.
inline constexpr std::int64_t kRemapLookAhead = 4096;

// Most source samples one request of RemapAudio asks for.
std::int64_t RemapAudioMaxRequestSamples(int bytesPerSample);

// Longest gap of unused source samples one request reads along, for samples
// of `bytesPerSample` bytes: kRemapRequestCostNs / (bytesPerSample *
// kRemapByteCostNs), rounded down, and no more than a request holds.
std::int64_t RemapAudioLongestGap(int bytesPerSample);

// Bytes of working memory RemapAudio allocates for one call (at most once,
// when a copy first needs it; nothing else is allocated, and a call served
// by reads straight into the buffer allocates nothing). Never more than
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

// Reads `count` source samples of every channel starting at source sample
// `start`, those of channel c into planes[c] (count * bytesPerSample bytes
// each). As for AudioSourceReader, what it delivers for a sample must not
// depend on how the samples are grouped into requests.
using PlanarAudioSourceReader = std::function<void(void* const* planes, std::int64_t start, std::int64_t count)>;

// RemapAudio(ramp, bytesPerSample, ...) for `channels` channels stored one
// plane each, samples of `bytesPerSample` bytes: planes[c] receives exactly
// what RemapAudio would write for channel c, and each request reads the
// same source samples of every channel that RemapAudio's requests for one
// channel read (so AudioSourceSpans(ramp, bytesPerSample, ...) holds them).
// The source positions are computed once for all channels. Nothing happens
// for a count or channel count of 0 or less. Working memory: that of
// RemapAudio with a span per channel. Safe to call from several threads at
// once.
void RemapAudioPlanes(const ResolvedRamp& ramp, int bytesPerSample, int channels, void* const* planes,
                      std::int64_t start, std::int64_t count, const PlanarAudioSourceReader& read);

// The same on the synced timeline.
void RemapAudioPlanes(const SyncedAudioTimeline& timeline, int bytesPerSample, int channels, void* const* planes,
                      std::int64_t start, std::int64_t count, const PlanarAudioSourceReader& read);

// A run of source samples: first .. first + count - 1.
struct SourceSpan {
    std::int64_t first = 0;
    std::int64_t count = 0;
    bool operator==(const SourceSpan& o) const { return first == o.first && count == o.count; }
};

// The source samples RemapAudio(ramp, bytesPerSample, ..., start, count, ...)
// will read, known before it runs: ascending, disjoint spans, not touching,
// such that every request it makes lies inside one of them. They hold the
// source positions of the output samples and the gaps between neighbouring
// positions that a request may read along (RemapAudioLongestGap), nothing
// else; so a host that must fetch the source's audio before the copy (in
// frames, as VapourSynth delivers it) fetches exactly what the copy needs.
// Empty for a count of 0 or less.
std::vector<SourceSpan> AudioSourceSpans(const ResolvedRamp& ramp, int bytesPerSample, std::int64_t start,
                                         std::int64_t count);
// The same for RemapAudio on a synced timeline.
std::vector<SourceSpan> AudioSourceSpans(const SyncedAudioTimeline& timeline, int bytesPerSample, std::int64_t start,
                                         std::int64_t count);

// The source sample that output sample s of a resolved call copies.
std::int64_t AudioSourceSample(const ResolvedRamp& ramp, std::int64_t s);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_AUDIO_REMAP_H
