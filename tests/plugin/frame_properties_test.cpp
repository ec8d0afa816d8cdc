// Ramp metadata as frame properties: on a host that has them every delivered
// frame carries its source frame, multiplier and section, on a handle of its
// own that shares the child's pixels; on an older host nothing is touched.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

// A cache in front of the source hands out the same frame object for the
// same frame number, as the host's cache does: any property written on it
// instead of on a handle of the filter's own would show there.
class FrameProperties : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        child_ = minihost::Cache(minihost::MakeSourceClip(plugintest::TypicalClip()));
        // Loading asks the version too, for script arrays: only creation counts here.
        plugin_.env->ClearCallRecords();
        retimed_ = plugintest::CallVelocitor(*plugin_.env, child_, plugintest::TypicalArguments(GetParam()));
    }

    plugintest::LoadedPlugin plugin_;
    PClip child_;
    PClip retimed_;
};

TEST_P(FrameProperties, EveryFrameCarriesItsPlaceInTheRamp) {
    const VelocitorCore core = plugintest::TypicalCore();
    for (int n = 0; n < retimed_->GetVideoInfo().num_frames; ++n) {
        const auto place = plugintest::PlaceInProperties(retimed_->GetFrame(n, plugin_.env.get()));
        ASSERT_TRUE(place.has_value()) << "output frame " << n;
        EXPECT_EQ(*place, plugintest::PlaceInCore(core, n)) << "output frame " << n;
    }
    const auto frame100 = plugintest::PlaceInProperties(retimed_->GetFrame(100, plugin_.env.get()));
    EXPECT_EQ(frame100, (plugintest::RampPlace{141, 2.0, "full speed"}));
}

TEST_P(FrameProperties, ChildFrameKeepsItsPropertiesAndSharesItsPixels) {
    const PVideoFrame delivered = retimed_->GetFrame(100, plugin_.env.get());
    const PVideoFrame childFrame = child_->GetFrame(141, plugin_.env.get());
    EXPECT_TRUE(plugintest::HasNoRampProperties(childFrame));
    EXPECT_FALSE(minihost::SameFrame(delivered, childFrame));
    EXPECT_TRUE(minihost::SharePixels(delivered, childFrame));
    EXPECT_EQ(minihost::FrameNumberOf(delivered), 141);

    const minihost::PixelView a = minihost::PixelsOf(delivered);
    const minihost::PixelView b = minihost::PixelsOf(childFrame);
    ASSERT_EQ(a.row_size, b.row_size);
    ASSERT_EQ(a.height, b.height);
    for (int y = 0; y < a.height; ++y)
        EXPECT_EQ(std::vector<uint8_t>(a.data + y * a.pitch, a.data + y * a.pitch + a.row_size),
                  std::vector<uint8_t>(b.data + y * b.pitch, b.data + y * b.pitch + b.row_size))
            << "row " << y;
}

// The host's version is asked once, when the filter is made, not per frame.
TEST_P(FrameProperties, HostVersionAskedOnceAtCreation) {
    EXPECT_EQ(plugin_.env->CheckVersionCalls(), std::vector<int>{9});
    for (int n = 0; n < 10; ++n) retimed_->GetFrame(n, plugin_.env.get());
    EXPECT_EQ(plugin_.env->CheckVersionCalls(), std::vector<int>{9});
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutVariable, FrameProperties, testing::Values("ramp", nullptr),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param ? "WithVariable" : "WithoutVariable");
                         });

// Interface 8 has properties but not MakePropertyWritable; below that there
// are none.
class OlderHost : public testing::TestWithParam<int> {};

TEST_P(OlderHost, MakesNoPropertyCallsAndReturnsTheChildsFrames) {
    plugintest::LoadedPlugin plugin(GetParam());
    const PClip child = minihost::Cache(minihost::MakeSourceClip(plugintest::TypicalClip()));
    const PClip retimed = plugintest::CallVelocitor(*plugin.env, child, plugintest::TypicalArguments());
    plugin.env->ClearCallRecords();
    const VelocitorCore core = plugintest::TypicalCore();
    for (int n = 0; n < retimed->GetVideoInfo().num_frames; ++n) {
        const PVideoFrame delivered = retimed->GetFrame(n, plugin.env.get());
        const PVideoFrame childFrame = child->GetFrame(std::get<0>(core.GetAdjustedFrameProperties(n)), plugin.env.get());
        ASSERT_TRUE(minihost::SameFrame(delivered, childFrame)) << "output frame " << n;
        ASSERT_TRUE(plugintest::HasNoRampProperties(delivered)) << "output frame " << n;
    }
    EXPECT_EQ(plugin.env->PropertyCallCount(), 0u) << testing::PrintToString(plugin.env->PropertyCalls());
    EXPECT_EQ(plugintest::VariableText(*plugin.env, "ramp"), "frame:239:multiplier:1.00000000000000000:section:after");
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderHost, testing::Values(6, 8),
                         [](const testing::TestParamInfo<int>& info) {
                             return "InterfaceVersion" + std::to_string(info.param);
                         });

}  // namespace
