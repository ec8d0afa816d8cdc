// The C plugin's reading of a call's argument array. A host of interface 11
// or later hands 64-bit values ('l', 'd') where an older one hands 32-bit
// ones ('i', 'f'), and the minimal host delivers only some of these shapes:
// each is read here as the C++ interface's AsInt and AsFloat read it.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "call_arguments.h"
#include "velocitor/frontend/parameters.h"

namespace {

AVS_Value Long(std::int64_t value) {
    AVS_Value v = avs_void;
    v.type = 'l';
    v.d.longlong = value;
    return v;
}

AVS_Value Double(double value) {
    AVS_Value v = avs_void;
    v.type = 'd';
    v.d.double_pt = value;
    return v;
}

// The value for the parameter `name`, every other one void.
std::vector<AVS_Value> CallWith(const char* name, AVS_Value value) {
    std::vector<AVS_Value> args(velocitor::kScriptParameters.size(), avs_void);
    for (std::size_t i = 0; i < args.size(); ++i)
        if (velocitor::kScriptParameters[i].name == name) args[i] = value;
    return args;
}

velocitor::ScriptArguments Read(std::vector<AVS_Value>& args) {
    const AVS_Value array = avs_new_value_array(args.data(), static_cast<int>(args.size()));
    return velocitor::ReadScriptArguments(velocitor_c::CallArguments(array));
}

TEST(CallArguments, IntegersOfBothWidthsAreReadAsTheCxxInterfaceReadsThem) {
    auto narrow = CallWith("first_frame", avs_new_value_int(48));
    EXPECT_EQ(Read(narrow).firstFrame, 48);
    // A 64-bit value keeps its low 32 bits: 5000000000 - 2^32.
    auto wide = CallWith("first_frame", Long(5000000000));
    EXPECT_EQ(Read(wide).firstFrame, 705032704);
}

TEST(CallArguments, FloatsOfEveryShapeAreReadAsDoubles) {
    struct Shape {
        AVS_Value value;
        double expected;
    };
    const Shape shapes[] = {
        {avs_new_value_float(0.1f), static_cast<double>(0.1f)},
        {Double(0.1), 0.1},
        // Beyond the float range: the layer refuses it, so it must arrive whole.
        {Double(1e39), 1e39},
        {avs_new_value_int(3), 3.0},
        {Long(std::int64_t{1} << 40), 1099511627776.0},
    };
    for (const Shape& shape : shapes) {
        auto args = CallWith("full_multiplier", shape.value);
        EXPECT_EQ(Read(args).fullMultiplier, shape.expected) << "type " << static_cast<char>(shape.value.type);
    }
}

TEST(CallArguments, StringsAndAbsentArguments) {
    auto args = CallWith("script_variable", avs_new_value_string("ramp"));
    const velocitor::ScriptArguments read = Read(args);
    EXPECT_EQ(read.scriptVariable, "ramp");
    EXPECT_FALSE(read.firstFrame.has_value());
    EXPECT_FALSE(read.upSeconds.has_value());
    EXPECT_FALSE(read.endMultiplier.has_value());
}

// A host that hands fewer values than the parameter string names leaves
// the rest out rather than reading past the array.
TEST(CallArguments, ValuesPastAShortArrayAreAbsent) {
    std::vector<AVS_Value> args = {avs_void, avs_new_value_int(5)};
    const velocitor::ScriptArguments read = Read(args);
    EXPECT_EQ(read.firstFrame, 5);
    EXPECT_FALSE(read.lastFrame.has_value());
    EXPECT_TRUE(read.scriptVariable.empty());
}

// A VelocitorRamps call: the value for the parameter `name`, every other one
// void.
std::vector<AVS_Value> RampsCallWith(const char* name, AVS_Value value) {
    std::vector<AVS_Value> args(velocitor::kRampsParameters.size(), avs_void);
    for (std::size_t i = 0; i < args.size(); ++i)
        if (velocitor::kRampsParameters[i].name == name) args[i] = value;
    return args;
}

velocitor::ChainArguments ReadRamps(std::vector<AVS_Value>& args) {
    const AVS_Value array = avs_new_value_array(args.data(), static_cast<int>(args.size()));
    return velocitor::ReadChainArguments(velocitor_c::CallArguments(array));
}

TEST(CallArguments, ArraysAreReadElementByElement) {
    std::vector<AVS_Value> frames = {avs_new_value_int(48), Long(300)};
    auto ints = RampsCallWith("first_frame", avs_new_value_array(frames.data(), 2));
    EXPECT_EQ(ReadRamps(ints).firstFrames, (std::vector<std::int32_t>{48, 300}));
    // Ints in a float array stay ints; every width is read as a double.
    std::vector<AVS_Value> speeds = {avs_new_value_int(4), avs_new_value_float(0.5f), Double(0.1), Long(3)};
    auto floats = RampsCallWith("full_multiplier", avs_new_value_array(speeds.data(), 4));
    EXPECT_EQ(ReadRamps(floats).fullMultipliers, (std::vector<double>{4.0, 0.5, 0.1, 3.0}));
}

TEST(CallArguments, ASingleValueIsAnArrayOfOneAndAnEmptyArrayStaysEmpty) {
    auto single = RampsCallWith("last_frame", avs_new_value_int(191));
    EXPECT_EQ(ReadRamps(single).lastFrames, std::vector<std::int32_t>{191});
    auto empty = RampsCallWith("up_seconds", avs_new_value_array(nullptr, 0));
    const velocitor::ChainArguments read = ReadRamps(empty);
    EXPECT_EQ(read.upSeconds, std::vector<double>{});
    EXPECT_FALSE(read.downSeconds.has_value());
    EXPECT_FALSE(read.firstFrames.has_value());
}

}  // namespace
