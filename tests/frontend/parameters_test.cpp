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

// The text is compared character for character, so renaming, retyping or reordering a parameter
// fails here. The order matters beyond the host: ReadScriptArguments reads by position, with the
// clip at 0, first_frame at 1, script_variable at 7 and blend_frames at 12.
TEST(ParameterString, IsTheSignatureScriptsAreCheckedAgainst) {
    EXPECT_STREQ(ParameterString(),
                 "c[first_frame]i[last_frame]i[start_multiplier]f[full_multiplier]f[up_seconds]f[down_seconds]f"
                 "[script_variable]s[end_multiplier]f[sync_audio]b[ease]s[smooth_audio]b[blend_frames]b");
}

// EXPECT_EQ on two char pointers compares addresses, not text. A version that built the string
// anew in each call would fail here even with equal characters, and a host that keeps the pointer
// would be left with storage that may have gone.
TEST(ParameterString, KeepsOneStorageForTheHostToHold) {
    EXPECT_EQ(ParameterString(), ParameterString());
}

// A call as a glue sees it: some arguments given by index, every question
// about them recorded.
class RecordedCall final : public ArgumentSource {
public:
    using Value = std::variant<std::int32_t, double, std::string, bool>;
    // A single value, or a script array of them.
    using Argument = std::variant<Value, std::vector<Value>>;
    // Keys are positions in the parameter string. A position missing from the map is an argument
    // the call left out.
    explicit RecordedCall(std::map<std::size_t, Argument> given) : given(std::move(given)) {}

    // Not recorded in reads: asking whether an argument is there does not count as reading it, so
    // a test can demand that left-out arguments are never read.
    bool Defined(std::size_t index) const override { return given.count(index) > 0; }
    // The four scalar readers convert nothing. Asking for an argument as another type than the one
    // stored throws std::bad_variant_access, so a reader that picks the wrong getter fails the
    // test instead of getting a converted value.
    std::int32_t Int(std::size_t index) const override { return Get<std::int32_t>(index, "int"); }
    double Float(std::size_t index) const override { return Get<double>(index, "float"); }
    std::string String(std::size_t index) const override { return Get<std::string>(index, "string"); }
    bool Bool(std::size_t index) const override { return Get<bool>(index, "bool"); }

    // A single value counts as one element, which lets a reader loop over 0 to Count - 1 without
    // knowing which form the script used. A left-out argument makes at() throw, so Defined has to
    // be asked first.
    std::size_t Count(std::size_t index) const override {
        reads.emplace_back(index, "count");
        const auto* array = std::get_if<std::vector<Value>>(&given.at(index));
        return array ? array->size() : 1;
    }
    std::int32_t IntAt(std::size_t index, std::size_t element) const override {
        return GetAt<std::int32_t>(index, element, "int element");
    }
    double FloatAt(std::size_t index, std::size_t element) const override {
        // Ints in a float array stay ints.
        const Value& value = ElementOf(index, element, "float element");
        // Widened here because std::get<double> would throw on a stored int. For the array {4,
        // 0.5}, element 0 takes this branch and gives 4.0, and element 1 falls through to give
        // 0.5.
        if (const auto* integer = std::get_if<std::int32_t>(&value)) return *integer;
        return std::get<double>(value);
    }
    std::string StringAt(std::size_t index, std::size_t element) const override {
        return GetAt<std::string>(index, element, "string element");
    }

    // Mutable because the ArgumentSource methods that append to it are const. Entries stand in the
    // order of the questions, and each is added before its lookup, so a read that throws is logged
    // too.
    mutable std::vector<std::pair<std::size_t, std::string>> reads;

private:
    // Two steps can refuse: the inner std::get throws if the argument is an array, the outer one
    // if the single value has another type. at() throws for a left-out argument.
    template <typename T>
    T Get(std::size_t index, const char* kind) const {
        reads.emplace_back(index, kind);
        return std::get<T>(std::get<Value>(given.at(index)));
    }
    // Returns a reference into the stored map, valid as long as this object lives. An element past
    // the end of an array throws from at(), while for a single value any element but 0 is reported
    // as a test failure.
    const Value& ElementOf(std::size_t index, std::size_t element, const char* kind) const {
        reads.emplace_back(index, kind);
        const Argument& argument = given.at(index);
        if (const auto* array = std::get_if<std::vector<Value>>(&argument)) return array->at(element);
        EXPECT_EQ(element, 0u) << "a single value has one element";
        return std::get<Value>(argument);
    }
    template <typename T>
    T GetAt(std::size_t index, std::size_t element, const char* kind) const {
        return std::get<T>(ElementOf(index, element, kind));
    }
    std::map<std::size_t, Argument> given;
};

