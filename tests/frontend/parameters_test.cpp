// The parameter list is the one place the script function's signature is
// written down: the host matches scripts against the string made from it,
// and the glues read a call's arguments through it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "velocitor/frontend/parameters.h"

namespace {

using velocitor::ArgumentSource;
using velocitor::ParameterString;
using velocitor::ReadScriptArguments;
using velocitor::RefusalMessage;
using velocitor::ScriptArguments;

TEST(ParameterString, IsTheSignatureScriptsAreCheckedAgainst) {
    EXPECT_STREQ(ParameterString(),
                 "c[first_frame]i[last_frame]i[start_multiplier]f[full_multiplier]f[up_seconds]f[down_seconds]f"
                 "[script_variable]s[end_multiplier]f[sync_audio]b[smooth_audio]b[blend_frames]b");
}

TEST(ParameterString, KeepsOneStorageForTheHostToHold) {
    EXPECT_EQ(ParameterString(), ParameterString());
}

// A call as a glue sees it: some arguments given by index, every question
// about them recorded.
class RecordedCall final : public ArgumentSource {
public:
    using Value = std::variant<std::int32_t, double, std::string, bool>;
    explicit RecordedCall(std::map<std::size_t, Value> given) : given(std::move(given)) {}

    bool Defined(std::size_t index) const override { return given.count(index) > 0; }
    std::int32_t Int(std::size_t index) const override { return Get<std::int32_t>(index, "int"); }
    double Float(std::size_t index) const override { return Get<double>(index, "float"); }
    std::string String(std::size_t index) const override { return Get<std::string>(index, "string"); }
    bool Bool(std::size_t index) const override { return Get<bool>(index, "bool"); }

    mutable std::vector<std::pair<std::size_t, std::string>> reads;

private:
    template <typename T>
    T Get(std::size_t index, const char* kind) const {
        reads.emplace_back(index, kind);
        return std::get<T>(given.at(index));
    }
    std::map<std::size_t, Value> given;
};

TEST(ReadScriptArguments, PutsEachGivenArgumentIntoItsOwnField) {
    const RecordedCall call({{1, std::int32_t{48}},
                             {2, std::int32_t{191}},
                             {3, 0.5},
                             {4, 3.0},
                             {5, 1.25},
                             {6, 0.75},
                             {7, std::string("ramp")},
                             {8, 1.5},
                             {9, true},
                             {10, true},
                             {11, true}});
    const ScriptArguments arguments = ReadScriptArguments(call);
    EXPECT_EQ(arguments.firstFrame, 48);
    EXPECT_EQ(arguments.lastFrame, 191);
    EXPECT_EQ(arguments.startMultiplier, 0.5);
    EXPECT_EQ(arguments.fullMultiplier, 3.0);
    EXPECT_EQ(arguments.upSeconds, 1.25);
    EXPECT_EQ(arguments.downSeconds, 0.75);
    EXPECT_EQ(arguments.scriptVariable, "ramp");
    EXPECT_EQ(arguments.endMultiplier, 1.5);
    EXPECT_EQ(arguments.syncAudio, true);
    EXPECT_EQ(arguments.smoothAudio, true);
    EXPECT_EQ(arguments.blendFrames, true);
}

TEST(ReadScriptArguments, LeavesOutWhatTheCallLeftOutAndAsksNothingOfIt) {
    const RecordedCall call({{0, std::int32_t{0}}, {4, 2.5}});
    const ScriptArguments arguments = ReadScriptArguments(call);
    EXPECT_FALSE(arguments.firstFrame);
    EXPECT_FALSE(arguments.lastFrame);
    EXPECT_FALSE(arguments.startMultiplier);
    EXPECT_EQ(arguments.fullMultiplier, 2.5);
    EXPECT_FALSE(arguments.upSeconds);
    EXPECT_FALSE(arguments.downSeconds);
    EXPECT_EQ(arguments.scriptVariable, "");
    EXPECT_FALSE(arguments.endMultiplier);
    EXPECT_FALSE(arguments.syncAudio);
    EXPECT_FALSE(arguments.smoothAudio);
    EXPECT_FALSE(arguments.blendFrames);
    // The clip is the glue's to read; only the full multiplier was asked for.
    EXPECT_EQ(call.reads, (std::vector<std::pair<std::size_t, std::string>>{{4, "float"}}));
}

TEST(RefusalMessage, NamesTheFunctionBeforeTheRefusal) {
    EXPECT_EQ(RefusalMessage("Ramps cannot overlap!"), "Velocitor: Ramps cannot overlap!");
}

}  // namespace
