// blend_frames in VapourSynth's Ramp, in the minimal VapourSynth host: every
// plane of every output frame of a ramp from slow motion to speed against
// the plain reference of tests/support, in each sample type and
// subsampling; only the weighted frames asked of the source; the properties
// of the frame of the largest weight; the source's own pixels where one
// frame has all the weight; and the formats it cannot blend refused.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/reference_blend.h"
#include "velocitor/core.h"
#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/picture_curve.h"
#include "vs_session.h"

namespace {

using vstest::Arguments;
using vstest::Node;
using vstest::Session;

const VSAPI* Api() { return minivs::Api(); }

// The source clips, RampCore and the reference weights share this count, so all three describe the
// same ramp. The ramp's frames 12 to 80 lie inside 0 to 89, with source frames left over on both
// sides.
constexpr int kFrames = 90;

// The numbers must stay equal to those of RampCore, or the reference describes another ramp than
// the plugin's. Keep blend_frames last: the refusal tests drop it with pop_back to get the same
// call without blending.
Arguments RampArguments() {
    return {{"first_frame", std::int64_t{12}},  {"last_frame", std::int64_t{80}}, {"start_multiplier", 0.34},
            {"full_multiplier", 5.5},           {"end_multiplier", 0.75},         {"up_seconds", 0.5},
            {"down_seconds", 0.5},              {"blend_frames", std::int64_t{1}}};
}

VelocitorCore RampCore() { return VelocitorCore(kFrames, 12, 80, 24.0, 0.5f, 0.5f, 0.34f, 5.5f, 0.75f, 0); }

struct Format {
    const char* name;
    std::uint32_t id;
};

const Format kFormats[] = {
    {"Gray8", pfGray8},         {"Gray10", pfGray10},       {"Gray16", pfGray16},     {"GrayS", pfGrayS},
    {"YUV410P8", pfYUV410P8},   {"YUV411P8", pfYUV411P8},   {"YUV420P8", pfYUV420P8}, {"YUV420P10", pfYUV420P10},
    {"YUV422P16", pfYUV422P16}, {"YUV440P8", pfYUV440P8},   {"YUV444PS", pfYUV444PS}, {"RGB24", pfRGB24},
    {"RGB48", pfRGB48},         {"RGBS", pfRGBS},
};

// Packs the plane row by row and leaves out the padding between rowSize and stride, so that frames
// with different strides can be compared. Plane 1 of a 40x8 YUV420P8 frame gives 4 rows of 20
// bytes, 80 in all.
std::vector<std::uint8_t> PlaneBytes(const VSFrame* frame, int plane) {
    const VSVideoFormat* format = Api()->getVideoFrameFormat(frame);
    const int rowSize = Api()->getFrameWidth(frame, plane) * format->bytesPerSample;
    const std::uint8_t* data = Api()->getReadPtr(frame, plane);
    const std::ptrdiff_t stride = Api()->getStride(frame, plane);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < Api()->getFrameHeight(frame, plane); ++y)
        bytes.insert(bytes.end(), data + y * stride, data + y * stride + rowSize);
    return bytes;
}

