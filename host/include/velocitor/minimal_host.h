// The least host that runs a class-based filter plugin for real: it loads the
// plugin with dlopen, calls AvisynthPluginInit3 with its own linkage table
// (or, in a program that links the host's C interface, library
// velocitor_minimal_host_c, a C plugin's entry point),
// keeps the registered functions, binds script arguments to their parameter
// strings, keeps variables and saved strings, carries frame properties, and
// offers source, recording and caching clips for tests and tools.
//
// Everything here is built against the stand-in avisynth.h next to this file;
// the host program linking this library gets its definition of AVS_linkage.
#ifndef VELOCITOR_MINIMAL_HOST_H
#define VELOCITOR_MINIMAL_HOST_H

#include <avisynth.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace minihost {

// The host's linkage table: the one handed to every plugin it loads and the
// one the host program's own AVS_linkage points at.
const AVS_Linkage* Linkage();

// ThrowError formats into a buffer of this many bytes (terminator included);
// longer messages are cut, never overrun.
constexpr std::size_t kMaxErrorMessageBytes = 4096;

// A named argument of a call.
struct NamedArg {
    std::string name;
    AVSValue value;
};

// A function registered with AddFunction.
struct FunctionInfo {
    std::string name;    // as registered, or "<plugin base name>_<name>"
    std::string params;  // the parameter string
    IScriptEnvironment::ApplyFunc apply = nullptr;
    void* user_data = nullptr;
    std::string plugin_path;  // empty when registered by the host program
};

// A concrete environment. Thread-safe: variables, saved strings, the function
// table and the record of property calls are each behind a lock.
//
// Script values hold strings by pointer, as in the real host: a string put
// into a variable or a return value must live in storage the environment owns
// (SaveString). Call and Invoke save the strings of the arguments they bind.
class Environment final : public IScriptEnvironment {
public:
    explicit Environment(int interface_version = AVISYNTH_INTERFACE_VERSION);
    ~Environment() override;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The interface version the host claims; CheckVersion compares with it,
    // and frame-property services refuse to run below the version that
    // introduced them (8, and 9 for MakePropertyWritable).
    int InterfaceVersion() const;
    void SetInterfaceVersion(int version);

    // dlopen(RTLD_NOW | RTLD_LOCAL) (LoadLibrary on Windows), then the first
    // entry point the library exports, in the real host's order:
    // AvisynthPluginInit3(this, Linkage()), else avisynth_c_plugin_init2
    // (looked for from interface version 11 on) or avisynth_c_plugin_init,
    // run through the host's C interface (velocitor/minimal_host_c.h; an
    // AvisynthError when the program does not link it). Returns the plugin's
    // description; a library that cannot be opened or lacks every entry
    // point is an AvisynthError. Functions the plugin adds are
    // also registered under "<base name>_<name>", the base name being the
    // file name without its last extension (libvelocitor for libvelocitor.so).
    // Libraries stay loaded until the environment is destroyed: release every
    // clip a plugin made before that.
    std::string LoadPlugin(const std::string& path);

    // Introspection of registered functions (names compare case-insensitively).
    std::optional<FunctionInfo> FindFunction(const std::string& name) const;
    std::vector<FunctionInfo> Functions() const;

    // Binds positional and named arguments to the function's parameter string
    // and calls it. Positional arguments fill the parameters in order; named
    // ones match "[name]" parameters; absent optional ones are void. An int
    // (or a long in range) is accepted for an int; an int, long, float or
    // double for a float, passed on as a double. A typed array parameter
    // ("[first_frame]i*", "i+": script arrays, AviSynth+ 3.6 and interface 8
    // on) takes an array of its type, `[]` too (not for "+"), and a single
    // value as an array of one; ints in a float array stay ints, as in the
    // real host. Unknown functions, unknown
    // names, wrong types, too many arguments, a required argument missing or
    // an argument given twice are an AvisynthError naming the function, and
    // the function is not called.
    AVSValue Call(const std::string& name, const std::vector<AVSValue>& positional = {},
                  const std::vector<NamedArg>& named = {});

    // Keeps `object` until the environment goes, released before the
    // plugins are unloaded: for host-side state that belongs to it.
    void KeepAlive(std::shared_ptr<void> object);

    // The variable's value, without the NotFound exception of GetVar.
    std::optional<AVSValue> FindVar(const std::string& name) const;
    // The name pointer the variable table keeps as the variable's key: the
    // first one SetVar (or SetGlobalVar) was given for that name.
    const char* VariableKey(const std::string& name) const;

