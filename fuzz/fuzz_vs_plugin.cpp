// Fuzzes the VapourSynth plugin as a script uses it: the built plugin
// loaded by the minimal VapourSynth core, any of its functions called on
// sources of any frame count, frame rate (variable ones included), audio
// format, rate and length, with any subset of the function's arguments under
// any value of any map type, arrays of any length among them. The functions
// and their arguments are read from what the plugin registered, so a new
// parameter of the layer's list (or a new function) reaches the fuzzer by
// itself. Only two things may come out of a call: a node or an error in the
// result map. The node then serves frames anywhere in it. A frame missing
// without an error, a core fatal error (a negative request, an audio frame
// of the wrong length, a frame returned against the rules), a crash, a
// sanitizer report or a leak is a finding; so is a chain call of one ramp
// that differs from the single-ramp call of the same arguments.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "velocitor/frontend/ease.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/vapoursynth_functions.h"
#include "velocitor/minimal_vs_host.h"

namespace {

constexpr int kMaxRequests = 6;
constexpr int kMaxChannels = 4;
// Ramps a plausible chain has; values a decoded array holds at most.
constexpr int kMaxPlannedRamps = 5;
constexpr int kMaxArrayValues = 14;

const VSAPI* Api() { return minivs::Api(); }

// The core is kept for the whole run, so that the plugin stays loaded (its
// coverage counters would go with it); each input's nodes are freed after it.
VSCore* g_core = nullptr;
VSPlugin* g_plugin = nullptr;

// What a plausible value of an argument is, by the layer's description of
// the parameter of that name.
enum class Meaning { Node, Frame, Speed, Seconds, Flag, Name, Other };

struct Argument {
    std::string name;
    int type = ptUnset;  // ptInt, ptFloat, ptData, ptVideoNode, ptAudioNode
    bool array = false;
    Meaning meaning = Meaning::Other;
};

struct Function {
    std::string name;
    std::vector<Argument> arguments;  // in the order the plugin registered them
};
std::vector<Function> g_functions;  // by name

Meaning MeaningOf(const std::string& name, int type) {
    if (type == ptVideoNode || type == ptAudioNode) return Meaning::Node;
    const velocitor::ScriptParameter* parameter = velocitor::ScriptParameterNamed(name);
    if (!parameter) return Meaning::Other;
    switch (parameter->Type()) {
        case velocitor::ParameterType::Int: return Meaning::Frame;
        case velocitor::ParameterType::Bool: return Meaning::Flag;
        case velocitor::ParameterType::String: return Meaning::Name;
        case velocitor::ParameterType::Float:
            return name.size() >= 8 && name.compare(name.size() - 8, 8, "_seconds") == 0 ? Meaning::Seconds
                                                                                        : Meaning::Speed;
        case velocitor::ParameterType::Clip: break;
    }
    return Meaning::Other;
}

// "clip:vnode;first_frame:int[]:opt:empty;...": the core's argument string.
std::vector<Argument> ParseArguments(const std::string& text) {
    std::vector<Argument> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = part.find(':');
        if (colon == std::string::npos) continue;
        Argument argument;
        argument.name = part.substr(0, colon);
        std::string type = part.substr(colon + 1, part.find(':', colon + 1) - colon - 1);
        if (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
            argument.array = true;
            type.resize(type.size() - 2);
        }
        if (type == "int") argument.type = ptInt;
        else if (type == "float") argument.type = ptFloat;
        else if (type == "data") argument.type = ptData;
        else if (type == "vnode") argument.type = ptVideoNode;
        else if (type == "anode") argument.type = ptAudioNode;
        argument.meaning = MeaningOf(argument.name, argument.type);
        arguments.push_back(argument);
    }
    return arguments;
}

const Function* FunctionNamed(std::string_view name) {
    for (const Function& function : g_functions)
        if (function.name == name) return &function;
    return nullptr;
}

const Argument* ArgumentNamed(const Function& function, std::string_view name) {
    for (const Argument& argument : function.arguments)
        if (argument.name == name) return &argument;
    return nullptr;
}

