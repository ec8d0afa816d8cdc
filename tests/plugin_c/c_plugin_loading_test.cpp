// libvelocitor_c.so as a host loads it: exactly its two entry points
// exported, no host library linked, the host's functions found at run time
// (also in a host library the program opened RTLD_LOCAL, also in one
// without frame properties), and `Velocitor` registered as the C++ plugin
// registers it, through either entry point.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_process.h"
#include "velocitor/minimal_host_c.h"
#include "velocitor/frontend/parameters.h"

namespace {

constexpr char kPlugin[] = VELOCITOR_C_PLUGIN_PATH;

// What a program writes to standard output, line by line; a failure of the
// test when it does not exit with 0.
std::vector<std::string> OutputLines(const std::string& program, const std::vector<std::string>& arguments) {
    const tooltest::ProcessResult run = tooltest::RunProcess(program, arguments);
    EXPECT_TRUE(run.exited && run.exitCode == 0) << tooltest::Describe(run);
    return tooltest::LinesOf(run.out);
}

// ELF tables, read with nm and readelf; a Windows build reads the DLL's
// tables in tests/windows.
#if !defined(_WIN32)
// The names of the plugin's dynamic symbols, defined or undefined.
std::set<std::string> DynamicSymbols(const char* which) {
    std::set<std::string> names;
    for (const std::string& line : OutputLines(VELOCITOR_NM, {"-D", which, "--format=posix", kPlugin}))
        names.insert(line.substr(0, line.find(' ')));
    return names;
}

TEST(CPluginLoading, ExportsItsTwoEntryPointsAndNothingElse) {
    const std::set<std::string> expected = {"avisynth_c_plugin_init", "avisynth_c_plugin_init2"};
    EXPECT_EQ(DynamicSymbols("--defined-only"), expected);
}

// Linked against a host library, the plugin would fail to load in a host
// whose library has another name or lacks one of the functions.
TEST(CPluginLoading, LinksNoHostLibrary) {
    for (const std::string& name : DynamicSymbols("--undefined-only")) EXPECT_NE(name.rfind("avs_", 0), 0u) << name;
    const std::vector<std::string> dynamic = OutputLines(VELOCITOR_READELF, {"-d", kPlugin});
    ASSERT_FALSE(dynamic.empty());
    for (const std::string& line : dynamic) {
        if (line.find("(NEEDED)") == std::string::npos) continue;
        EXPECT_EQ(line.find("avisynth"), std::string::npos) << line;
        EXPECT_EQ(line.find("minimal_host"), std::string::npos) << line;
    }
}
#endif

// From interface 11 the host calls avisynth_c_plugin_init2, before that
// avisynth_c_plugin_init: either way the same function is registered.
TEST(CPluginLoading, RegistersVelocitorThroughEitherEntryPoint) {
    for (int version : {6, 9, 11, 12}) {
        minihost::Environment env(version);
        EXPECT_EQ(env.LoadPlugin(kPlugin), velocitor::kPluginDescription) << "interface " << version;
        const auto function = env.FindFunction("Velocitor");
        ASSERT_TRUE(function.has_value()) << "interface " << version;
        EXPECT_EQ(function->params, velocitor::ParameterString());
        // "<file name without extension>_Velocitor": libvelocitor_c_Velocitor, Velocitor_Velocitor.
        const std::string canonical = std::filesystem::path(kPlugin).stem().string() + "_Velocitor";
        EXPECT_TRUE(env.FunctionExists(canonical.c_str()));
    }
}

std::string RefusalAt(int version, const minihost::NamedArg& argument) {
    minihost::Environment env(version);
    env.LoadPlugin(kPlugin);
    minihost::SourceClipOptions clip;
    clip.num_frames = 240;
    try {
        env.Call("Velocitor", {AVSValue(minihost::MakeSourceClip(clip))}, {argument});
    } catch (const AvisynthError& error) {
        return error.msg;
    }
    return "(accepted)";
}

// A host that knows only avisynth_c_plugin_init hands script floats as
// single precision: 1e39 arrives as infinity and is refused as such.
TEST(CPluginLoading, AnOlderHostNarrowsValuesBeforeThePluginSeesThem) {
    const minihost::NamedArg tooLarge{"full_multiplier", AVSValue(1e39)};
    EXPECT_EQ(RefusalAt(12, tooLarge), "Velocitor: full_multiplier is beyond the range of a script float (got 1e+39)");
    EXPECT_EQ(RefusalAt(9, tooLarge), "Velocitor: full_multiplier must be a finite number greater than 0 (got inf)");
}

std::vector<std::string> DriverLines(const char* hostLibrary) {
    return OutputLines(VELOCITOR_C_HOST_DRIVER_PATH, {hostLibrary, kPlugin});
}

// Nothing of the host is in the global symbol scope: the plugin finds the
// host's functions among the loaded libraries.
TEST(CPluginLoading, RunsInAHostLibraryOpenedLocally) {
    const std::vector<std::string> expected = {
        "LoadPlugin: `Velocitor' - Speed ramping effect",
        "Velocitor registered: yes",
        "frames: 180, audio samples: 360000",
        "frame 100 variable: frame:141:multiplier:2.00000000000000000:section:full speed",
        "frame 100 VelocitorSourceFrame: 141 (error 0)",
        "audio at 144000: 0, left channel 1040 1072",
    };
    EXPECT_EQ(DriverLines(VELOCITOR_C_HOST_PATH), expected);
}

// Without the newer functions the plugin loads and retimes, and leaves
// frame properties alone.
TEST(CPluginLoading, RunsInAHostWithoutFrameProperties) {
    const std::vector<std::string> expected = {
        "LoadPlugin: `Velocitor' - Speed ramping effect",
        "Velocitor registered: yes",
        "frames: 180, audio samples: 360000",
        "frame 100 variable: frame:141:multiplier:2.00000000000000000:section:full speed",
        "frame 100 VelocitorSourceFrame: the host has no frame properties",
        "audio at 144000: 0, left channel 1040 1072",
    };
    EXPECT_EQ(DriverLines(VELOCITOR_C_HOST_WITHOUT_PROPERTIES_PATH), expected);
}

}  // namespace
