// The built plugin's dynamic symbols: the entry point and the ramp library's
// public interface, and nothing of the host's interface. An exported
// AVS_linkage or host wrapper can bind to the host program's own symbols of
// the same names and crash while loading.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"
#include "tool_process.h"

namespace {

// Demangled names of the symbols the library defines for others to use.
std::vector<std::string> ExportedSymbols() {
    const tooltest::ProcessResult run =
        tooltest::RunProcess(VELOCITOR_NM, {"-D", "--defined-only", "-C", "--format=posix", plugintest::kPluginPath});
    EXPECT_TRUE(run.exited && run.exitCode == 0) << tooltest::Describe(run);
    std::vector<std::string> names;
    // POSIX format, "name type value size": demangled names hold spaces, so
    // the three fields are cut from the end.
    for (const std::string& line : tooltest::LinesOf(run.out)) {
        std::size_t end = line.size();
        for (int field = 0; field < 3 && end != std::string::npos && end > 0; ++field)
            end = line.rfind(' ', end - 1);
        if (end != std::string::npos && end > 0) names.push_back(line.substr(0, end));
    }
    return names;
}

bool AnyContains(const std::vector<std::string>& names, const std::string& part) {
    for (const std::string& name : names)
        if (name.find(part) != std::string::npos) return true;
    return false;
}

TEST(ExportedSymbols, EntryPointAndRampLibraryAreExported) {
    const std::vector<std::string> names = ExportedSymbols();
    ASSERT_FALSE(names.empty()) << "no dynamic symbols read with " << VELOCITOR_NM;
    for (const char* expected : {"AvisynthPluginInit3",
                                 "VelocitorCore::VelocitorCore()",
                                 "VelocitorCore::VelocitorCore(VelocitorCore const&)",
                                 "VelocitorCore::operator=(VelocitorCore const&)",
                                 "VelocitorCore::~VelocitorCore()",
                                 "VelocitorCore::GetAdjustedSampleNumber(long) const",
                                 "CalculateRampInputCount(long, long, double, double)",
                                 "GetCurrentMultiplier(long, long, long, double, double)",
                                 "ScaleToRange(long, long, long, double, double)"}) {
        EXPECT_TRUE(AnyContains(names, expected)) << expected;
    }
    EXPECT_TRUE(AnyContains(names, "VelocitorCore::VelocitorCore(int, int, int, double, double, double, double, "
                                   "double, double, long)"));
    EXPECT_TRUE(AnyContains(names, "VelocitorCore::GetAdjustedFrameProperties"));
}

TEST(ExportedSymbols, NothingOfTheHostInterfaceOrTheLibrariesBehindIt) {
    const std::vector<std::string> names = ExportedSymbols();
    ASSERT_FALSE(names.empty());
    for (const char* hidden : {"AVS_linkage", "AVSValue", "PClip", "PVideoFrame", "VideoInfo", "IClip",
                               "IScriptEnvironment", "GenericVideoFilter", "AvisynthError", "Velocitor::",
                               "velocitor::", "std::", "typeinfo", "vtable"}) {
        EXPECT_FALSE(AnyContains(names, hidden)) << hidden;
    }
}

}  // namespace