bool IsAudioFunction(const Function& function) {
    return !function.arguments.empty() && function.arguments.front().type == ptAudioNode;
}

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

// The ramps a plausible call describes: 1 to kMaxPlannedRamps of them, the
// first and last frames of each in increasing order inside the clip
// (first_frame takes the even ones, last_frame the odd ones).
struct Plan {
    int ramps = 1;
    std::vector<int> frames;
};

Plan DecodePlan(FuzzInput& in, int clipFrames) {
    auto& bytes = in.Bytes();
    Plan plan;
    plan.ramps = bytes.ConsumeIntegralInRange(1, kMaxPlannedRamps);
    for (int i = 0; i < 2 * plan.ramps; ++i) plan.frames.push_back(bytes.ConsumeIntegralInRange(0, clipFrames - 1));
    std::sort(plan.frames.begin(), plan.frames.end());
    return plan;
}

// The nodes an input may hand over, of either type.
struct Nodes {
    VSNode* video = nullptr;
    VSNode* audio = nullptr;
    VSNode* Of(int type) const { return type == ptAudioNode && audio ? audio : video; }
    VSNode* Other(int type) const { return type == ptAudioNode ? video : (audio ? audio : video); }
};

// Any value of the map type `type`.
void SetAny(FuzzInput& in, VSMap* map, const char* key, int type, const Nodes& nodes) {
    switch (type) {
        case ptInt:
            Api()->mapSetInt(map, key, in.Bytes().ConsumeBool() ? in.AnyInt32() : in.AnyInt64(), maAppend);
            return;
        case ptFloat: Api()->mapSetFloat(map, key, in.AnyDouble(), maAppend); return;
        case ptData: {
            const std::string text = in.AnyString(24);
            Api()->mapSetData(map, key, text.data(), static_cast<int>(text.size()), dtUtf8, maAppend);
            return;
        }
        default: Api()->mapSetNode(map, key, nodes.Of(type), maAppend); return;
    }
}

// A value a user would write for an argument of that meaning.
void SetPlausible(FuzzInput& in, VSMap* map, const Argument& argument, const Plan& plan, const Nodes& nodes,
                  int element) {
    auto& bytes = in.Bytes();
    const char* key = argument.name.c_str();
    switch (argument.meaning) {
        case Meaning::Frame: {
            const bool last = argument.name == "last_frame";
            const std::size_t index = std::min<std::size_t>(2 * static_cast<std::size_t>(element) + (last ? 1 : 0),
                                                            plan.frames.size() - 1);
            Api()->mapSetInt(map, key, plan.frames[index], maAppend);
            return;
        }
        case Meaning::Speed:
            Api()->mapSetFloat(map, key,
                               bytes.ConsumeBool() ? bytes.ConsumeIntegralInRange(1, 320) / 8.0
                                                   : bytes.ConsumeFloatingPointInRange(0.05, 40.0),
                               maAppend);
            return;
        case Meaning::Seconds:
            Api()->mapSetFloat(map, key,
                               bytes.ConsumeBool() ? bytes.ConsumeIntegralInRange(0, 24) / 8.0
                                                   : bytes.ConsumeFloatingPointInRange(0.0, 3.0),
                               maAppend);
            return;
        case Meaning::Flag: Api()->mapSetInt(map, key, bytes.ConsumeBool() ? 1 : 0, maAppend); return;
        case Meaning::Name: {
            // The known names, and names a user could mistype for them.
            const std::string_view known =
                velocitor::kEaseNames[bytes.ConsumeIntegralInRange<std::size_t>(0, velocitor::kEaseNames.size() - 1)]
                    .name;
            std::string text(known);
            switch (bytes.ConsumeIntegralInRange(0, 7)) {
                case 4: text.clear(); break;
                case 5: text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))); break;
                case 6: text += ' '; break;
                case 7: text = in.AnyString(16); break;
                default: break;
            }
            Api()->mapSetData(map, key, text.data(), static_cast<int>(text.size()), dtUtf8, maAppend);
            return;
        }
        case Meaning::Node:
        case Meaning::Other: break;
    }
    SetAny(in, map, key, argument.type, nodes);
}

