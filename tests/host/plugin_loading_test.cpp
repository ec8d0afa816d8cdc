// Loading real plugin libraries: registration, canonical names, calls into
// plugin code, and the ways a library can fail to be a plugin.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using minihost::Environment;

// Loads shared libraries built for these tests and checks what the host registers, how script
// calls reach plugin code, and what remains after a failed load. Successful cases load a library,
// then look up or call its functions by name. Failing cases go through a helper that returns the
// error text, or "(loaded)" if nothing was thrown, so an unexpected success fails the comparison.
std::string ErrorOfLoading(Environment& env, const std::string& path) {
    try {
        env.LoadPlugin(path);
    } catch (const AvisynthError& e) {
        return e.msg;
    }
    return "(loaded)";
}

TEST(PluginLoading, RegistersThePluginsFunctionsUnderBothNames) {
    Environment env;
    EXPECT_EQ("minihost test plugin", env.LoadPlugin(MINIHOST_TEST_PLUGIN));
    // The long name is the library's file name without its extension, an underscore and the
    // function name. The third entry shows that lookup ignores case.
    for (const char* name : {"Describe", "libminihost_test_plugin_Describe", "describe"}) {
        SCOPED_TRACE(name);
        const auto info = env.FindFunction(name);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ("i[factor]f[label]s", info->params);
        EXPECT_EQ(MINIHOST_TEST_PLUGIN, info->plugin_path);
    }
    EXPECT_TRUE(env.FunctionExists("libminihost_test_plugin_Passthrough"));
}

TEST(PluginLoading, CallsRunPluginCodeWithBoundArguments) {
    Environment env;
    env.LoadPlugin(MINIHOST_TEST_PLUGIN);
    // The int 2 is accepted for the float parameter and printed as 2.000000. The omitted label
    // arrives undefined, so the plugin prints its own default.
    EXPECT_STREQ("value=3 factor=2.000000 label=(none)", env.Call("Describe", {3}, {{"factor", 2}}).AsString(""));
    EXPECT_STREQ("value=4 label=x",
                 env.Call("libminihost_test_plugin_Describe", {4}, {{"label", "x"}}).AsString(""));
    try {
        // The host checks types against the parameter string "i..." before the plugin runs, and
        // counts arguments from 1 in its message.
        env.Call("Describe", {"three"});
        FAIL() << "a string accepted for an int";
    } catch (const AvisynthError& e) {
        EXPECT_STREQ("Invalid arguments to function 'Describe': argument 1 must be int, not string", e.msg);
    }
}

TEST(PluginLoading, AFilterFromThePluginServesFramesAndSetsItsVariable) {
    Environment env;
    env.LoadPlugin(MINIHOST_TEST_PLUGIN);
    const minihost::Recorded source = minihost::Record(minihost::MakeSourceClip({}));
    {
        const PClip filter = env.Call("Passthrough", {source.clip}, {{"variable", "seen"}}).AsClip();
        ASSERT_TRUE(filter);
        EXPECT_EQ(12, minihost::FrameNumberOf(filter->GetFrame(12, &env)));
        // The filter sets the variable while serving a frame, so this value exists only after the
        // request for frame 12.
        EXPECT_STREQ("frame:12", env.GetVar("seen").AsString(""));
        EXPECT_EQ(100, filter->GetVideoInfo().num_frames);
    }
    // The source saw exactly one request: the filter passes the number on unchanged, and reading
    // the video info asks for no frame.
    EXPECT_EQ(std::vector<int>{12}, source.recorder->FrameRequests());
}

TEST(PluginLoading, LoadingTwiceInitialisesOnce) {
    Environment env;
    env.LoadPlugin(MINIHOST_TEST_PLUGIN);
    EXPECT_EQ("minihost test plugin", env.LoadPlugin(MINIHOST_TEST_PLUGIN));
    int registrations = 0;
    // Counts entries in the full list, since a lookup by name would succeed just the same with a
    // duplicate.
    for (const minihost::FunctionInfo& f : env.Functions()) registrations += f.name == "Describe";
    EXPECT_EQ(1, registrations);
}

TEST(PluginLoading, ALibraryWithoutTheEntryPointIsRefused) {
    Environment env;
    EXPECT_EQ(std::string("LoadPlugin: \"") + MINIHOST_NO_ENTRY_POINT +
                  "\" is not an AviSynth+ plugin: it exports no AvisynthPluginInit3",
              ErrorOfLoading(env, MINIHOST_NO_ENTRY_POINT));
    EXPECT_TRUE(env.Functions().empty());
}

TEST(PluginLoading, AMissingFileIsAnErrorNamingIt) {
    Environment env;
    const std::string message = ErrorOfLoading(env, "/nonexistent/libnothing.so");
    // Only the start of the message is compared, because the reason after it comes from the
    // system's loader and varies.
    EXPECT_EQ(0u, message.find("LoadPlugin: unable to load \"/nonexistent/libnothing.so\": ")) << message;
}

TEST(PluginLoading, AFailingEntryPointLeavesNoFunctionBehind) {
    Environment env;
    EXPECT_EQ("throwing plugin: refusing to load (50% done)", ErrorOfLoading(env, MINIHOST_THROWING_PLUGIN));
    // Both the short and the long name must be gone, or a script could call into a plugin that
    // refused to load.
    EXPECT_FALSE(env.FunctionExists("Stillborn"));
    EXPECT_FALSE(env.FunctionExists("libminihost_throwing_plugin_Stillborn"));
}

// A plugin that does not store the linkage table cannot reach the host
// through its value types: it must crash here as in the real host, never
// appear to work.
TEST(PluginLoadingDeathTest, APluginThatForgetsTheLinkageTableCrashes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Environment env;
    // Loading still succeeds because the entry point only calls the environment. The linkage table
    // is first needed when Describe reads its arguments, and the null pointer there ends the
    // process.
    ASSERT_EQ("minihost test plugin", env.LoadPlugin(MINIHOST_FORGETFUL_PLUGIN));
    EXPECT_DEATH(env.Call("Describe", {3}), "");
}

}  // namespace