// The numbers and strings are all different, so two of them read from each other's position would
// show up as wrong values below.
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
                             {10, std::string("smooth")},
                             {11, true},
                             {12, true}});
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
    EXPECT_EQ(arguments.ease, "smooth");
    EXPECT_EQ(arguments.smoothAudio, true);
    EXPECT_EQ(arguments.blendFrames, true);
}

TEST(ReadScriptArguments, LeavesOutWhatTheCallLeftOutAndAsksNothingOfIt) {
    // Position 0 holds an int zero where a clip would be. If it were taken for the first frame,
    // firstFrame would hold a value and the check below would fail, although that value is 0.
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
    EXPECT_FALSE(arguments.ease);
    EXPECT_FALSE(arguments.smoothAudio);
    EXPECT_FALSE(arguments.blendFrames);
    // The clip is the glue's to read; only the full multiplier was asked for.
    EXPECT_EQ(call.reads, (std::vector<std::pair<std::size_t, std::string>>{{4, "float"}}));
}

// A star after the type letter makes a parameter an array. The positions differ from those of
// ParameterString after down_seconds: end_multiplier is 7, ease 8 and script_variable 9, against
// 8, 10 and 7 there, so the two readers cannot share indices.
TEST(RampsParameterString, TakesThePerRampParametersAsTypedArrays) {
    EXPECT_STREQ(velocitor::RampsParameterString(),
                 "c[first_frame]i*[last_frame]i*[start_multiplier]f[full_multiplier]f*[up_seconds]f*"
                 "[down_seconds]f*[end_multiplier]f*[ease]s*[script_variable]s[smooth_audio]b[blend_frames]b");
    EXPECT_EQ(velocitor::RampsParameterString(), velocitor::RampsParameterString());
}

TEST(ReadChainArguments, ReadsArraysSingleValuesAndEmptyArraysApart) {
    using Values = std::vector<RecordedCall::Value>;
    // Position 6 is given as an empty array and position 7 is not given at all. The two must stay
    // distinguishable in the result.
    const RecordedCall call({{1, Values{std::int32_t{48}, std::int32_t{300}}},
                             {2, Values{std::int32_t{191}, std::int32_t{500}}},
                             {3, 0.5},
                             // Ints in a float array are read as floats.
                             {4, Values{std::int32_t{4}, 0.5}},
                             // A single value where an array goes: an array of one.
                             {5, RecordedCall::Value{1.25}},
                             {6, Values{}},
                             {8, Values{std::string("smooth"), std::string("linear")}},
                             {9, std::string("ramp")}});
    const velocitor::ChainArguments arguments = velocitor::ReadChainArguments(call);
    EXPECT_EQ(arguments.firstFrames, (std::vector<std::int32_t>{48, 300}));
    EXPECT_EQ(arguments.lastFrames, (std::vector<std::int32_t>{191, 500}));
    EXPECT_EQ(arguments.startMultiplier, 0.5);
    // The int 4 arrives as 4.0, through the widening in FloatAt.
    EXPECT_EQ(arguments.fullMultipliers, (std::vector<double>{4.0, 0.5}));
    EXPECT_EQ(arguments.upSeconds, std::vector<double>{1.25});
    // An array given without elements compares equal to an empty vector, whereas the left-out end
    // multipliers on the next line test as false.
    EXPECT_EQ(arguments.downSeconds, std::vector<double>{});
    EXPECT_FALSE(arguments.endMultipliers);
    EXPECT_EQ(arguments.eases, (std::vector<std::string>{"smooth", "linear"}));
    EXPECT_EQ(arguments.scriptVariable, "ramp");
    // Nothing is asked of the argument left out.
    for (const auto& read : call.reads) EXPECT_NE(read.first, 7u) << read.second;
}

// The refusal text must come through whole after the prefix, with its own punctuation and nothing
// added behind it.
TEST(RefusalMessage, NamesTheFunctionBeforeTheRefusal) {
    EXPECT_EQ(RefusalMessage("Ramps cannot overlap!"), "Velocitor: Ramps cannot overlap!");
}

}  // namespace