// Mostly plausible values of the argument's own type (one per planned ramp,
// or one for every ramp, in an array), then any values of its type in any
// number, an empty array, or values of another type, which the core
// refuses before the plugin runs.
void DecodeArgument(FuzzInput& in, VSMap* map, const Argument& argument, const Plan& plan, const Nodes& nodes) {
    auto& bytes = in.Bytes();
    const char* key = argument.name.c_str();
    if (argument.meaning == Meaning::Node) {
        Api()->mapSetNode(map, key, bytes.ConsumeIntegralInRange(0, 15) == 0 ? nodes.Other(argument.type)
                                                                             : nodes.Of(argument.type),
                          maAppend);
        return;
    }
    const int kind = bytes.ConsumeIntegralInRange(0, 15);
    if (kind < 8) {
        int count = 1;
        if (argument.array) count = argument.meaning == Meaning::Frame || bytes.ConsumeBool() ? plan.ramps : 1;
        for (int i = 0; i < count; ++i) SetPlausible(in, map, argument, plan, nodes, i);
        return;
    }
    if (kind < 12) {
        const int count = argument.array ? bytes.ConsumeIntegralInRange(0, kMaxArrayValues)
                                         : bytes.ConsumeIntegralInRange(0, 7) == 0 ? 2 : 1;
        if (count == 0) Api()->mapSetEmpty(map, key, argument.type);
        for (int i = 0; i < count; ++i) SetAny(in, map, key, argument.type, nodes);
        return;
    }
    if (kind == 12) {
        Api()->mapSetEmpty(map, key, argument.type);
        return;
    }
    // The other numeric type, a string, a node.
    int type = ptVideoNode;
    if (kind == 13) type = argument.type == ptInt ? ptFloat : ptInt;
    if (kind == 14) type = argument.type == ptData ? ptInt : ptData;
    const int count = bytes.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < count; ++i) SetAny(in, map, key, type, nodes);
}

VSMap* Call(const Function& function, const VSMap* arguments) {
    return Api()->invoke(g_plugin, function.name.c_str(), arguments);
}

// The node of an accepted call; a finding when the call gave neither an
// error nor its node.
VSNode* NodeOf(const VSMap* out, const Function& function) {
    if (Api()->mapGetError(out)) return nullptr;
    int error = peSuccess;
    VSNode* node = Api()->mapGetNode(out, "clip", 0, &error);
    if (!node || Api()->getNodeType(node) != (IsAudioFunction(function) ? mtAudio : mtVideo)) {
        std::fputs("finding: the call returned neither an error nor its node\n", stderr);
        std::abort();
    }
    return node;
}

int FrameCount(VSNode* node) {
    return Api()->getNodeType(node) == mtVideo ? Api()->getVideoInfo(node)->numFrames
                                               : Api()->getAudioInfo(node)->numFrames;
}

std::vector<int> DecodeRequests(FuzzInput& in, int frames) {
    auto& bytes = in.Bytes();
    std::vector<int> requests;
    for (int i = 0; i < kMaxRequests && bytes.remaining_bytes() > 0; ++i) {
        switch (bytes.ConsumeIntegralInRange(0, 2)) {
            case 0: requests.push_back(bytes.ConsumeIntegralInRange(0, frames - 1)); break;
            case 1: requests.push_back(std::max(0, frames - 1 - bytes.ConsumeIntegralInRange(0, 3))); break;
            default: requests.push_back(std::min(frames - 1, bytes.ConsumeIntegralInRange(0, 3)));
        }
    }
    return requests;
}

const VSFrame* Get(int n, VSNode* node) {
    char error[1024] = "";
    const VSFrame* frame = Api()->getFrame(n, node, error, sizeof error);
    if (!frame && error[0] == '\0') {
        std::fputs("finding: a frame missing without an error\n", stderr);
        std::abort();
    }
    return frame;
}

// ---- A chain of one ramp against the single ramp --------------------------------

[[noreturn]] void ChainDiffers(const std::string& what) {
    std::fprintf(stderr, "finding: a chain of one ramp differs from the single ramp: %s\n", what.c_str());
    std::abort();
}