    // Every frame-property service call (getFramePropsRO/RW, prop*,
    // MakePropertyWritable) in order, by method name.
    std::vector<std::string> PropertyCalls() const;
    std::size_t PropertyCallCount() const;
    // Versions asked of CheckVersion, in order.
    std::vector<int> CheckVersionCalls() const;
    void ClearCallRecords();

    // IScriptEnvironment
    void __stdcall CheckVersion(int version = AVISYNTH_INTERFACE_VERSION) override;
    int __stdcall GetCPUFlags() override;
    char* __stdcall SaveString(const char* s, int length = -1) override;
    char* Sprintf(const char* fmt, ...) override;
    void ThrowError(const char* fmt, ...) override;
    void __stdcall AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) override;
    bool __stdcall FunctionExists(const char* name) override;
    AVSValue __stdcall Invoke(const char* name, const AVSValue args, const char* const* arg_names = 0) override;
    AVSValue __stdcall GetVar(const char* name) override;
    bool __stdcall SetVar(const char* name, const AVSValue& val) override;
    bool __stdcall SetGlobalVar(const char* name, const AVSValue& val) override;
    PVideoFrame __stdcall NewVideoFrame(const VideoInfo& vi, int align = 64) override;
    bool __stdcall MakeWritable(PVideoFrame* pvf) override;

    const AVSMap* __stdcall getFramePropsRO(const PVideoFrame& frame) override;
    AVSMap* __stdcall getFramePropsRW(PVideoFrame& frame) override;
    int __stdcall propNumKeys(const AVSMap* map) override;
    const char* __stdcall propGetKey(const AVSMap* map, int index) override;
    int __stdcall propNumElements(const AVSMap* map, const char* key) override;
    char __stdcall propGetType(const AVSMap* map, const char* key) override;
    int64_t __stdcall propGetInt(const AVSMap* map, const char* key, int index, int* error) override;
    double __stdcall propGetFloat(const AVSMap* map, const char* key, int index, int* error) override;
    const char* __stdcall propGetData(const AVSMap* map, const char* key, int index, int* error) override;
    int __stdcall propGetDataSize(const AVSMap* map, const char* key, int index, int* error) override;
    int __stdcall propDeleteKey(AVSMap* map, const char* key) override;
    int __stdcall propSetInt(AVSMap* map, const char* key, int64_t i, int append) override;
    int __stdcall propSetFloat(AVSMap* map, const char* key, double d, int append) override;
    int __stdcall propSetData(AVSMap* map, const char* key, const char* d, int length, int append) override;
    bool __stdcall MakePropertyWritable(PVideoFrame* pvf) override;
    PVideoFrame __stdcall NewVideoFrameP(const VideoInfo& vi, const PVideoFrame* prop_src, int align = 64) override;

private:
    // `value` with every string in it, also inside arrays, in saved storage.
    AVSValue WithSavedStrings(const AVSValue& value);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---- Frames -------------------------------------------------------------
//
// A frame of this host has the planes of its clip's pixel_type as the real
// host lays them out: Y, U, V (and A) for planar YUV(A), at the format's
// subsampling; G, B, R (and A) for planar RGB(A); one plane of width x
// height pixels for the packed formats (2 bytes a pixel for YUY2, 3, 4, 6
// and 8 for RGB24, RGB32, RGB48 and RGB64); samples of 1, 2 (10 to 16 bits)
// or 4 (float) bytes. A pixel_type of 0 is one 8-bit plane of width x height
// bytes. Rows are `pitch` bytes apart, each plane starts 64-byte aligned,
// a frame is at most 256 MiB (a larger one is an AvisynthError, also from
// source clips).

struct PixelView {
    const uint8_t* data = nullptr;
    int pitch = 0;
    int row_size = 0;
    int height = 0;
};
// A plane by its name (PLANAR_Y, ...; 0 for the first); empty where the
// frame has no such plane.
PixelView PixelsOf(const PVideoFrame& frame, int plane = 0);
// Write access without any copy-on-write: for tests that build frames.
uint8_t* WritablePixelsOf(const PVideoFrame& frame, int plane = 0);
// True when both handles show the same pixel memory.
bool SharePixels(const PVideoFrame& a, const PVideoFrame& b);
// True when both handles refer to one frame object (and so one property set).
bool SameFrame(const PVideoFrame& a, const PVideoFrame& b);

