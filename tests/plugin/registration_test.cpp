// What loading the plugin leaves in the host: one function, its parameter
// string and the library's description.
#include <string>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

TEST(Registration, RegistersVelocitorWithItsParameterString) {
    plugintest::LoadedPlugin plugin;
    const auto function = plugin.env->FindFunction("Velocitor");
    ASSERT_TRUE(function.has_value());
    EXPECT_EQ(function->name, "Velocitor");
    EXPECT_EQ(function->params,
              "c[first_frame]i[last_frame]i[start_multiplier]f[full_multiplier]f[up_seconds]f[down_seconds]f"
              "[script_variable]s[end_multiplier]f[sync_audio]b[ease]s[smooth_audio]b[blend_frames]b");
    EXPECT_EQ(function->user_data, nullptr);
}

TEST(Registration, ReturnsTheDescription) {
    plugintest::LoadedPlugin plugin;
    EXPECT_EQ(plugin.description, "`Velocitor' - Speed ramping effect");
}

// The host also knows the function under the plugin's base name, as scripts
// can call it when two plugins register the same name.
TEST(Registration, AlsoAnswersToTheCanonicalName) {
    plugintest::LoadedPlugin plugin;
    const auto canonical = plugin.env->FindFunction("libvelocitor_Velocitor");
    ASSERT_TRUE(canonical.has_value());
    const PClip source = minihost::MakeSourceClip(plugintest::TypicalClip());
    const PClip retimed =
        plugin.env->Call("libvelocitor_Velocitor", {AVSValue(source)}, plugintest::TypicalArguments()).AsClip();
    EXPECT_EQ(retimed->GetVideoInfo().num_frames, 180);
}

}  // namespace
