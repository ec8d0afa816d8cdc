// The least VapourSynth core that runs a plugin for real, for tests and
// benchmarks: its VSAPI table (API 4.0, every entry), maps, frames with
// properties, video and audio nodes of filters, and frame requests the way
// the real core makes them: an initial activation in which the filter asks
// for the frames it needs, then one with all of them ready (or an error
// activation when one failed), from as many threads as ask at once.
//
// Core behaviour it keeps (see the host notes): requests past a node's end
// are clamped to its last frame, a negative request ends the process, a
// frame returned against the rules (none without an error, a frame with an
// error or with requests outstanding, a frame of another format, size or
// audio length than declared) ends the process, and so does a failed map
// read without an error pointer. A node that another filter declared with
// rpGeneral keeps a small cache of the frames it produced, and the cache
// answers repeated requests without calling the filter again.
//
// It is built against the VapourSynth4.h the project selects (the stand-in,
// or a real one), and fills the table entry by entry by name, so it matches
// either header.
#ifndef VELOCITOR_MINIMAL_VS_HOST_H
#define VELOCITOR_MINIMAL_VS_HOST_H

#include <VapourSynth4.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace minivs {

// The core's table, the one every plugin callback receives.
const VSAPI* Api();

// Loads the plugin at `path` into `core` as core.std.LoadPlugin does:
// opens the library, calls its VapourSynthPluginInit2 with the plugin
// table and checks what it configured. Empty on success, else the core's
// message (the library is unloaded again).
std::string LoadPlugin(VSCore* core, const std::string& path);

// Every message logged through the core, "<type>: <text>", in order.
std::vector<std::string> Messages(VSCore* core);

// What a core holds right now: frames, nodes and functions alive,
// and how many times a shared plane was copied because someone asked to
// write to it.
struct Census {
    std::int64_t frames = 0;
    std::int64_t nodes = 0;
    std::int64_t functions = 0;
    std::int64_t planeCopies = 0;
};
Census CensusOf(VSCore* core);

// A filter node as the core sees it.
struct NodeFacts {
    std::string name;
    int filterMode = 0;
    // Each dependency's node name and request pattern.
    std::vector<std::pair<std::string, int>> dependencies;
};
NodeFacts FactsOf(VSNode* node);

// Frame numbers that filters asked of `node` with requestFrameFilter, as
// they asked them (before clamping), in order of arrival; and how many
// times the node's filter was called, over all activations.
std::vector<int> RequestsOf(VSNode* node);
std::int64_t ActivationsOf(VSNode* node);
void ClearRecords(VSNode* node);

// ---- Source nodes -----------------------------------------------------------

// Writes row y of plane `plane` of frame n: `rowBytes` bytes, the plane's
// width times the format's bytes per sample.
using PixelWriter = std::function<void(int n, int plane, int y, int rowBytes, std::uint8_t* row)>;

// A video source whose frame n carries n: every row of every plane holds the
// bytes of uint32 n little-endian, repeated (byte x of a row is byte x % 4
// of n), unless `pixels` writes them; the frame has the properties
// _DurationNum, _DurationDen (the rate's inverse) and SourceFrame (n).
// Asking for failingFrame gives the error "VideoSource: this frame cannot be
// read". A formatId of pfNone makes a clip whose format varies, and a width
// and height of 0 one whose size varies, as the core declares them; their
// frames are Gray8 and 16x4 where the clip does not say.
struct VideoSourceOptions {
    int numFrames = 100;
    std::int64_t fpsNum = 24;
    std::int64_t fpsDen = 1;
    int width = 16;
    int height = 4;
    std::uint32_t formatId = pfGray8;
    int failingFrame = -1;
    PixelWriter pixels;  // empty: the frame number
};
VSNode* MakeVideoSource(VSCore* core, const VideoSourceOptions& options);

// The frame number a video source frame carries, read from plane 0.
int FrameNumberOf(const VSFrame* frame);

// Writes `count` samples of `channel` from source sample `first` on.
using SampleWriter = std::function<void(int channel, std::int64_t first, int count, std::uint8_t* out)>;

// An audio source of `numChannels` channels (layout: the first
// numChannels channels). By default sample s of channel c carries (s, c),
// as the AviSynth+ minimal host's source audio does at the same width:
//   16-bit int:  (s mod 2^12) << 4 | (c mod 16)
//   24-bit int:  ((s mod 2^16) << 8 | (c mod 256)) << 8, in 32 bits
//   32-bit int:  (s mod 2^24) << 8 | (c mod 256)
//   float:       ((s mod 2^17) * 64 + (c mod 64)) / 2^23
// Asking for failingFrame gives the error "AudioSource: this frame cannot
// be read". With keepFrames each audio frame is made once and then shared.
struct AudioSourceOptions {
    int sampleType = stInteger;
    int bitsPerSample = 16;
    int numChannels = 2;
    int sampleRate = 48000;
    std::int64_t numSamples = 48000;
    int failingFrame = -1;
    bool keepFrames = false;
    SampleWriter samples;  // empty: the default above
};
VSNode* MakeAudioSource(VSCore* core, const AudioSourceOptions& options);

// The default samples of a source of `format`.
void DefaultSamples(const VSAudioFormat& format, int channel, std::int64_t first, int count, std::uint8_t* out);

}  // namespace minivs

#endif  // VELOCITOR_MINIMAL_VS_HOST_H