// The reference blend of one plane of the weighted source frames.
std::vector<std::uint8_t> ReferencePlane(const std::vector<velocitor::reference::Weight>& weights,
                                         const std::vector<vstest::Frame>& sources, int plane) {
    // Position i of q, of sources and of planes all mean the same source frame, so the caller must
    // pass sources in the order of weights, with at least one entry.
    std::vector<std::int32_t> q;
    for (const auto& w : weights) q.push_back(w.q);
    const VSVideoFormat* format = Api()->getVideoFrameFormat(sources.front().get());
    const int bytes = format->bytesPerSample;
    std::vector<std::vector<std::uint8_t>> planes;
    for (const vstest::Frame& s : sources) planes.push_back(PlaneBytes(s.get(), plane));
    std::vector<std::uint8_t> out(planes.front().size());
    // Steps through the packed plane one sample at a time; `at` is a byte offset and serves every
    // source, since their planes have equal sizes.
    for (std::size_t at = 0; at < out.size(); at += bytes) {
        if (format->sampleType == stFloat) {
            std::vector<float> values;
            for (const auto& p : planes) {
                float v;
                // Four bytes fit only 32-bit floats, and those are the only float formats kFormats
                // lists.
                std::memcpy(&v, p.data() + at, 4);
                values.push_back(v);
            }
            const float blended = velocitor::reference::BlendFloat(values, q);
            std::memcpy(out.data() + at, &blended, 4);
        } else {
            std::vector<std::uint32_t> values;
            for (const auto& p : planes) {
                // Starts at zero because an 8-bit sample fills just one of the two bytes: on a
                // little-endian machine the byte 200 then reads as 200. Integer samples wider than
                // two bytes would overrun v.
                std::uint16_t v = 0;
                std::memcpy(&v, p.data() + at, bytes);
                values.push_back(v);
            }
            const auto blended = static_cast<std::uint16_t>(velocitor::reference::BlendInteger(values, q));
            std::memcpy(out.data() + at, &blended, bytes);
        }
    }
    return out;
}

// Returns -1 when the property is missing, is not an integer or does not hold exactly one value,
// so each of these fails the comparison with a real count or frame number.
std::int64_t IntProperty(const VSFrame* frame, const char* key) {
    const auto properties = vstest::PropertiesOf(frame);
    const auto found = properties.find(key);
    if (found == properties.end()) return -1;
    const auto* values = std::get_if<std::vector<std::int64_t>>(&found->second);
    return values && values->size() == 1 ? values->front() : -1;
}

class VapourSynthBlend : public testing::TestWithParam<Format> {};

TEST_P(VapourSynthBlend, GivesTheReferenceInEveryPlaneAndAsksOnlyTheWeightedFrames) {
    const Session session;
    minivs::VideoSourceOptions options;
    options.numFrames = kFrames;
    // Both sizes divide by 4, as the coarsest subsampling here needs: the chroma planes of
    // YUV410P8 come out as 10x2.
    options.width = 40;
    options.height = 8;
    options.formatId = GetParam().id;
    const Node video(minivs::MakeVideoSource(session.Core(), options));
    const Session::Result ramp = session.Call("Ramp", video.get(), nullptr, RampArguments());
    ASSERT_FALSE(ramp.error) << *ramp.error;
    const VelocitorCore core = RampCore();
    // Stops the test on a mismatch, since the loop below takes its bound from the core and would
    // ask the plugin for the wrong frames.
    ASSERT_EQ(Api()->getVideoInfo(ramp.clip.get())->numFrames, core.outputFrameCount);
    const PictureCurve curve(core);
    int blends = 0;
    for (int n = 0; n < core.outputFrameCount; ++n) {
        SCOPED_TRACE(testing::Message() << "output frame " << n);
        const auto weights = velocitor::reference::BlendWeights(curve, n, kFrames);
        // Forgets the requests of earlier rounds, so that the list read below belongs to output
        // frame n alone.
        minivs::ClearRecords(video.get());
        const vstest::Frame out = std::move(session.GetFrame(ramp.clip.get(), n).frame);
        ASSERT_TRUE(out);
        std::vector<int> expected;
        for (const auto& w : weights) expected.push_back(w.frame);
        // Compares the order as well as the set of frames. It has to come before the sources are
        // fetched, because those fetches go to the same node and would be recorded too.
        ASSERT_EQ(minivs::RequestsOf(video.get()), expected);
        std::vector<vstest::Frame> sources;
        for (const auto& w : weights) sources.push_back(std::move(session.GetFrame(video.get(), w.frame).frame));
        EXPECT_EQ(IntProperty(out.get(), velocitor::kBlendFramesProperty), static_cast<std::int64_t>(weights.size()));
        // The source stamps this property on its frames, so its value tells which source frame the
        // output took its properties from.
        EXPECT_EQ(IntProperty(out.get(), "SourceFrame"), velocitor::reference::LargestWeightFrame(weights));
        // Velocitor's own source frame is held to the core's answer for n, not to the weights.
        EXPECT_EQ(IntProperty(out.get(), velocitor::kSourceFrameProperty),
                  std::get<0>(core.GetAdjustedFrameProperties(n)));
        const int planes = Api()->getVideoFrameFormat(out.get())->numPlanes;
        for (int p = 0; p < planes; ++p) {
            // With a single weight the expected bytes are the source's own, without passing
            // through the reference arithmetic.
            const std::vector<std::uint8_t> reference =
                weights.size() == 1 ? PlaneBytes(sources.front().get(), p) : ReferencePlane(weights, sources, p);
            ASSERT_EQ(PlaneBytes(out.get(), p), reference) << "plane " << p;
        }
        if (weights.size() == 1) {
            // The source's own pixels, not a copy.
            EXPECT_EQ(Api()->getReadPtr(out.get(), 0), Api()->getReadPtr(sources.front().get(), 0));
        }
        blends += weights.size() > 1;
    }
    // Guards against a ramp that hardly blends, for which the comparisons above would pass while
    // testing little.
    EXPECT_GT(blends, core.outputFrameCount / 2);
}

