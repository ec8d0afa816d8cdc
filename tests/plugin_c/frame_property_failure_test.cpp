// A host that cannot give an output frame properties of its own (its
// avs_make_property_writable answers -1): the C plugin fails that frame with
// the host's reason and writes nothing, since its properties would land on
// the frame the host's cache shares with every other reader of the source.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "velocitor/frontend/frame_annotation.h"
#include "velocitor/minimal_host_c.h"

namespace {

constexpr char kPlugin[] = VELOCITOR_C_PLUGIN_PATH;
constexpr char kHostReason[] = "MakePropertyWritable: no memory for the new frame";

TEST(CPluginFrameProperties, AFrameWithoutWritablePropertiesFailsAndTheSharedFrameKeepsItsProperties) {
    minihost::Environment env(12);
    env.LoadPlugin(kPlugin);
    // The cache keeps every source frame it delivered: the plugin's frame is
    // shared.
    const PClip source = minihost::Cache(minihost::MakeSourceClip(minihost::ClipOptions(240, 24, 1, 0)));
    const PClip clip = env.Call("Velocitor", {AVSValue(source)},
                                {{"first_frame", AVSValue(48)},
                                 {"last_frame", AVSValue(191)},
                                 {"full_multiplier", AVSValue(2.0)},
                                 {"up_seconds", AVSValue(1.0)},
                                 {"down_seconds", AVSValue(1.0)}})
                           .AsClip();
    minihost::FailMakePropertyWritable(env, kHostReason);
    env.ClearCallRecords();

    // Output frame 100 shows source frame 141, in the ramp-up; frame 0 the
    // first, before it.
    for (const auto& [n, sourceFrame] : std::vector<std::pair<int, int>>{{0, 0}, {100, 141}}) {
        std::string error = "(no error)";
        try {
            clip->GetFrame(n, &env);
        } catch (const AvisynthError& failure) {
            error = failure.msg;
        }
        EXPECT_EQ(error, "Velocitor: the host could not give frame " + std::to_string(n) +
                             " properties of its own: " + kHostReason);
        const auto shared = minihost::PropertiesOf(source->GetFrame(sourceFrame, &env));
        for (const char* key :
             {velocitor::kSourceFrameProperty, velocitor::kMultiplierProperty, velocitor::kSectionProperty})
            EXPECT_EQ(shared.count(key), 0u) << "source frame " << sourceFrame << " got " << key;
    }
    for (const std::string& call : env.PropertyCalls())
        EXPECT_TRUE(call.rfind("propSet", 0) != 0 && call != "getFramePropsRW") << call;
}

}  // namespace