// The single-ramp function a chain call of one ramp must match, and the
// arguments it takes for it: the chain's, each array of one value as that
// value, and sync_audio=true for the sound (a chain's sound follows the
// picture). Null where the call is no chain of one ramp: an array of
// another length, first_frame or last_frame left out, an argument the
// single function lacks.
const Function* SingleRampOf(const Function& chain, const VSMap* arguments, VSMap* single) {
    const bool audio = IsAudioFunction(chain);
    if (chain.name != (audio ? velocitor::vapoursynth::kRampsAudioFunction
                             : velocitor::vapoursynth::kRampsVideoFunction))
        return nullptr;
    const Function* ramp =
        FunctionNamed(audio ? velocitor::vapoursynth::kAudioFunction : velocitor::vapoursynth::kVideoFunction);
    if (!ramp) return nullptr;
    for (const char* required : {"first_frame", "last_frame"})
        if (Api()->mapNumElements(arguments, required) != 1) return nullptr;
    for (int i = 0; i < Api()->mapNumKeys(arguments); ++i) {
        const char* key = Api()->mapGetKey(arguments, i);
        const Argument* own = ArgumentNamed(chain, key);
        if (!own || !ArgumentNamed(*ramp, key)) return nullptr;
        if (own->array && Api()->mapNumElements(arguments, key) != 1) return nullptr;
    }
    Api()->copyMap(arguments, single);
    if (audio) Api()->mapSetInt(single, "sync_audio", 1, maReplace);
    return ramp;
}

// The properties of the single ramp's frame and of the chain's, value for
// value; the chain's also carry the ramp number: 0 before the ramp, 1 from
// its ramp up on.
void CompareProperties(const VSFrame* single, const VSFrame* chain) {
    const VSMap* a = Api()->getFramePropertiesRO(single);
    const VSMap* b = Api()->getFramePropertiesRO(chain);
    int shared = 0;
    for (int i = 0; i < Api()->mapNumKeys(b); ++i) {
        const char* key = Api()->mapGetKey(b, i);
        if (std::strcmp(key, velocitor::kRampProperty) != 0) ++shared;
    }
    if (shared != Api()->mapNumKeys(a)) ChainDiffers("other frame properties");
    for (int i = 0; i < Api()->mapNumKeys(a); ++i) {
        const char* key = Api()->mapGetKey(a, i);
        const int type = Api()->mapGetType(a, key);
        const int count = Api()->mapNumElements(a, key);
        if (Api()->mapGetType(b, key) != type || Api()->mapNumElements(b, key) != count)
            ChainDiffers("a frame property of another type or length");
        for (int j = 0; j < count; ++j) {
            int error = peSuccess;
            bool same = true;
            if (type == ptInt) {
                same = Api()->mapGetInt(a, key, j, &error) == Api()->mapGetInt(b, key, j, &error);
            } else if (type == ptFloat) {
                const double x = Api()->mapGetFloat(a, key, j, &error);
                const double y = Api()->mapGetFloat(b, key, j, &error);
                same = std::memcmp(&x, &y, sizeof x) == 0;
            } else if (type == ptData) {
                const int size = Api()->mapGetDataSize(a, key, j, &error);
                same = size == Api()->mapGetDataSize(b, key, j, &error) &&
                       std::memcmp(Api()->mapGetData(a, key, j, &error), Api()->mapGetData(b, key, j, &error),
                                   static_cast<std::size_t>(size)) == 0;
            }
            if (!same) ChainDiffers(key);
        }
    }
    if (Api()->getFrameType(chain) != mtVideo) return;
    int error = peSuccess;
    const char* section = Api()->mapGetData(a, velocitor::kSectionProperty, 0, &error);
    if (error != peSuccess) ChainDiffers("a frame without its section");
    const bool before = Api()->mapGetDataSize(a, velocitor::kSectionProperty, 0, &error) == 6 &&
                        std::memcmp(section, "before", 6) == 0;
    const std::int64_t expected = before ? 0 : 1;
    if (Api()->mapGetInt(b, velocitor::kRampProperty, 0, &error) != expected || error != peSuccess)
        ChainDiffers("the ramp number");
}

