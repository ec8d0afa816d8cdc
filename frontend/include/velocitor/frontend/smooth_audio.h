// Band-limited audio that follows the picture (smooth_audio): output sample s
// is the source's sound at the exact position P(s) of the synced timeline,
// the position before its rounding to a source sample, reconstructed from
// the source samples around it.
//
// The kernel. A Kaiser-windowed sinc,
//     k(x) = sinc(x) * I0(beta * sqrt(1 - (x / H)^2)) / I0(beta),  |x| < H,
// H = kSmoothKernelHalfWidth zero crossings each side (2 H = 24 taps at
// speeds up to 1), beta = kSmoothKernelBeta. Output sample s is
//     y(s) = sum over source samples i of x[i] * k((P(s) - i) / u) / u,
//     u = min(max(1, v), kSmoothKernelMostWidening),
// v = dP/ds the local speed, taken from the same piece of the timeline as
// P. Where the source advances more than one sample per output sample the
// kernel is widened u times: its cutoff falls to 1/u of the source's
// Nyquist frequency, the output's Nyquist frequency, so that nothing folds
// back. Its transition band runs from 0.75 to 1.25 times that frequency.
// Above 256 times the speed the kernel widens no further: an output sample
// then costs what it costs at 256x (6144 taps) instead of growing with the
// speed without bound (an end speed of 100000 would otherwise spend
// minutes on one frame's sound), and the sound above 1/256 of the source's
// Nyquist frequency folds back; at such speeds each output sample stands
// for thousands of source samples and there is no tone left to keep.
// k is read from a table of kSmoothKernelTableSteps values per zero
// crossing, interpolated linearly (the table is made once per process).
// Measured (tests/audio/smooth_audio_quality_test.cpp, docs/performance.md),
// float samples at 48 kHz:
//  - a 1 kHz sine through ramps 1x -> 2x -> 1x, 1x -> 4x -> 1x and
//    1x -> 0.5x -> 1x differs from sin(2 pi f P(s) / rate) by at most
//    -103.6 dB of the signal in every 5 ms window;
//  - at steady speeds from 0.5 to 8, and at speed 1 between source samples,
//    output frequencies up to 0.75 times the output's Nyquist frequency pass
//    within 0.0005 dB, with everything else at least 84.9 dB down;
//  - source components whose output frequency would be 1.25 times the
//    output's Nyquist frequency or more are at least 85.1 dB down (15 kHz
//    at 2x; 117.8 dB at 4x, 147.6 dB at 8x).
// The table holds 512 steps per zero crossing: finer tables measure the
// same (the window's own ripple, about -105 dB, dominates), coarser ones
// lose a few dB.
//
// Exactness. A sample's value depends only on s, the timeline, the source's
// format and length and the source samples: never on how the requests are
// split, on caches or on threads (each output sample's sum runs over fixed
// blocks of source positions, in a fixed order). Where P(s) is a whole
// number and v <= 1 the source sample's bytes are copied unchanged.
// Integer samples are computed in float (32-bit ones in double: float
// cannot hold them), rounded to nearest and clamped to the type's range;
// 8-bit samples are unsigned with 128 as zero; 24-bit ones are three bytes,
// little-endian. Positions outside the source (before sample 0, at or past
// sampleCount) are 0.0, true silence: a byte 128 for 8-bit samples.
//
// Cost. The kernel's values are computed once per output sample for all
// channels; the source is read in requests of at most
// kRemapMaxRequestBytes, each source sample once per call (and the
// kernel's reach again at the start of each run of output samples); every
// source sample read takes part in about 2 H output samples whatever the
// speed, so the cost per source sample read does not grow with the speed.
// Above the widest kernel the kernels leave gaps, and only the blocks
// (up to 4096 source positions each) that some kernel reaches are read.
#ifndef VELOCITOR_FRONTEND_SMOOTH_AUDIO_H
#define VELOCITOR_FRONTEND_SMOOTH_AUDIO_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velocitor/frontend/audio_remap.h"
#include "velocitor/synced_audio.h"

namespace velocitor {

inline constexpr int kSmoothKernelHalfWidth = 12;
inline constexpr double kSmoothKernelBeta = 9.6;
inline constexpr int kSmoothKernelTableSteps = 512;
inline constexpr double kSmoothKernelMostWidening = 256.0;

// How one channel sample is stored.
enum class SampleFormat {
    UInt8,    // unsigned, 128 is zero
    Int16,
    Int24,    // three bytes, little-endian
    Int32,
    Float32,
    Float64,
};

// Bytes of one channel sample of `format`.
int BytesPerChannelSample(SampleFormat format);

// The source's audio as the resampler reads it: interleaved samples of
// `channels` channels, samples 0 .. sampleCount - 1. A caller that does not
// know the length yet (a file read in order) gives INT64_MAX and a reader
// that answers silence past the end.
struct SmoothAudioSource {
    SampleFormat format = SampleFormat::Int16;
    int channels = 0;
    std::int64_t sampleCount = 0;
};

// Writes `count` output samples from output sample `start` on into `buffer`
// (count * channels * BytesPerChannelSample bytes, interleaved), each the
// source's sound at timeline position P(s). Reads only source samples
// 0 .. sampleCount - 1, through `read`, never more than
// RemapAudioMaxRequestSamples at once. A count of 0 or less, or a source of
// no channels, writes and reads nothing. An exception from the reader
// passes through; output samples before it may already be written. Safe to
// call from several threads at once; any window, in any order, any number
// of times: a file processed in order calls it for consecutive windows.
void SmoothAudio(const SyncedAudioTimeline& timeline, const SmoothAudioSource& source, void* buffer,
                 std::int64_t start, std::int64_t count, const AudioSourceReader& read);

// The source samples SmoothAudio(timeline, source, ..., start, count, ...)
// will read, known before it runs, as AudioSourceSpans says them of
// RemapAudio: ascending, disjoint spans holding every request it makes, each
// running from a sample it reads to another; inside 0 .. sampleCount - 1.
std::vector<SourceSpan> SmoothAudioSpans(const SyncedAudioTimeline& timeline, const SmoothAudioSource& source,
                                         std::int64_t start, std::int64_t count);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_SMOOTH_AUDIO_H
