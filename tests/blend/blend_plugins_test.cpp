// blend_frames through both built plugins in the minimal host: every pixel
// format the host has, every output frame of a ramp from slow motion to
// speed, against the plain reference of tests/support; the frames asked of
// the source; the properties the blend carries; and the source frame itself
// where one frame has all the weight.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/reference_blend.h"
#include "support/stamping_clip.h"
#include "velocitor/core.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/minimal_host_c.h"
#include "velocitor/picture_curve.h"

namespace {

using Arguments = std::vector<minihost::NamedArg>;

// The name goes into the generated test names and the path into LoadPlugin.
struct Plugin {
    const char* name;
    const char* path;
};

// The C++ entry exists when its path macro is defined, while the C path must be defined for this
// to compile. The suites below take their parameters from this table, so they run with one plugin
// or two.
const Plugin kPlugins[] = {
#if defined(VELOCITOR_PLUGIN_PATH)
    {"Cxx", VELOCITOR_PLUGIN_PATH},
#endif
    {"C", VELOCITOR_C_PLUGIN_PATH}};

// An interface version at which the C plugin is loaded through its current
// entry point and frame properties exist.
constexpr int kInterface = 12;
// The stamping clip gets this key for the frames it passes on. Reading it back from an output
// frame tells which source frame's properties the blend took over.
constexpr char kStampProperty[] = "TestSourceFrame";

// The width has to suit the horizontal chroma subsampling. 38 gives an odd 19 chroma samples where
// chroma is halved, 36 gives 9 for YV411, and formats without subsampling take the odd widths 13
// or 37.
struct Format {
    const char* name;
    int pixelType;
    int width;
};

// Every format of the host: planar Y, YUV at each subsampling, with alpha,
// planar RGB(A), at 8, 10, 12, 14, 16 bits and float; the packed ones.
const Format kFormats[] = {
    {"Y8", VideoInfo::CS_Y8, 13},
    {"Y10", VideoInfo::CS_Y10, 13},
    {"Y16", VideoInfo::CS_Y16, 13},
    {"Y32", VideoInfo::CS_Y32, 13},
    {"YV12", VideoInfo::CS_YV12, 38},
    {"I420", VideoInfo::CS_I420, 38},
    {"YUV420P10", VideoInfo::CS_YUV420P10, 38},
    {"YUV420P12", VideoInfo::CS_YUV420P12, 38},
    {"YUV420P14", VideoInfo::CS_YUV420P14, 38},
    {"YUV420P16", VideoInfo::CS_YUV420P16, 38},
    {"YUV420PS", VideoInfo::CS_YUV420PS, 38},
    {"YV16", VideoInfo::CS_YV16, 38},
    {"YUV422P10", VideoInfo::CS_YUV422P10, 38},
    {"YUV422P16", VideoInfo::CS_YUV422P16, 38},
    {"YUV422PS", VideoInfo::CS_YUV422PS, 38},
    {"YV411", VideoInfo::CS_YV411, 36},
    {"YV24", VideoInfo::CS_YV24, 37},
    {"YUV444P10", VideoInfo::CS_YUV444P10, 37},
    {"YUV444P16", VideoInfo::CS_YUV444P16, 37},
    {"YUV444PS", VideoInfo::CS_YUV444PS, 37},
    {"YUVA420", VideoInfo::CS_YUVA420, 38},
    {"YUVA420P10", VideoInfo::CS_YUVA420P10, 38},
    {"YUVA420PS", VideoInfo::CS_YUVA420PS, 38},
    {"YUVA422P16", VideoInfo::CS_YUVA422P16, 38},
    {"YUVA444", VideoInfo::CS_YUVA444, 37},
    {"YUVA444P16", VideoInfo::CS_YUVA444P16, 37},
    {"YUVA444PS", VideoInfo::CS_YUVA444PS, 37},
    {"RGBP", VideoInfo::CS_RGBP, 37},
    {"RGBP10", VideoInfo::CS_RGBP10, 37},
    {"RGBP16", VideoInfo::CS_RGBP16, 37},
    {"RGBPS", VideoInfo::CS_RGBPS, 37},
    {"RGBAP", VideoInfo::CS_RGBAP, 37},
    {"RGBAP12", VideoInfo::CS_RGBAP12, 37},
    {"RGBAPS", VideoInfo::CS_RGBAPS, 37},
    {"RGB24", VideoInfo::CS_BGR24, 37},
    {"RGB32", VideoInfo::CS_BGR32, 37},
    {"RGB48", VideoInfo::CS_BGR48, 37},
    {"RGB64", VideoInfo::CS_BGR64, 37},
    {"YUY2", VideoInfo::CS_YUY2, 38},
};

// 90 frames at 24 fps: a third of normal speed, up to 5.5x, down to 0.75x:
// two-frame mixes, wide boxes, bridges-free edges, and the clip's end.
constexpr int kFrames = 90;
// blend_frames must stay the last entry, because IsOffByDefault removes it with pop_back to get
// the same ramp without blending.
Arguments RampArguments() {
    return {{"first_frame", AVSValue(12)},         {"last_frame", AVSValue(80)},
            {"start_multiplier", AVSValue(0.34)}, {"full_multiplier", AVSValue(5.5)},
            {"end_multiplier", AVSValue(0.75)},   {"up_seconds", AVSValue(0.5)},
            {"down_seconds", AVSValue(0.5)},      {"blend_frames", AVSValue(true)}};
}
// The expected values come from this core, so its numbers must match RampArguments and the 24 fps
// of SourceOf. Changing one side alone makes the frame count or the weights disagree with the
// plugin. The order differs here: the two durations come before the three multipliers.
VelocitorCore RampCore() {
    return VelocitorCore(kFrames, 12, 80, 24.0, 0.5f, 0.5f, 0.34f, 5.5f, 0.75f, 0);
}

// The sample rate of 0 leaves the clip without sound, and a height of 6 gives 3 chroma rows at
// 4:2:0.
minihost::SourceClipOptions SourceOf(const Format& format) {
    minihost::SourceClipOptions options = minihost::ClipOptions(kFrames, 24, 1, 0);
    options.pixel_type = format.pixelType;
    options.width = format.width;
    options.height = 6;
    options.pixels = minihost::SourcePixels::Varied;
    return options;
}

// The planes of a format, by name, as the host keeps them.
std::vector<int> PlanesOf(const VideoInfo& vi) {
    // A packed format has its components interleaved in one plane, asked for as plane 0.
    if (!vi.IsPlanar()) return {0};
    std::vector<int> planes = vi.IsRGB() ? std::vector<int>{PLANAR_G, PLANAR_B, PLANAR_R}
                                         : std::vector<int>{PLANAR_Y, PLANAR_U, PLANAR_V};
    // A format with one component has no chroma planes to read, so the list is replaced. With four
    // components alpha is appended, for YUVA and planar RGBA alike.
    if (vi.NumComponents() == 1) planes = {PLANAR_Y};
    if (vi.NumComponents() == 4) planes.push_back(PLANAR_A);
    return planes;
}

// One plane of the output frame n, blended by the reference from the
// source frames of its weights.
std::vector<std::uint8_t> ReferencePlane(const std::vector<velocitor::reference::Weight>& weights,
                                         const std::vector<PVideoFrame>& sources, int plane, int bytes) {
    // The weights and the sources must be in the same order and of the same length, with at least
    // one source: the values are gathered by source and paired with q by position.
    std::vector<std::int32_t> q;
    for (const auto& w : weights) q.push_back(w.q);
    const minihost::PixelView first = minihost::PixelsOf(sources.front(), plane);
    // The result is packed with row_size as its stride and no padding, the layout PlaneBytes
    // gives, so the two vectors can be compared directly.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(first.row_size) * first.height);
    for (int y = 0; y < first.height; ++y) {
        // row_size counts bytes, so the division gives samples. A packed row is then a plain run
        // of components: 37 pixels of RGB24 are 111 bytes and 111 samples, 37 of RGB48 are 222
        // bytes and again 111 samples.
        for (int x = 0; x < first.row_size / bytes; ++x) {
            std::uint8_t* at = out.data() + static_cast<std::size_t>(y) * first.row_size + x * bytes;
            if (bytes == 4) {
                std::vector<float> values;
                for (const PVideoFrame& s : sources) {
                    const minihost::PixelView v = minihost::PixelsOf(s, plane);
                    float f;
                    // memcpy reads the float out of a byte buffer without breaking the aliasing or
                    // alignment rules.
                    std::memcpy(&f, v.data + y * v.pitch + x * 4, 4);
                    values.push_back(f);
                }
                const float blended = velocitor::reference::BlendFloat(values, q);
                std::memcpy(at, &blended, 4);
            } else {
                std::vector<std::uint32_t> values;
                for (const PVideoFrame& s : sources) {
                    const minihost::PixelView v = minihost::PixelsOf(s, plane);
                    // The sample starts at zero because an 8-bit format fills just one of its two
                    // bytes. On a little-endian machine that is the low byte, so a stored 200
                    // reads as 200.
                    std::uint16_t sample = 0;
                    std::memcpy(&sample, v.data + y * v.pitch + x * bytes, bytes);
                    values.push_back(sample);
                }
                const auto blended = static_cast<std::uint16_t>(velocitor::reference::BlendInteger(values, q));
                // The write mirrors the read: with bytes equal to 1 the low byte alone is stored,
                // and the neighbouring sample stays untouched.
                std::memcpy(at, &blended, bytes);
            }
        }
    }
    return out;
}

// Copies row_size bytes from each row and steps by pitch, so the padding between rows, which may
// hold anything, stays out of the comparison.
std::vector<std::uint8_t> PlaneBytes(const PVideoFrame& frame, int plane) {
    const minihost::PixelView v = minihost::PixelsOf(frame, plane);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < v.height; ++y) bytes.insert(bytes.end(), v.data + y * v.pitch, v.data + y * v.pitch + v.row_size);
    return bytes;
}

