// Fuzzes the plugin as a script uses it: the built plugin loaded by the
// minimal host, called (Velocitor or VelocitorRamps) on a source clip of any
// properties with any subset of its arguments, of any value and any type,
// arrays of any length and of any values among them. Only two things may
// come out of a call: a clip or a script error (AvisynthError). The clip
// then serves frames, audio windows, parity and cache hints anywhere,
// directly or as the host serves it: behind the host's cache (which sizes
// the audio cache the filter asks for by its bytes per sample), or with
// KillAudio after it. Any other exception, a crash, a sanitizer report or a
// leak is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "velocitor/minimal_host.h"

namespace {

// Larger audio windows add nothing but time per input. The test source
// clip spends time on every channel, even of a zero-byte sample type, so
// audio is only asked of clips whose source has a channel count a clip can
// have (the retimed clip of audio without bytes reports no channels).
constexpr std::int64_t kMaxAudioWindow = 64;
constexpr int kMaxBytesPerSample = 1024;
constexpr int kMaxChannels = 64;
constexpr int kMaxRequests = 8;

constexpr int kMaxArrayValues = 12;

enum class ParameterType { Int, Float, String, Bool, IntArray, FloatArray, StringArray };
struct Parameter {
    const char* name;
    ParameterType type;
};
// Velocitor's and VelocitorRamps' parameters after the clip, in order.
const Parameter kVelocitorParameters[] = {
    {"first_frame", ParameterType::Int},        {"last_frame", ParameterType::Int},
    {"start_multiplier", ParameterType::Float}, {"full_multiplier", ParameterType::Float},
    {"up_seconds", ParameterType::Float},       {"down_seconds", ParameterType::Float},
    {"script_variable", ParameterType::String}, {"end_multiplier", ParameterType::Float},
    {"sync_audio", ParameterType::Bool},        {"ease", ParameterType::String},
    {"smooth_audio", ParameterType::Bool},      {"blend_frames", ParameterType::Bool}};
const Parameter kRampsParameters[] = {
    {"first_frame", ParameterType::IntArray},      {"last_frame", ParameterType::IntArray},
    {"start_multiplier", ParameterType::Float},    {"full_multiplier", ParameterType::FloatArray},
    {"up_seconds", ParameterType::FloatArray},     {"down_seconds", ParameterType::FloatArray},
    {"end_multiplier", ParameterType::FloatArray}, {"ease", ParameterType::StringArray},
    {"script_variable", ParameterType::String},    {"smooth_audio", ParameterType::Bool},
    {"blend_frames", ParameterType::Bool}};
constexpr int kVelocitorParameterCount = sizeof kVelocitorParameters / sizeof kVelocitorParameters[0];
constexpr int kRampsParameterCount = sizeof kRampsParameters / sizeof kRampsParameters[0];

// Keeps the plugin loaded for the whole run: each input gets a fresh
// environment (saved strings and variables would otherwise pile up), and
// unloading the library between inputs would lose its coverage counters.
minihost::Environment* g_keepLoaded = nullptr;

minihost::SourceClipOptions DecodeClip(FuzzInput& in) {
    auto& bytes = in.Bytes();
    minihost::SourceClipOptions clipOptions;
    clipOptions.num_frames = in.AnyInt32();
    clipOptions.fps_numerator = in.AnyUint32();
    clipOptions.fps_denominator = in.AnyUint32();
    clipOptions.width = bytes.ConsumeIntegralInRange(0, 8);
    clipOptions.height = bytes.ConsumeIntegralInRange(1, 4);
    // The host's formats (planar, packed, each depth), or any bits at all.
    static const int kPixelTypes[] = {VideoInfo::CS_Y8,      VideoInfo::CS_YV12,     VideoInfo::CS_YUV420P16,
                                      VideoInfo::CS_YV411,   VideoInfo::CS_YUVA444PS, VideoInfo::CS_RGBAP10,
                                      VideoInfo::CS_RGBPS,   VideoInfo::CS_BGR24,     VideoInfo::CS_BGR64,
                                      VideoInfo::CS_YUY2};
    clipOptions.pixel_type = bytes.ConsumeBool() ? kPixelTypes[bytes.ConsumeIntegralInRange(0, 9)] : in.AnyInt32();
    clipOptions.audio_samples_per_second = in.AnyInt32();
    static const int kSampleTypes[] = {SAMPLE_INT8, SAMPLE_INT16, SAMPLE_INT24, SAMPLE_INT32, SAMPLE_FLOAT};
    clipOptions.sample_type = bytes.ConsumeBool() ? kSampleTypes[bytes.ConsumeIntegralInRange(0, 4)] : in.AnyInt32();
    clipOptions.nchannels = bytes.ConsumeBool() ? bytes.ConsumeIntegralInRange(0, 8) : in.AnyInt32();
    if (bytes.ConsumeBool()) clipOptions.num_audio_samples = in.AnyInt64();
    return clipOptions;
}

// A value for a parameter: mostly of the parameter's own type (for an
// array: an array of values mostly of its elements' type, or one such value
// alone), otherwise of any type the script language has. Strings live in
// `strings` until the call has saved them: a deque, whose strings stay where
// they are as more are added (a vector's would move, and the values would
// point at freed memory).
AVSValue DecodeValue(FuzzInput& in, ParameterType type, const PClip& clip, std::deque<std::string>& strings,
                     const char* name) {
    auto& bytes = in.Bytes();
    const int kind = bytes.ConsumeIntegralInRange(0, 9);
    // The ease mostly by one of its names, so that the calls get past its check.
    if (kind < 4 && type == ParameterType::String && std::string(name) == "ease")
        return AVSValue(kind < 2 ? "smooth" : "linear");
    if (kind < 5) {
        switch (type) {
            case ParameterType::IntArray:
            case ParameterType::FloatArray:
            case ParameterType::StringArray: {
                const ParameterType element = type == ParameterType::IntArray     ? ParameterType::Int
                                              : type == ParameterType::FloatArray ? ParameterType::Float
                                                                                  : ParameterType::String;
                if (kind == 4) return DecodeValue(in, element, clip, strings, name);
                std::vector<AVSValue> values(static_cast<std::size_t>(bytes.ConsumeIntegralInRange(0, kMaxArrayValues)));
                for (AVSValue& value : values) value = DecodeValue(in, element, clip, strings, name);
                return AVSValue(values.data(), static_cast<int>(values.size()));
            }
            case ParameterType::Int: return AVSValue(in.AnyInt32());
            case ParameterType::Float:
                if (kind == 0) return AVSValue(static_cast<float>(in.AnyDouble()));
                if (kind == 1) return AVSValue(in.AnyInt32());
                return AVSValue(in.AnyDouble());
            case ParameterType::String:
                strings.push_back(in.AnyString(24));
                return AVSValue(strings.back().c_str());
            case ParameterType::Bool: return AVSValue(bytes.ConsumeBool());
        }
    }
    switch (kind) {
        case 5: return AVSValue(in.AnyInt64());
        case 6: return AVSValue(bytes.ConsumeBool());
        case 7: strings.push_back(in.AnyString(24)); return AVSValue(strings.back().c_str());
        case 8: return AVSValue(clip);
        default: return AVSValue();
    }
}

struct ScriptCall {
    std::string function;
    std::vector<AVSValue> positional;
    std::vector<minihost::NamedArg> named;
};

// The clip first, then a positional prefix of the parameters, then any
// subset of the rest by name; now and then a name that does not exist or
// one that repeats.
ScriptCall DecodeCall(FuzzInput& in, const PClip& clip, std::deque<std::string>& strings) {
    auto& bytes = in.Bytes();
    ScriptCall call;
    static const char* const kFunctions[] = {"libvelocitor_Velocitor", "Velocitor", "VelocitorRamps",
                                             "libvelocitor_VelocitorRamps"};
    const int function = bytes.ConsumeIntegralInRange(0, 3);
    call.function = kFunctions[function];
    const Parameter* parameters = function < 2 ? kVelocitorParameters : kRampsParameters;
    const int count = function < 2 ? kVelocitorParameterCount : kRampsParameterCount;
    if (bytes.ConsumeIntegralInRange(0, 15) != 0) call.positional.emplace_back(clip);
    const int positional = bytes.ConsumeIntegralInRange(0, count);
    const auto named = bytes.ConsumeIntegral<std::uint16_t>();
    for (int i = 0; i < count; ++i) {
        if (i < positional) {
            call.positional.push_back(DecodeValue(in, parameters[i].type, clip, strings, parameters[i].name));
        } else if (named & (1u << i)) {
            call.named.push_back(
                {parameters[i].name, DecodeValue(in, parameters[i].type, clip, strings, parameters[i].name)});
        }
    }
    switch (bytes.ConsumeIntegralInRange(0, 31)) {
        case 0: call.named.push_back({in.AnyString(16), AVSValue(1)}); break;
        case 1:
            if (!call.named.empty()) call.named.push_back(call.named.front());
            break;
        default: break;
    }
    return call;
}

std::int32_t FramePosition(FuzzInput& in, const VideoInfo& vi) {
    if (in.Bytes().ConsumeBool()) return in.AnyInt32();
    const std::int32_t anchors[] = {0, vi.num_frames - (vi.num_frames > INT32_MIN ? 1 : 0), vi.num_frames};
    return in.Near(anchors[in.Bytes().ConsumeIntegralInRange(0, 2)]);
}

std::int64_t SamplePosition(FuzzInput& in, const VideoInfo& vi) {
    if (in.Bytes().ConsumeBool()) return in.AnyInt64();
    const std::int64_t anchors[] = {0, vi.num_audio_samples, vi.num_audio_samples / 2};
    return in.Near(anchors[in.Bytes().ConsumeIntegralInRange(0, 2)]);
}

// The host hands GetAudio a buffer of count samples of all channels; the
// vector is sized exactly so that AddressSanitizer sees any write past it.
void RequestAudio(FuzzInput& in, const PClip& clip, const VideoInfo& vi, const VideoInfo& sourceVi,
                  IScriptEnvironment* env) {
    const int bytesPerSample = vi.BytesPerAudioSample();
    if (bytesPerSample < 0 || bytesPerSample > kMaxBytesPerSample || vi.nchannels > kMaxChannels ||
        sourceVi.nchannels > kMaxChannels)
        return;
    const std::int64_t start = SamplePosition(in, vi);
    const std::int64_t count = in.Bytes().ConsumeIntegralInRange<std::int64_t>(-1, kMaxAudioWindow);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max<std::int64_t>(count, 0) * bytesPerSample));
    clip->GetAudio(buffer.data(), start, count, env);
}