// The same picture or the same samples, row by row of every plane or
// channel by channel.
void CompareContents(const VSFrame* single, const VSFrame* chain) {
    if (Api()->getFrameType(single) == mtAudio) {
        const VSAudioFormat* format = Api()->getAudioFrameFormat(single);
        const int length = Api()->getFrameLength(single);
        if (length != Api()->getFrameLength(chain)) ChainDiffers("an audio frame of another length");
        const auto bytes = static_cast<std::size_t>(length) * static_cast<std::size_t>(format->bytesPerSample);
        for (int c = 0; c < format->numChannels; ++c)
            if (std::memcmp(Api()->getReadPtr(single, c), Api()->getReadPtr(chain, c), bytes) != 0)
                ChainDiffers("other samples");
        return;
    }
    const VSVideoFormat* format = Api()->getVideoFrameFormat(single);
    const VSVideoFormat* other = Api()->getVideoFrameFormat(chain);
    if (format->colorFamily != other->colorFamily || format->sampleType != other->sampleType ||
        format->bitsPerSample != other->bitsPerSample || format->subSamplingW != other->subSamplingW ||
        format->subSamplingH != other->subSamplingH)
        ChainDiffers("a frame of another format");
    for (int p = 0; p < format->numPlanes; ++p) {
        const int width = Api()->getFrameWidth(single, p);
        const int height = Api()->getFrameHeight(single, p);
        if (width != Api()->getFrameWidth(chain, p) || height != Api()->getFrameHeight(chain, p))
            ChainDiffers("a frame of another size");
        const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(format->bytesPerSample);
        for (int y = 0; y < height; ++y)
            if (std::memcmp(Api()->getReadPtr(single, p) + y * Api()->getStride(single, p),
                            Api()->getReadPtr(chain, p) + y * Api()->getStride(chain, p), row) != 0)
                ChainDiffers("other pixels");
    }
}