// Gives -1 when the key is missing, holds another type or holds a number of values other than one.
// The tests use -1 to express that a property is absent.
std::int64_t IntProperty(const PVideoFrame& frame, const char* key) {
    const auto properties = minihost::PropertiesOf(frame);
    const auto found = properties.find(key);
    if (found == properties.end()) return -1;
    const auto* values = std::get_if<std::vector<std::int64_t>>(&found->second);
    return values && values->size() == 1 ? values->front() : -1;
}

class BlendThroughPlugin : public testing::TestWithParam<std::tuple<Plugin, Format>> {};

TEST_P(BlendThroughPlugin, GivesTheReferenceInEveryPlaneAndAsksOnlyTheWeightedFrames) {
    const auto [plugin, format] = GetParam();
    minihost::Environment env(kInterface);
    env.LoadPlugin(plugin.path);
    const PClip source = minihost::MakeSourceClip(SourceOf(format));
    // The recorder sits outermost, next to the filter, and logs what the filter asks for. The
    // stamping clip lies between it and the source. The PClip takes over the reference counting of
    // the new clip.
    const minihost::Recorded recorded = minihost::Record(PClip(new velocitor::testing::StampingClip(source, kStampProperty)));
    const PClip retimed = env.Call("Velocitor", {AVSValue(recorded.clip)}, RampArguments()).AsClip();
    const VideoInfo vi = retimed->GetVideoInfo();
    ASSERT_EQ(vi.pixel_type, format.pixelType);
    ASSERT_EQ(vi.width, format.width);

    const VelocitorCore core = RampCore();
    // The loop below runs over the output frames and looks each one up in the core and the curve,
    // so a differing length has to end the test here.
    ASSERT_EQ(vi.num_frames, core.outputFrameCount);
    const PictureCurve curve(core);
    const int bytes = vi.ComponentSize();
    int blends = 0;
    for (int n = 0; n < vi.num_frames; ++n) {
        SCOPED_TRACE(testing::Message() << "output frame " << n);
        const auto weights = velocitor::reference::BlendWeights(curve, n, kFrames);
        // Clearing before the request leaves just this output frame's source requests in the log.
        recorded.recorder->Clear();
        const PVideoFrame out = retimed->GetFrame(n, &env);

        std::vector<int> expectedRequests;
        std::vector<PVideoFrame> sources;
        for (const auto& w : weights) {
            expectedRequests.push_back(w.frame);
            // The reference reads from the source itself and not from the recorded clip, so its
            // own reads don't appear among the filter's requests.
            sources.push_back(source->GetFrame(w.frame, &env));
        }
        // Comparing vectors checks order and repetition too: for weights on frames 10, 11 and 12
        // the filter must ask for exactly 10, 11, 12, once each.
        ASSERT_EQ(recorded.recorder->FrameRequests(), expectedRequests);
        EXPECT_EQ(IntProperty(out, velocitor::kBlendFramesProperty), static_cast<std::int64_t>(weights.size()));
        EXPECT_EQ(IntProperty(out, kStampProperty), velocitor::reference::LargestWeightFrame(weights));
        // Blending leaves this property at the frame the core maps n to, the one shown when
        // blending is off. It need not be the frame with the largest weight.
        EXPECT_EQ(IntProperty(out, velocitor::kSourceFrameProperty),
                  std::get<0>(core.GetAdjustedFrameProperties(n)));
        for (const int plane : PlanesOf(vi)) {
            SCOPED_TRACE(testing::Message() << "plane " << plane);
            // With a single weight the bytes must equal the source frame's own, so the reference
            // arithmetic is bypassed and any rounding in the filter would show.
            const std::vector<std::uint8_t> expected =
                weights.size() == 1 ? PlaneBytes(sources.front(), plane) : ReferencePlane(weights, sources, plane, bytes);
            ASSERT_EQ(PlaneBytes(out, plane), expected);
        }
        blends += weights.size() > 1;
    }
    // The ramp must blend most of its frames for the test to mean anything.
    EXPECT_GT(blends, vi.num_frames / 2);
}

