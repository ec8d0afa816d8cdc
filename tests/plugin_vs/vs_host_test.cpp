// The minimal VapourSynth host behaves as the real core does where the
// plugin's tests rely on it: its table is complete and in the API's order,
// calls are checked against argument strings with the core's messages,
// requests past a node's end are clamped and a negative one ends the
// process, map reads report their errors, and plugins declaring a newer
// API are refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vs_session.h"

namespace {

using vstest::Node;
using vstest::Session;

const VSAPI* Api() { return minivs::Api(); }

TEST(MinimalVapourSynthHost, AnswersAsAnApi40Core) {
    EXPECT_EQ(Api()->getAPIVersion(), 0x40000);
    VSCore* core = Api()->createCore(0);
    VSCoreInfo info{};
    Api()->getCoreInfo(core, &info);
    EXPECT_EQ(info.api, VS_MAKE_VERSION(4, 0));
    Api()->freeCore(core);
}

// The message is the whole expected text, compared for equality. The arguments are a list of
// pairs, so that one name can come twice, which the TwoValues case needs.
struct CallCase {
    const char* name;
    vstest::Arguments arguments;
    bool withClip;
    const char* message;
};

class CoreChecksCalls : public testing::TestWithParam<CallCase> {};

// The core refuses these before the plugin runs, with its own messages.
TEST_P(CoreChecksCalls, WithItsOwnMessage) {
    const CallCase& c = GetParam();
    const Session session;
    minivs::VideoSourceOptions options;
    const Node video(minivs::MakeVideoSource(session.Core(), options));
    VSMap* in = Api()->createMap();
    if (c.withClip) Api()->mapSetNode(in, "clip", video.get(), maAppend);
    // Appending matters for a repeated name: first_frame given as 1 and then 2 reaches the core as
    // two values. With maReplace the 2 would stand alone and nothing would be left to refuse.
    for (const auto& [name, value] : c.arguments) {
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            Api()->mapSetInt(in, name.c_str(), *i, maAppend);
        } else if (const auto* d = std::get_if<double>(&value)) {
            Api()->mapSetFloat(in, name.c_str(), *d, maAppend);
        } else {
            Api()->mapSetData(in, name.c_str(), std::get<std::string>(value).c_str(), -1, dtUtf8, maAppend);
        }
    }
    const Session::Result result = session.Invoke("Ramp", in);
    Api()->freeMap(in);
    // An accepted call has no error, so the fallback text makes the comparison fail readably
    // instead of reading an empty optional.
    EXPECT_EQ(result.error.value_or("(accepted)"), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CoreChecksCalls,
    testing::Values(CallCase{"WrongType", {{"first_frame", 4.5}}, true,
                             "Ramp: argument first_frame is not of the correct type"},
                    CallCase{"UnknownName", {{"speed", std::int64_t{2}}}, true, "Ramp: no argument(s) named speed"},
                    CallCase{"TwoValues", {{"first_frame", std::int64_t{1}}, {"first_frame", std::int64_t{2}}}, true,
                             "Ramp: argument first_frame is not of array type but more than one value was supplied"},
                    CallCase{"MissingClip", {}, false, "Ramp: argument clip is required"},
                    CallCase{"AudioOnlyArgument", {{"sync_audio", std::int64_t{1}}}, true,
                             "Ramp: no argument(s) named sync_audio"}),
    [](const testing::TestParamInfo<CallCase>& info) { return info.param.name; });

TEST(MinimalVapourSynthHost, MapReadsReportTheirErrors) {
    VSMap* map = Api()->createMap();
    Api()->mapSetInt(map, "n", 5, maReplace);
    // peSuccess is 0, so starting at -1 shows that a successful read writes the error too.
    int error = -1;
    EXPECT_EQ(Api()->mapGetInt(map, "n", 0, &error), 5);
    EXPECT_EQ(error, peSuccess);
    Api()->mapGetInt(map, "absent", 0, &error);
    EXPECT_EQ(error, peUnset);
    Api()->mapGetFloat(map, "n", 0, &error);
    EXPECT_EQ(error, peType);
    // The key n holds one value, so 0 is its last valid index.
    Api()->mapGetInt(map, "n", 5, &error);
    EXPECT_EQ(error, peIndex);
    EXPECT_EQ(Api()->mapNumElements(map, "absent"), -1);
    EXPECT_NE(Api()->mapSetInt(map, "9lives", 1, maReplace), 0) << "not a valid key";
    // Setting an error clears the map, so n is gone and the key count is 0 afterwards. This step
    // has to follow the reads of n.
    Api()->mapSetError(map, "Velocitor: a refusal");
    EXPECT_STREQ(Api()->mapGetError(map), "Velocitor: a refusal");
    EXPECT_EQ(Api()->mapNumKeys(map), 0);
    Api()->freeMap(map);
}

// A filter that asks its source for frame n + offset.
struct Asking {
    // A reference of the filter's own: MakeAsking adds it and AskingFree gives it back.
    VSNode* source;
    int offset;
};

// The core calls this twice for a frame: at arInitial it requests the source frame and returns
// null, and at arAllFramesReady it fetches it. Both steps must use the same n + offset, or the
// fetch would name a frame that was not requested.
const VSFrame* VS_CC AskingGetFrame(int n, int reason, void* data, void**, VSFrameContext* ctx, VSCore*,
                                    const VSAPI* api) {
    const auto* asking = static_cast<const Asking*>(data);
    if (reason == arInitial) {
        api->requestFrameFilter(n + asking->offset, asking->source, ctx);
        return nullptr;
    }
    if (reason != arAllFramesReady) return nullptr;
    return api->getFrameFilter(n + asking->offset, asking->source, ctx);
}

void VS_CC AskingFree(void* data, VSCore*, const VSAPI* api) {
    auto* asking = static_cast<Asking*>(data);
    api->freeNode(asking->source);
    delete asking;
}

// The caller keeps its own reference to source and owns the returned node. The dependency is
// rpGeneral because output n asks for a different source frame, n + offset.
VSNode* MakeAsking(VSCore* core, VSNode* source, int offset) {
    const VSVideoInfo* vi = Api()->getVideoInfo(source);
    const VSFilterDependency dependency{source, rpGeneral};
    return Api()->createVideoFilter2("Asking", vi, AskingGetFrame, AskingFree, fmParallel, &dependency, 1,
                                     new Asking{Api()->addNodeRef(source), offset}, core);
}

TEST(MinimalVapourSynthHost, RequestsPastTheEndAreClamped) {
    VSCore* core = Api()->createCore(0);
    minivs::VideoSourceOptions options;
    options.numFrames = 10;
    VSNode* source = minivs::MakeVideoSource(core, options);
    VSNode* asking = MakeAsking(core, source, 90);
    char error[256] = "";
    const VSFrame* frame = Api()->getFrame(5, asking, error, sizeof error);
    ASSERT_NE(frame, nullptr) << error;
    EXPECT_EQ(minivs::FrameNumberOf(frame), 9);
    // Frame 5 asks for 5 + 90 = 95. The record keeps that number as asked, while the frame
    // delivered is 9, the last of 10.
    EXPECT_EQ(minivs::RequestsOf(source), std::vector<int>{95});
    Api()->freeFrame(frame);
    Api()->freeNode(asking);
    Api()->freeNode(source);
    // The census needs a living core, so it is taken after both nodes are freed and before
    // freeCore.
    EXPECT_EQ(minivs::CensusOf(core).nodes, 0);
    Api()->freeCore(core);
}

#if !defined(_WIN32)
// (Death tests re-run the program, which wine does not carry out reliably.)
TEST(MinimalVapourSynthHostDeathTest, ANegativeRequestEndsTheProcess) {
    // Frame 1 with offset -3 asks for frame -2. The statement runs in a child process, so the core
    // and nodes made inside it never exist in the parent.
    EXPECT_DEATH(
        {
            VSCore* core = Api()->createCore(0);
            VSNode* source = minivs::MakeVideoSource(core, minivs::VideoSourceOptions{});
            VSNode* asking = MakeAsking(core, source, -3);
            char error[256] = "";
            Api()->getFrame(1, asking, error, sizeof error);
        },
        "Negative frame request by: Asking");
}
#endif

TEST(MinimalVapourSynthHost, RefusesALibraryWithoutTheEntryPoint) {
    VSCore* core = Api()->createCore(0);
    const std::string message = minivs::LoadPlugin(core, VELOCITOR_NO_ENTRY_LIBRARY);
    EXPECT_EQ(message, std::string("No entry point found in ") + VELOCITOR_NO_ENTRY_LIBRARY);
    Api()->freeCore(core);
}

TEST(MinimalVapourSynthHost, ASecondLoadOfOneIdentifierIsRefused) {
    const Session session;
    // The session has already loaded the plugin into its core, so this one call is the second
    // load.
    const std::string message = minivs::LoadPlugin(session.Core(), vstest::kPluginPath);
    EXPECT_NE(message.find("already loaded (org.velocitor.velocitor)"), std::string::npos) << message;
}

}  // namespace