// The values of one property key, of the key's single type.
using PropertyValues = std::variant<std::vector<int64_t>, std::vector<double>, std::vector<std::string>>;
// A snapshot of the frame's properties, read without going through an
// environment (so it is not recorded as a property call).
std::map<std::string, PropertyValues> PropertiesOf(const PVideoFrame& frame);

// ---- Source clips ---------------------------------------------------------

// What a source clip's pixels hold.
enum class SourcePixels {
    // Every row of every plane holds the bytes of uint32 n little-endian,
    // repeated (byte x of a row is byte x % 4 of n).
    FrameNumber,
    // Each sample a different value, a hash of (frame, plane, sample in the
    // row, row): integers over the whole range of the clip's bit depth,
    // floats from -0.25 to 1.25 in steps of 1.5 / 2^20.
    Varied,
};

struct SourceClipOptions {
    int num_frames = 100;
    unsigned fps_numerator = 24;
    unsigned fps_denominator = 1;
    int width = 16;
    int height = 4;
    int pixel_type = 0;
    int audio_samples_per_second = 0;  // 0: no audio
    int sample_type = SAMPLE_INT16;
    int nchannels = 0;
    // Default: vi.AudioSamplesFromFrames(num_frames) when the clip has audio.
    std::optional<int64_t> num_audio_samples;
    SourcePixels pixels = SourcePixels::FrameNumber;
};

// A source clip of `num_frames` frames at fps_numerator/fps_denominator with
// `nchannels` channels of `sample_type` audio at `audio_samples_per_second`,
// or without audio, and so without channels, when that rate is 0; the other
// fields keep their defaults.
SourceClipOptions ClipOptions(int num_frames, unsigned fps_numerator, unsigned fps_denominator,
                        int audio_samples_per_second, int sample_type = SAMPLE_INT16, int nchannels = 2);

// The clip properties a source made from `clipOptions` reports.
VideoInfo SourceVideoInfo(const SourceClipOptions& clipOptions);

// A clip whose frame n carries n and whose audio sample s of channel c
// carries (s, c), for every n and s asked, inside the clip or not:
//
// Frame n: the planes of the clip's format, their samples as `pixels` says.
// Frames narrower than 4 bytes, and frames of varied pixels, keep n beside
// the pixels; FrameNumberOf reads it either way.
//
// Audio, per channel sample, with s taken modulo the period (two's complement
// low bits, so negative indices wrap) and c modulo the channel field:
//   SAMPLE_INT8   1 byte :  (s mod 32)  << 3 | (c mod 8)
//   SAMPLE_INT16  2 bytes:  (s mod 2^12) << 4 | (c mod 16)
//   SAMPLE_INT24  3 bytes:  (s mod 2^16) << 8 | (c mod 256)
//   SAMPLE_INT32  4 bytes:  (s mod 2^24) << 8 | (c mod 256)
//   integers stored little-endian as their unsigned bit pattern;
//   SAMPLE_FLOAT  float  :  ((s mod 2^17) * 64 + (c mod 64)) / 2^23, exact, in [0, 1).
// Any other sample type has 0 bytes per sample. Channels are interleaved.
// The first requests compute every sample; once a clip has delivered as many
// samples as one period of all its channels holds (and that is at most
// 8 MiB), it copies them from such a table instead, the same bytes at a
// fraction of the cost. GetParity(n) answers n odd. SetCacheHints answers 0.
PClip MakeSourceClip(const SourceClipOptions& clipOptions);

// The bytes channel `channel` of source sample `source_index` holds:
// BytesPerChannelSample(sample_type) bytes written to `out`.
void ExpectedChannelSample(int sample_type, int64_t source_index, int channel, uint8_t* out);
// All channels of one source sample: BytesPerAudioSample bytes.
std::vector<uint8_t> ExpectedSample(const SourceClipOptions& clipOptions, int64_t source_index);
// `count` consecutive source samples from `start`.
std::vector<uint8_t> ExpectedSamples(const SourceClipOptions& clipOptions, int64_t start, int64_t count);

// The frame number a source frame carries (read from its pixels when it has
// four of them). AvisynthError for a frame no source clip made.
int FrameNumberOf(const PVideoFrame& frame);

// 1, 2, 3, 4, 4 for the five sample types, 0 for any other.
int BytesPerChannelSample(int sample_type);

// ---- Recording clip ------------------------------------------------------

