// How the host binds a call's arguments to a parameter string before the
// function runs, and what it refuses.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using minihost::Environment;
using minihost::NamedArg;

// What a registered function received, one text per argument.
struct Received {
    // Counts runs, so that a test can tell a refused call, which must leave it at 0, from one that
    // ran.
    int calls = 0;
    std::vector<std::string> args;
};

// The order of the checks matters, because AviSynth's IsInt also accepts longs and its IsFloat
// also accepts integers. Asking for the narrower type first keeps a long from showing as "int:"
// and an int from showing as "float:".
std::string Show(const AVSValue& v) {
    if (!v.Defined()) return "void";
    if (v.IsArray()) {
        std::string text = "[";
        // Calls itself for each element, so nested arrays show nested brackets. An array of 48 and
        // 300 becomes "[int:48, int:300]", and an empty one "[]".
        for (int i = 0; i < v.ArraySize(); ++i) text += (i > 0 ? ", " : "") + Show(v[i]);
        return text + "]";
    }
    if (v.IsClip()) return "clip";
    if (v.IsBool()) return std::string("bool:") + (v.AsBool(false) ? "true" : "false");
    if (v.IsLongStrict()) return "long:" + std::to_string(v.AsLong(0));
    if (v.IsInt()) return "int:" + std::to_string(v.AsInt(0));
    if (v.IsFloat()) {
        char text[64];
        // Seventeen significant digits tell any two doubles apart, so a value changed on the way
        // shows. 0.1f widened to double prints as 0.10000000149011612, while 2.0 prints as plain
        // 2.
        std::snprintf(text, sizeof text, "float:%.17g", v.AsDblDef(0.0));
        return text;
    }
    if (v.IsString()) return std::string("string:") + v.AsString("");
    return "other";
}

// The host hands the bound arguments over as one array, in parameter order, with void in the place
// of those not given. The record is cleared first, so it holds the latest call only, while the
// count goes on. The caller checks for 42 to see that the result is passed back.
AVSValue __cdecl RecordArguments(AVSValue args, void* user_data, IScriptEnvironment*) {
    auto* received = static_cast<Received*>(user_data);
    ++received->calls;
    received->args.clear();
    for (int i = 0; i < args.ArraySize(); ++i) received->args.push_back(Show(args[i]));
    return AVSValue(42);
}

// One required, unnamed clip and four optional named parameters, hence at most five arguments.
constexpr const char* kParams = "c[first]i[scale]f[label]s[flag]b";

// A null error marks a call that must succeed and be bound as listed. Otherwise the call must be
// refused with that text, and bound is not looked at.
struct BindCase {
    const char* what;
    std::vector<AVSValue> positional;  // a void value stands for "the clip" at index 0
    std::vector<NamedArg> named;
    std::vector<std::string> bound;  // empty when the call is refused
    const char* error;               // text after "Invalid arguments to function 'Bind': "
};

class ArgumentBinding : public ::testing::Test {
protected:
    // The host keeps the address of received as the function's user data, so tests may assign to
    // that member but must go on using the same object.
    void SetUp() override { env.AddFunction("Bind", kParams, RecordArguments, &received); }

    // Positional lists use a leading void as a placeholder for the clip.
    std::vector<AVSValue> WithClip(std::vector<AVSValue> positional) {
        // Only a void at index 0 is replaced. A void further along stays as it is, which the case
        // of a void argument counting as not given depends on.
        if (!positional.empty() && !positional[0].Defined()) positional[0] = AVSValue(clip);
        return positional;
    }

    Environment env;
    Received received;
    PClip clip = minihost::MakeSourceClip({});
};