// The single ramp's call must be accepted or refused as the chain's is (a
// refusal in the same words, the ramp's number before them), and its node
// must be the chain's: the same length and format, and at each request the
// same frame or the same error.
void CompareWithSingleRamp(const Function& ramp, const VSMap* arguments, const VSMap* chainOut, VSNode* chain,
                           const std::vector<int>& requests) {
    VSMap* out = Call(ramp, arguments);
    VSNode* single = NodeOf(out, ramp);
    const char* chainError = Api()->mapGetError(chainOut);
    const char* singleError = Api()->mapGetError(out);
    if (!single != !chain)
        ChainDiffers(chain ? std::string("the single ramp refused it: ") + singleError
                           : std::string("the chain refused it: ") + chainError);
    if (!single) {
        // A refusal of the ramp is the single ramp's own, after the ramp's
        // number. The chain checks what holds for the whole call (the start
        // speed, the default seconds) before its ramps, so where a call has
        // several faults the chain may name one of those instead.
        const std::string ramp = "Velocitor: ramp 1: ";
        const std::string own = singleError;
        const std::string seen = chainError;
        if (seen.compare(0, ramp.size(), ramp) == 0 && own != "Velocitor: " + seen.substr(ramp.size()))
            ChainDiffers("another refusal: \"" + seen + "\" for \"" + own + "\"");
        Api()->freeMap(out);
        return;
    }
    if (Api()->getNodeType(single) == mtVideo) {
        const VSVideoInfo* a = Api()->getVideoInfo(single);
        const VSVideoInfo* b = Api()->getVideoInfo(chain);
        if (a->numFrames != b->numFrames || a->fpsNum != b->fpsNum || a->fpsDen != b->fpsDen ||
            a->width != b->width || a->height != b->height || a->format.colorFamily != b->format.colorFamily ||
            a->format.bitsPerSample != b->format.bitsPerSample)
            ChainDiffers("another video node");
    } else {
        const VSAudioInfo* a = Api()->getAudioInfo(single);
        const VSAudioInfo* b = Api()->getAudioInfo(chain);
        if (a->numSamples != b->numSamples || a->numFrames != b->numFrames || a->sampleRate != b->sampleRate ||
            a->format.numChannels != b->format.numChannels || a->format.sampleType != b->format.sampleType ||
            a->format.bitsPerSample != b->format.bitsPerSample)
            ChainDiffers("another audio node");
    }
    for (const int n : requests) {
        const VSFrame* x = Get(n, single);
        const VSFrame* y = Get(n, chain);
        if (!x != !y) ChainDiffers("a frame one of them could not give");
        if (x) {
            CompareProperties(x, y);
            CompareContents(x, y);
        }
        Api()->freeFrame(x);
        Api()->freeFrame(y);
    }
    Api()->freeNode(single);
    Api()->freeMap(out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    g_core = Api()->createCore(0);
    const std::string error = minivs::LoadPlugin(g_core, VELOCITOR_VS_PLUGIN_PATH);
    if (!error.empty()) {
        std::fprintf(stderr, "the plugin did not load: %s\n", error.c_str());
        std::abort();
    }
    g_plugin = Api()->getPluginByNamespace(velocitor::vapoursynth::kNamespace, g_core);
    for (VSPluginFunction* f = Api()->getNextPluginFunction(nullptr, g_plugin); f;
         f = Api()->getNextPluginFunction(f, g_plugin))
        g_functions.push_back({Api()->getPluginFunctionName(f), ParseArguments(Api()->getPluginFunctionArguments(f))});
    // By name, so that an input means the same call whatever order the
    // plugin registers its functions in.
    std::sort(g_functions.begin(), g_functions.end(),
              [](const Function& a, const Function& b) { return a.name < b.name; });
    if (g_functions.empty()) {
        std::fputs("the plugin registered no function\n", stderr);
        std::abort();
    }
    if (std::getenv("VELOCITOR_FUZZ_PRINT_FUNCTIONS")) {
        for (const Function& function : g_functions) {
            std::fprintf(stderr, "%s:", function.name.c_str());
            for (const Argument& argument : function.arguments)
                std::fprintf(stderr, " %s%s/%d", argument.name.c_str(), argument.array ? "[]" : "",
                             static_cast<int>(argument.meaning));
            std::fputc('\n', stderr);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    auto& bytes = in.Bytes();
    const Function& function =
        g_functions[bytes.ConsumeIntegralInRange<std::size_t>(0, g_functions.size() - 1)];
    const bool audio = IsAudioFunction(function);
    Nodes nodes;
    nodes.video = DecodeVideo(in);
    if (audio) nodes.audio = DecodeAudio(in);
    const Plan plan = DecodePlan(in, Api()->getVideoInfo(nodes.video)->numFrames);

    VSMap* arguments = Api()->createMap();
    // The nodes mostly given; then any subset of the other arguments.
    for (const Argument& argument : function.arguments)
        if (argument.meaning == Meaning::Node && bytes.ConsumeIntegralInRange(0, 15) != 0)
            DecodeArgument(in, arguments, argument, plan, nodes);
    const auto present = bytes.ConsumeIntegral<std::uint32_t>();
    int bit = 0;
    for (const Argument& argument : function.arguments) {
        if (argument.meaning == Meaning::Node) continue;
        if (bit < 32 && (present & (std::uint32_t{1} << bit))) DecodeArgument(in, arguments, argument, plan, nodes);
        ++bit;
    }

    VSMap* out = Call(function, arguments);
    VSNode* node = NodeOf(out, function);
    const std::vector<int> requests = node ? DecodeRequests(in, FrameCount(node)) : std::vector<int>{};
    for (const int n : requests) Api()->freeFrame(Get(n, node));
    VSMap* single = Api()->createMap();
    if (const Function* ramp = SingleRampOf(function, arguments, single))
        CompareWithSingleRamp(*ramp, single, out, node, requests);
    Api()->freeMap(single);

    Api()->freeNode(node);
    Api()->freeMap(out);
    Api()->freeMap(arguments);
    Api()->freeNode(nodes.audio);
    Api()->freeNode(nodes.video);
    const minivs::Census census = minivs::CensusOf(g_core);
    if (census.frames != 0 || census.nodes != 0) {
        std::fputs("finding: frames or nodes outlive their input\n", stderr);
        std::abort();
    }
    return 0;
}