// The filter itself, the filter behind the host's cache, or that cache
// behind KillAudio and its own cache, as in Velocitor(...).KillAudio().
PClip AsServed(FuzzInput& in, const PClip& filter) {
    switch (in.Bytes().ConsumeIntegralInRange(0, 2)) {
        case 1: return minihost::Cache(filter);
        case 2: return minihost::Cache(minihost::KillAudio(minihost::Cache(filter)));
        default: return filter;
    }
}

void Serve(FuzzInput& in, const PClip& clip, const VideoInfo& sourceVi, IScriptEnvironment* env) {
    const VideoInfo vi = clip->GetVideoInfo();
    auto& bytes = in.Bytes();
    for (int i = 0; i < kMaxRequests && bytes.remaining_bytes() > 0; ++i) {
        try {
            switch (bytes.ConsumeIntegralInRange(0, 7)) {
                case 0: (void)clip->GetParity(FramePosition(in, vi)); break;
                case 1: (void)clip->SetCacheHints(in.AnyInt32(), in.AnyInt32()); break;
                case 2:
                case 3:
                case 4: RequestAudio(in, clip, vi, sourceVi, env); break;
                default:
                    if (!clip->GetFrame(FramePosition(in, vi), env)) {
                        std::fputs("finding: GetFrame returned no frame\n", stderr);
                        std::abort();
                    }
            }
        } catch (const AvisynthError&) {
            // An error the host raised while serving is a script error too.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    g_keepLoaded = new minihost::Environment();
    g_keepLoaded->LoadPlugin(VELOCITOR_PLUGIN_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    auto env = std::make_unique<minihost::Environment>();
    env->LoadPlugin(VELOCITOR_PLUGIN_PATH);
    {
        const PClip source = minihost::MakeSourceClip(DecodeClip(in));
        std::deque<std::string> strings;
        const ScriptCall call = DecodeCall(in, source, strings);
        AVSValue result;
        try {
            result = env->Call(call.function, call.positional, call.named);
        } catch (const AvisynthError&) {
            return 0;
        }
        if (!result.IsClip()) {
            std::fprintf(stderr, "finding: %s returned something other than a clip\n", call.function.c_str());
            std::abort();
        }
        Serve(in, AsServed(in, result.AsClip()), source->GetVideoInfo(), env.get());
    }
    return 0;
}