TEST_F(ArgumentBinding, BindsOrRefusesEachCallAsTheParameterStringSays) {
    const AVSValue kClip;  // placeholder
    // Where void is passed for the second argument, it still uses up that place: the 4.0 after it
    // goes to scale, not to first. Among the longs, 9 fits an int and is narrowed, while 1 << 40
    // does not fit and is refused.
    const std::vector<BindCase> cases = {
        {"clip only: optional arguments are void", {kClip}, {}, {"clip", "void", "void", "void", "void"}, nullptr},
        {"all positional, named parameters filled in order",
         {kClip, 5, 2.5, "x", true}, {}, {"clip", "int:5", "float:2.5", "string:x", "bool:true"}, nullptr},
        {"named arguments in any order", {kClip}, {{"label", "abc"}, {"scale", 1.5}},
         {"clip", "void", "float:1.5", "string:abc", "void"}, nullptr},
        {"positional then named", {kClip, 7}, {{"flag", false}},
         {"clip", "int:7", "void", "void", "bool:false"}, nullptr},
        {"names compare case-insensitively", {kClip}, {{"SCALE", 2.0}},
         {"clip", "void", "float:2", "void", "void"}, nullptr},
        {"an int where a float is asked becomes a float", {kClip}, {{"scale", 3}},
         {"clip", "void", "float:3", "void", "void"}, nullptr},
        {"a single-precision float arrives with its value unchanged", {kClip}, {{"scale", 0.1f}},
         {"clip", "void", "float:0.10000000149011612", "void", "void"}, nullptr},
        {"a long in range where an int is asked becomes an int", {kClip}, {{"first", int64_t{9}}},
         {"clip", "int:9", "void", "void", "void"}, nullptr},
        {"a void argument counts as not given", {kClip, AVSValue(), 4.0},
         {}, {"clip", "void", "float:4", "void", "void"}, nullptr},
        {"a float where an int is asked", {kClip}, {{"first", 2.5}}, {}, "argument 'first' must be int, not float"},
        {"a bool where an int is asked", {kClip, true}, {}, {}, "argument 'first' must be int, not bool"},
        {"a long out of int range", {kClip}, {{"first", int64_t{1} << 40}}, {},
         "argument 'first' must be int, not long"},
        {"an int where a string is asked", {kClip}, {{"label", 5}}, {}, "argument 'label' must be string, not int"},
        {"a string where the clip is asked", {"clip?"}, {}, {}, "argument 1 must be clip, not string"},
        {"an unknown name", {kClip}, {{"speed", 1}}, {}, "no argument named 'speed'"},
        {"the unnamed clip cannot be named", {}, {{"c", 1}}, {}, "no argument named 'c'"},
        {"too many arguments", {kClip, 1, 2.0, "s", true, 6}, {}, {}, "too many arguments (6 given, at most 5)"},
        {"a required argument missing", {}, {{"first", 1}}, {}, "argument 1 (clip) is required"},
        {"an argument given twice", {kClip, 1}, {{"first", 2}}, {}, "argument 'first' given twice"},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the count and the texts in place, so each case starts at zero calls and the
        // registered address stays valid.
        received = Received{};
        const std::vector<AVSValue> positional = WithClip(c.positional);
        if (c.error) {
            try {
                env.Call("Bind", positional, c.named);
                ADD_FAILURE() << "call accepted";
            } catch (const AvisynthError& e) {
                // With a std::string on one side, the comparison is by text, and the whole message
                // has to match.
                EXPECT_EQ(std::string("Invalid arguments to function 'Bind': ") + c.error, e.msg);
            }
            EXPECT_EQ(0, received.calls) << "the function ran although its arguments were refused";
        } else {
            const AVSValue result = env.Call("Bind", positional, c.named);
            EXPECT_EQ(42, result.AsInt(0));
            EXPECT_EQ(1, received.calls);
            EXPECT_EQ(c.bound, received.args);
        }
    }
}

// Script arrays, as the real host has them from interface 8 on.
TEST_F(ArgumentBinding, ArrayParametersTakeArraysAndSingleValuesAsArraysOfOne) {
    // A star takes zero or more elements, a plus at least one. The brackets make even the plus
    // parameter optional: left out it is void, and only an empty array given for it is refused.
    env.AddFunction("Arrays", "c[frames]i*[speeds]f+[names]s*", RecordArguments, &received);
    // The vector ends with the lambda, so the cases below count on the AVSValue holding elements
    // of its own.
    const auto array = [](std::vector<AVSValue> values) {
        return AVSValue(values.data(), static_cast<int>(values.size()));
    };
    struct ArrayCase {
        const char* what;
        std::vector<NamedArg> named;
        std::vector<std::string> bound;
        const char* error;
    };
    // Elements are treated differently from single values: an int given for a float parameter
    // becomes a float, but an int inside a float array stays an int. In an int array a long that
    // fits is still narrowed.
    const std::vector<ArrayCase> cases = {
        {"arrays of their types", {{"frames", array({48, 300})}, {"names", array({"linear", "smooth"})}},
         {"clip", "[int:48, int:300]", "void", "[string:linear, string:smooth]"}, nullptr},
        {"a single value is an array of one", {{"frames", 48}, {"speeds", 2.5}},
         {"clip", "[int:48]", "[float:2.5]", "void"}, nullptr},
        {"[] is an empty array, left out is void", {{"frames", array({})}},
         {"clip", "[]", "void", "void"}, nullptr},
        {"ints in a float array stay ints", {{"speeds", array({2, 0.5, int64_t{3}})}},
         {"clip", "void", "[int:2, float:0.5, long:3]", "void"}, nullptr},
        {"a long in range in an int array becomes an int", {{"frames", array({int64_t{7}})}},
         {"clip", "[int:7]", "void", "void"}, nullptr},
        {"an element of another type", {{"frames", array({48, 2.5})}}, {},
         "argument 'frames' must be int array, not array"},
        {"an array where one or more are asked, empty", {{"speeds", array({})}}, {},
         "argument 'speeds' must be float array of one or more, not array"},
        {"an array inside an array", {{"frames", array({array({1})})}}, {},
         "argument 'frames' must be int array, not array"},
    };
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.what);
        received = Received{};
        if (c.error) {
            try {
                env.Call("Arrays", {AVSValue(clip)}, c.named);
                ADD_FAILURE() << "call accepted";
            } catch (const AvisynthError& e) {
                EXPECT_EQ(std::string("Invalid arguments to function 'Arrays': ") + c.error, e.msg);
            }
        } else {
            env.Call("Arrays", {AVSValue(clip)}, c.named);
            EXPECT_EQ(c.bound, received.args);
        }
    }
    // A scalar parameter takes no array.
    try {
        // Uses the function registered in SetUp, whose scale has no star or plus. Even an array of
        // one float is not unwrapped for it.
        env.Call("Bind", {AVSValue(clip)}, {{"scale", array({1.5})}});
        ADD_FAILURE() << "call accepted";
    } catch (const AvisynthError& e) {
        EXPECT_STREQ("Invalid arguments to function 'Bind': argument 'scale' must be float, not array", e.msg);
    }
}