struct AudioRequest {
    int64_t start;
    int64_t count;
    bool operator==(const AudioRequest& o) const { return start == o.start && count == o.count; }
};
struct CacheHintRequest {
    int hint;
    int frame_range;
    bool operator==(const CacheHintRequest& o) const { return hint == o.hint && frame_range == o.frame_range; }
};

// Passes every request to its child and records it, from any thread.
class RecordingClip final : public IClip {
public:
    enum class Kind { Frame, Audio, Parity, CacheHints };
    struct Request {
        Kind kind;
        int64_t first;   // frame n, audio start, parity n, hint
        int64_t second;  // audio count, hint frame_range; 0 otherwise
    };

    explicit RecordingClip(PClip child);

    std::vector<int> FrameRequests() const;
    std::vector<AudioRequest> AudioRequests() const;
    std::vector<int> ParityRequests() const;
    std::vector<CacheHintRequest> CacheHintRequests() const;
    std::vector<Request> Requests() const;  // all, in arrival order
    void Clear();

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;
    bool __stdcall GetParity(int n) override;
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override;
    int __stdcall SetCacheHints(int cachehints, int frame_range) override;
    const VideoInfo& __stdcall GetVideoInfo() override;
    ~RecordingClip() override;

private:
    struct State;
    PClip child_;
    std::unique_ptr<State> state_;
};

// A recording clip around `child`, with its handle.
struct Recorded {
    PClip clip;
    RecordingClip* recorder;
};
Recorded Record(PClip child);

// ---- Cache clip ----------------------------------------------------------

// What one audio request through the real host's cache costs on top of the
// samples it carries (AviSynth+ 3.7.5 on Linux x86-64: a filter making one
// request per output sample spends about 92 ns per sample, some 85 ns more
// than its samples cost).
constexpr std::chrono::nanoseconds kCacheAudioRequestCost{85};

// Stands in front of a filter as the real host's cache does: frame numbers
// are clamped to 0 .. num_frames - 1, a frame already delivered is served
// again without asking the child (and the cache keeps a reference to it),
// hints 220, 240 and 260 are answered here (0) and not passed on, CACHE_IS_CACHE_REQ
// answers CACHE_IS_CACHE_ANS; audio outside 0 .. num_audio_samples - 1 is
// silence (zero bytes) and not asked of the child, the rest is asked in one
// request, and a count of 0 or less returns at once. Requests near cached
// audio are not widened as the real cache widens them.
//
// Like the real host wrapping a new filter, it asks the child once, when
// made, the hints of HostQueries() in that order and keeps the answers. A
// child answering CACHE_GETCHILD_AUDIO_MODE with CACHE_AUDIO gets an audio
// cache, sized on the first frame or audio request by dividing 256 KiB by
// the child's BytesPerAudioSample() as the real cache does, without a guard:
// for samples of 0 bytes that request kills the process with SIGFPE.
//
// Every audio request of one sample or more costs at least
// kCacheAudioRequestCost before its samples are copied, as a request through
// the real host's cache costs about that much on top of its samples: the
// request costs of an audio routine show here as they would there.
class CacheClip final : public IClip {
public:
    explicit CacheClip(PClip child);

    // CACHE_GET_MTMODE, 1000 (to be answered 0), 602, 601,
    // CACHE_GETCHILD_AUDIO_MODE, CACHE_GETCHILD_AUDIO_SIZE.
    static std::vector<int> HostQueries();
    // The child's answer to each of HostQueries(), as (hint, answer).
    std::vector<std::pair<int, int>> ChildAnswers() const;
    // Samples the audio cache starts with (sizing it now if no request has
    // yet); 0 when the child asked for none.
    int64_t AudioCacheSamples();

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override;
    bool __stdcall GetParity(int n) override;
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override;
    int __stdcall SetCacheHints(int cachehints, int frame_range) override;
    const VideoInfo& __stdcall GetVideoInfo() override;
    ~CacheClip() override;

private:
    void SizeAudioCache();

    struct State;
    PClip child_;
    std::unique_ptr<State> state_;
};

PClip Cache(PClip child);

// ---- KillAudio -----------------------------------------------------------

// The host's KillAudio after `child`: the same frames and parity, an audio
// rate and length of 0, GetAudio writing nothing and asking nothing of the
// child, every cache hint answered 0. Wrap it in Cache as the host does.
PClip KillAudio(PClip child);

}  // namespace minihost

#endif  // VELOCITOR_MINIMAL_HOST_H
