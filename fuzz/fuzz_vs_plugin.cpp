// Fuzzes the VapourSynth plugin as a script uses it: the built plugin
// loaded by the minimal VapourSynth core, `Ramp` or `RampAudio` called on
// sources of any frame count, frame rate (variable ones included), audio
// format, rate and length, with any subset of their arguments under any
// value of any map type. Only two things may come out of a call: a node or
// an error in the result map. The node then serves frames anywhere in it.
// A frame missing without an error, a core fatal error (a negative request,
// an audio frame of the wrong length, a frame returned against the rules),
// a crash, a sanitizer report or a leak is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "velocitor/minimal_vs_host.h"

namespace {

constexpr int kMaxRequests = 6;
constexpr int kMaxChannels = 4;

const char* const kArgumentNames[] = {"first_frame", "last_frame",   "start_multiplier", "full_multiplier",
                                      "up_seconds",  "down_seconds", "end_multiplier",   "sync_audio",
                                      "blend_frames"};
const bool kFloatArgument[] = {false, false, true, true, true, true, true, false, false};
constexpr int kArgumentCount = static_cast<int>(sizeof kArgumentNames / sizeof kArgumentNames[0]);

const VSAPI* Api() { return minivs::Api(); }

// The core is kept for the whole run, so that the plugin stays loaded (its
// coverage counters would go with it); each input's nodes are freed after it.
VSCore* g_core = nullptr;

VSNode* DecodeVideo(FuzzInput& in) {
    auto& bytes = in.Bytes();
    minivs::VideoSourceOptions options;
    options.numFrames = bytes.ConsumeIntegralInRange(1, 100000);
    switch (bytes.ConsumeIntegralInRange(0, 3)) {
        case 0:
            options.fpsNum = 0;
            options.fpsDen = bytes.ConsumeIntegralInRange(0, 1);
            break;
        case 1:
            options.fpsNum = bytes.ConsumeIntegralInRange<std::int64_t>(1, INT64_MAX);
            options.fpsDen = 1;
            break;
        default: {
            // In lowest terms, as the core requires.
            std::int64_t num = bytes.ConsumeIntegralInRange<std::int64_t>(1, 1 << 20);
            std::int64_t den = bytes.ConsumeIntegralInRange<std::int64_t>(1, 1 << 12);
            std::int64_t a = num, b = den;
            while (b) a = std::exchange(b, a % b);
            options.fpsNum = num / a;
            options.fpsDen = den / a;
        }
    }
    options.width = bytes.ConsumeIntegralInRange(1, 8);
    options.height = bytes.ConsumeIntegralInRange(1, 4);
    // Formats of each sample type and subsampling, for blend_frames (the
    // subsampled ones need even sizes), and a format that varies.
    static const std::uint32_t kFormats[] = {pfGray8,     pfGray16,   pfGrayH, pfGrayS, pfGray32,
                                             pfYUV420P10, pfYUV444PS, pfRGB24, pfRGBS,  pfNone};
    options.formatId = kFormats[bytes.ConsumeIntegralInRange(0, 9)];
    if (options.formatId == pfYUV420P10) {
        options.width = 2 * bytes.ConsumeIntegralInRange(1, 4);
        options.height = 2 * bytes.ConsumeIntegralInRange(1, 2);
    }
    // Now and then a frame size that varies.
    if (bytes.ConsumeIntegralInRange(0, 15) == 0) options.width = options.height = 0;
    return minivs::MakeVideoSource(g_core, options);
}

VSNode* DecodeAudio(FuzzInput& in) {
    auto& bytes = in.Bytes();
    minivs::AudioSourceOptions options;
    switch (bytes.ConsumeIntegralInRange(0, 3)) {
        case 0: options.bitsPerSample = 16; break;
        case 1: options.bitsPerSample = 24; break;
        case 2: options.bitsPerSample = 32; break;
        default:
            options.sampleType = stFloat;
            options.bitsPerSample = 32;
    }
    options.numChannels = bytes.ConsumeIntegralInRange(1, kMaxChannels);
    options.sampleRate = bytes.ConsumeBool() ? bytes.ConsumeIntegralInRange(1, INT32_MAX)
                                             : bytes.ConsumeIntegralInRange(1, 192000);
    options.numSamples = bytes.ConsumeBool()
                             ? bytes.ConsumeIntegralInRange<std::int64_t>(1, std::int64_t{2147483647} * 3072)
                             : bytes.ConsumeIntegralInRange<std::int64_t>(1, 1 << 22);
    return minivs::MakeAudioSource(g_core, options);
}

// Mostly a value of the argument's own type, now and then one of another
// type, which the core refuses before the plugin runs.
void DecodeArgument(FuzzInput& in, VSMap* map, const char* name, bool isFloat) {
    auto& bytes = in.Bytes();
    const int kind = bytes.ConsumeIntegralInRange(0, 9);
    if (kind < 8) {
        if (isFloat) {
            Api()->mapSetFloat(map, name, in.AnyDouble(), maAppend);
        } else {
            Api()->mapSetInt(map, name, kind < 4 ? in.AnyInt32() : in.AnyInt64(), maAppend);
        }
        return;
    }
    if (kind == 8) {
        Api()->mapSetInt(map, name, in.AnyInt64(), maAppend);
    } else {
        Api()->mapSetFloat(map, name, in.AnyDouble(), maAppend);
    }
}

void Serve(FuzzInput& in, VSNode* node) {
    auto& bytes = in.Bytes();
    const int frames = Api()->getNodeType(node) == mtVideo ? Api()->getVideoInfo(node)->numFrames
                                                           : Api()->getAudioInfo(node)->numFrames;
    for (int i = 0; i < kMaxRequests && bytes.remaining_bytes() > 0; ++i) {
        int n = 0;
        switch (bytes.ConsumeIntegralInRange(0, 2)) {
            case 0: n = bytes.ConsumeIntegralInRange(0, frames - 1); break;
            case 1: n = std::max(0, frames - 1 - bytes.ConsumeIntegralInRange(0, 3)); break;
            default: n = std::min(frames - 1, bytes.ConsumeIntegralInRange(0, 3));
        }
        char error[1024] = "";
        const VSFrame* frame = Api()->getFrame(n, node, error, sizeof error);
        if (!frame && error[0] == '\0') {
            std::fputs("finding: a frame missing without an error\n", stderr);
            std::abort();
        }
        Api()->freeFrame(frame);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    g_core = Api()->createCore(0);
    const std::string error = minivs::LoadPlugin(g_core, VELOCITOR_VS_PLUGIN_PATH);
    if (!error.empty()) {
        std::fprintf(stderr, "the plugin did not load: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    auto& bytes = in.Bytes();
    const bool audio = bytes.ConsumeBool();
    VSNode* video = DecodeVideo(in);
    VSNode* sound = audio ? DecodeAudio(in) : nullptr;
    VSMap* arguments = Api()->createMap();
    if (bytes.ConsumeIntegralInRange(0, 15) != 0) Api()->mapSetNode(arguments, "clip", audio ? sound : video, maAppend);
    if (audio && bytes.ConsumeIntegralInRange(0, 15) != 0) Api()->mapSetNode(arguments, "video", video, maAppend);
    const auto present = bytes.ConsumeIntegral<std::uint16_t>();
    for (int i = 0; i < kArgumentCount; ++i)
        if (present & (1u << i)) DecodeArgument(in, arguments, kArgumentNames[i], kFloatArgument[i]);

    VSMap* out = Api()->invoke(Api()->getPluginByNamespace("velocitor", g_core), audio ? "RampAudio" : "Ramp",
                               arguments);
    if (!Api()->mapGetError(out)) {
        int error = peSuccess;
        VSNode* node = Api()->mapGetNode(out, "clip", 0, &error);
        if (!node || Api()->getNodeType(node) != (audio ? mtAudio : mtVideo)) {
            std::fputs("finding: the call returned neither an error nor its node\n", stderr);
            std::abort();
        }
        Serve(in, node);
        Api()->freeNode(node);
    }
    Api()->freeMap(out);
    Api()->freeMap(arguments);
    Api()->freeNode(sound);
    Api()->freeNode(video);
    const minivs::Census census = minivs::CensusOf(g_core);
    if (census.frames != 0 || census.nodes != 0) {
        std::fputs("finding: frames or nodes outlive their input\n", stderr);
        std::abort();
    }
    return 0;
}