TEST_F(ArgumentBinding, StringsInArraysOutliveTheCallersText) {
    std::string name = "transient name";
    AVSValue kept;
    // The lambda captures nothing, as it has to convert to a plain function pointer. The place to
    // store the array therefore travels as user data.
    env.AddFunction("KeepArray", "s*", [](AVSValue args, void* out, IScriptEnvironment*) {
        *static_cast<AVSValue*>(out) = args[0];
        return AVSValue();
    }, &kept);
    const AVSValue names[] = {AVSValue(name.c_str())};
    env.Call("KeepArray", {AVSValue(names, 1)});
    // Overwrites the characters with as many others, so an array still pointing at the caller's
    // text would read back as a row of # signs.
    name.assign(name.size(), '#');
    EXPECT_STREQ("transient name", kept[0].AsString(nullptr));
}

TEST_F(ArgumentBinding, UnknownFunctionIsAnErrorNamingIt) {
    try {
        // Call reports an unknown name as an AvisynthError with a message, whereas Invoke throws
        // NotFound.
        env.Call("Bnid", {AVSValue(clip)});
        FAIL() << "call accepted";
    } catch (const AvisynthError& e) {
        EXPECT_STREQ("There is no function named 'Bnid'", e.msg);
    }
}

TEST_F(ArgumentBinding, StringArgumentsOutliveTheCallersText) {
    std::string label = "transient label";
    AVSValue kept;
    env.AddFunction("Keep", "s", [](AVSValue args, void* out, IScriptEnvironment*) {
        *static_cast<AVSValue*>(out) = args[0];
        return AVSValue();
    }, &kept);
    env.Call("Keep", {AVSValue(label.c_str())});
    // Compares addresses, not text, and has to come before the string is changed: the two calls
    // below may move or free the buffer that c_str() points to.
    EXPECT_NE(label.c_str(), kept.AsString(nullptr));
    label.assign(label.size(), '#');
    label.shrink_to_fit();
    EXPECT_STREQ("transient label", kept.AsString(nullptr));
}

TEST_F(ArgumentBinding, InvokeBindsNamesFromTheNameArray) {
    // The two arrays run in parallel, and a null name marks a positional argument. The text goes
    // to label and 3 to first although they are passed in the other order, and scale and flag stay
    // void.
    const AVSValue args[] = {AVSValue(clip), AVSValue("named"), AVSValue(3)};
    const char* const names[] = {nullptr, "label", "first"};
    env.Invoke("Bind", AVSValue(args, 3), names);
    EXPECT_EQ((std::vector<std::string>{"clip", "int:3", "void", "string:named", "void"}), received.args);
}

TEST_F(ArgumentBinding, InvokeOfAnUnknownFunctionThrowsNotFound) {
    EXPECT_THROW(env.Invoke("NoSuchFunction", AVSValue(1)), IScriptEnvironment::NotFound);
}

TEST_F(ArgumentBinding, OverloadsAreTriedInRegistrationOrder) {
    Received by_string;
    env.AddFunction("Bind", "s", RecordArguments, &by_string);
    // The first overload needs a clip and cannot take the text, so the host moves on to the second
    // without running the first. The clip call below fits the first overload, which then runs.
    env.Call("Bind", {AVSValue("text")});
    EXPECT_EQ(0, received.calls);
    EXPECT_EQ(std::vector<std::string>{"string:text"}, by_string.args);
    env.Call("Bind", {AVSValue(clip)});
    EXPECT_EQ(1, received.calls);
}

TEST_F(ArgumentBinding, ParameterStringsTheHostCannotBindAreRefusedAtRegistration) {
    // In order: a bracket never closed, an empty name, an unknown type letter, a name without a
    // type, a doubled star, and two strings in which a parameter follows a repeated one of any
    // type.
    for (const char* params : {"c[name", "c[]i", "cx", "c[first]", "i**", ".*i", "c[all].+[more]i"}) {
        SCOPED_TRACE(params);
        try {
            env.AddFunction("Broken", params, RecordArguments, &received);
            ADD_FAILURE() << "registered";
        } catch (const AvisynthError& e) {
            // Only the quoted function name is required in the message. The rest of the wording is
            // left open.
            EXPECT_NE(nullptr, std::strstr(e.msg, "'Broken'")) << e.msg;
        }
        // A refused registration must leave no entry behind, which also lets every string in the
        // loop start with the name unused.
        EXPECT_FALSE(env.FunctionExists("Broken"));
    }
}

}  // namespace