// The format's name becomes part of the test's name, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Formats, VapourSynthBlend, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

TEST(VapourSynthBlendRefusals, FormatsItCannotBlend) {
    const Session session;
    // One is a half-precision float format, the other has 32-bit integer samples.
    for (const std::uint32_t id : {static_cast<std::uint32_t>(pfGrayH), static_cast<std::uint32_t>(pfGray32)}) {
        minivs::VideoSourceOptions options;
        options.numFrames = kFrames;
        options.formatId = id;
        const Node video(minivs::MakeVideoSource(session.Core(), options));
        const Session::Result ramp = session.Call("Ramp", video.get(), nullptr, RampArguments());
        ASSERT_TRUE(ramp.error) << "format " << id;
        // Checks only that the message names the argument at fault, not its full wording.
        EXPECT_NE(ramp.error->find("blend_frames"), std::string::npos) << *ramp.error;
        // Without blending the same clip is retimed.
        Arguments plain = RampArguments();
        plain.pop_back();
        EXPECT_FALSE(session.Call("Ramp", video.get(), nullptr, plain).error);
    }
}

// A clip whose format or frame size may change from frame to frame has no
// one frame to blend into: refused with blend_frames, retimed without.
TEST(VapourSynthBlendRefusals, ClipsOfVaryingFormatOrSize) {
    const Session session;
    minivs::VideoSourceOptions varyingFormat;
    varyingFormat.numFrames = kFrames;
    // In VapourSynth this marks a clip whose format varies; a width and height of zero mark one
    // whose size varies. Each source here varies in just one of the two.
    varyingFormat.formatId = pfNone;
    minivs::VideoSourceOptions varyingSize;
    varyingSize.numFrames = kFrames;
    varyingSize.width = 0;
    varyingSize.height = 0;
    for (const minivs::VideoSourceOptions& options : {varyingFormat, varyingSize}) {
        const Node video(minivs::MakeVideoSource(session.Core(), options));
        const Session::Result ramp = session.Call("Ramp", video.get(), nullptr, RampArguments());
        // An accepted call has no error to read, so the placeholder text makes it fail with a
        // readable message.
        EXPECT_EQ(ramp.error.value_or("(accepted)"),
                  "Velocitor: blend_frames needs a clip of one format and size throughout");
        Arguments plain = RampArguments();
        plain.pop_back();
        const Session::Result retimed = session.Call("Ramp", video.get(), nullptr, plain);
        ASSERT_FALSE(retimed.error) << *retimed.error;
        // Fetches a frame as well, since a call that is accepted does not yet prove that the node
        // delivers.
        EXPECT_TRUE(session.GetFrame(retimed.clip.get(), 40).frame);
    }
}

}  // namespace