INSTANTIATE_TEST_SUITE_P(Formats, BlendThroughPlugin,
                         testing::Combine(testing::ValuesIn(kPlugins), testing::ValuesIn(kFormats)),
                         [](const auto& info) {
                             // Gives names such as Cxx_YV12. GoogleTest needs them unique within
                             // the suite and made of letters, digits and underscores, which limits
                             // the names in both tables.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class BlendPassThrough : public testing::TestWithParam<Plugin> {};

// At speed 1 every output frame is its source frame: the very pixel buffer
// the source delivered, with Velocitor's properties on a handle of its own.
TEST_P(BlendPassThrough, HandsOutTheSourceFramesOwnPixels) {
    minihost::Environment env(kInterface);
    env.LoadPlugin(GetParam().path);
    // Index 4 is YV12, so inserting a format before it in the table changes what this suite runs
    // on.
    minihost::SourceClipOptions options = SourceOf(kFormats[4]);
    // The cache hands out one shared frame object for repeated requests. Without it the second
    // request below could get a fresh buffer, and the comparison of pixel buffers would say
    // nothing about the filter.
    const PClip cached = minihost::Cache(minihost::MakeSourceClip(options));
    const Arguments speedOne = {{"start_multiplier", AVSValue(1.0)}, {"full_multiplier", AVSValue(1.0)},
                                {"end_multiplier", AVSValue(1.0)}, {"blend_frames", AVSValue(true)}};
    const PClip retimed = env.Call("Velocitor", {AVSValue(cached)}, speedOne).AsClip();
    ASSERT_EQ(retimed->GetVideoInfo().num_frames, kFrames);
    for (const int n : {0, 1, 44, kFrames - 1}) {
        const PVideoFrame out = retimed->GetFrame(n, &env);
        const PVideoFrame own = cached->GetFrame(n, &env);
        EXPECT_TRUE(minihost::SharePixels(out, own)) << "output frame " << n;
        // With blending on, an unmixed frame still reports a count of 1, unlike the missing
        // property when blending is off.
        EXPECT_EQ(IntProperty(out, velocitor::kBlendFramesProperty), 1);
        EXPECT_EQ(IntProperty(out, velocitor::kSourceFrameProperty), n);
        // The source's own frame keeps its properties to itself.
        EXPECT_EQ(IntProperty(own, velocitor::kBlendFramesProperty), -1);
    }
}

// Without blend_frames nothing changes: one source frame, no blend count.
TEST_P(BlendPassThrough, IsOffByDefault) {
    minihost::Environment env(kInterface);
    env.LoadPlugin(GetParam().path);
    const PClip cached = minihost::Cache(minihost::MakeSourceClip(SourceOf(kFormats[4])));
    Arguments arguments = RampArguments();
    // Drops blend_frames, the last entry of RampArguments, and keeps the rest of the ramp.
    arguments.pop_back();
    const PClip retimed = env.Call("Velocitor", {AVSValue(cached)}, arguments).AsClip();
    for (const int n : {0, 5, 40}) {
        const PVideoFrame out = retimed->GetFrame(n, &env);
        // The expected frame comes from the core's own mapping, so sharing pixels with it proves
        // both the choice of frame and that no copy was made.
        const int shown = std::get<0>(RampCore().GetAdjustedFrameProperties(n));
        EXPECT_TRUE(minihost::SharePixels(out, cached->GetFrame(shown, &env))) << "output frame " << n;
        EXPECT_EQ(IntProperty(out, velocitor::kBlendFramesProperty), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, BlendPassThrough, testing::ValuesIn(kPlugins),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
