// Saved strings, variables, error formatting and the interface version.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using minihost::Environment;

// Pins down what the host environment promises about memory it hands out and errors it raises.
// Each test builds its own Environment, so saved strings, variables and call records start fresh.
// Strings come first, because the variable tests rely on SaveString to give names and values that
// live as long as the environment. The error tests go through ErrorOf or catch AvisynthError
// directly, and the last ones compare a requested interface version with the one the host reports.
TEST(SaveString, KeepsACopyAliveAfterTheOriginalIsGone) {
    Environment env;
    auto original = std::make_unique<std::string>("frame:141:multiplier:2.00000000000000000");
    const char* saved = env.SaveString(original->c_str());
    EXPECT_NE(original->c_str(), saved);
    // The 40 characters exceed the inline buffer of common string implementations, so this frees a
    // heap block that a merely borrowed pointer would still refer to.
    original.reset();
    // Other allocations reuse the freed memory; the copy is not touched.
    std::vector<std::string> churn(64, std::string(48, 'x'));
    EXPECT_STREQ("frame:141:multiplier:2.00000000000000000", saved);
}

TEST(SaveString, CopiesExactlyTheGivenLengthAndTerminates) {
    Environment env;
    const char text[] = "velocitor";
    // The source continues with "city" after the fourth character, so the terminator has to be
    // written by SaveString and cannot come from the source.
    const char* saved = env.SaveString(text, 4);
    EXPECT_STREQ("velo", saved);
    EXPECT_STREQ("", env.SaveString(text, 0));
}

TEST(SaveString, StringsSavedFromManyThreadsAllSurvive) {
    Environment env;
    constexpr int kThreads = 8, kPerThread = 500;
    // The outer vector gets its full size before any thread starts, and each thread appends to its
    // own element. SaveString is therefore the only shared state under test, with 8 * 500 = 4000
    // calls.
    std::vector<std::vector<const char*>> saved(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                saved[t].push_back(env.SaveString(("t" + std::to_string(t) + "i" + std::to_string(i)).c_str()));
        });
    }
    // Joining first makes the pointers visible to this thread and ends all appends before the
    // vectors are read.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ("t" + std::to_string(t) + "i" + std::to_string(i), saved[t][i]);
}

TEST(SetVar, KeepsTheFirstNamePointerAndUpdatesByContent) {
    Environment env;
    const char* first = env.SaveString("ramp");
    const char* second = env.SaveString("ramp");
    // The rest of the test needs equal text at two addresses; if SaveString merged equal strings,
    // it could not tell the name pointers apart.
    ASSERT_NE(first, second);
    // SetVar returns true when it adds a variable and false when it updates an existing one.
    EXPECT_TRUE(env.SetVar(first, AVSValue("one")));
    EXPECT_FALSE(env.SetVar(second, AVSValue("two"))) << "an equal name must update, not add";
    // This compares addresses, not text: after the update through the second pointer, the stored
    // key is still the first one.
    EXPECT_EQ(first, env.VariableKey("ramp"));
    EXPECT_STREQ("two", env.GetVar("ramp").AsString(nullptr));
    EXPECT_STREQ("two", env.GetVar("RAMP").AsString(nullptr)) << "variable names ignore case";
}

TEST(SetVar, GetVarOfAnUnknownNameThrowsNotFound) {
    Environment env;
    EXPECT_THROW(env.GetVar("nothing"), IScriptEnvironment::NotFound);
    EXPECT_FALSE(env.FindVar("nothing").has_value());
}

TEST(SetVar, LocalVariablesHideGlobalOnes) {
    Environment env;
    env.SetGlobalVar("level", AVSValue(1));
    // No local "level" exists yet, so the lookup falls through to the global value 1. After SetVar
    // adds a local one, the same call gives 2.
    EXPECT_EQ(1, env.GetVar("level").AsInt(0));
    env.SetVar("level", AVSValue(2));
    EXPECT_EQ(2, env.GetVar("level").AsInt(0));
}

TEST(SetVar, ConcurrentWritersAndReadersSeeWholeValues) {
    Environment env;
    const char* name = env.SaveString("ramp");
    constexpr int kThreads = 8, kRounds = 2000;
    // Filled before the threads start and only read afterwards, so the threads can search it
    // without a lock.
    std::set<std::string> written;
    for (int t = 0; t < kThreads; ++t) written.insert("value of thread " + std::to_string(t));
    // Gives the variable a value up front, so no reader can meet NotFound; an exception leaving a
    // thread function would end the process.
    env.SetVar(name, AVSValue(env.SaveString("value of thread 0")));
    std::vector<std::thread> threads;
    std::vector<int> bad(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const char* mine = env.SaveString(("value of thread " + std::to_string(t)).c_str());
            for (int i = 0; i < kRounds; ++i) {
                env.SetVar(name, AVSValue(mine));
                // Another thread may write between the two calls, so the value need not be this
                // thread's own, only one of the eight complete texts. Failures are counted in a
                // slot per thread and checked after the joins.
                if (!written.count(env.GetVar("ramp").AsString(""))) ++bad[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::vector<int>(kThreads, 0), bad);
}

#if defined(__SANITIZE_ADDRESS__)
// The host keeps the first name pointer, as the real host does, so a plugin
// that hands SetVar a name it later frees is caught on the next lookup.
TEST(SetVarDeathTest, ANameThatDiesBeforeTheEnvironmentIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second SetVar has to compare "ramp" with the stored name pointer, whose memory is
    // already freed. The address sanitizer then stops the child process with the expected report.
    EXPECT_DEATH(
        {
            Environment env;
            auto name = std::make_unique<char[]>(8);
            std::strcpy(name.get(), "ramp");
            env.SetVar(name.get(), AVSValue(1));
            name.reset();
            env.SetVar("ramp", AVSValue(2));
        },
        "heap-use-after-free");
}
#endif

// Returns the message as a std::string, so the result does not depend on the exception or the
// environment. If nothing is thrown, the fixed text at the end makes the caller's comparison fail.
std::string ErrorOf(Environment& env, const char* fmt, const char* arg) {
    try {
        env.ThrowError(fmt, arg);
    } catch (const AvisynthError& e) {
        return e.msg;
    }
    return "(no error raised)";
}

TEST(ThrowError, RaisesTheFormattedText) {
    Environment env;
    try {
        env.ThrowError("Velocitor: %s (%d frames)", "ramps overlap", 180);
        FAIL() << "ThrowError returned";
    } catch (const AvisynthError& e) {
        EXPECT_STREQ("Velocitor: ramps overlap (180 frames)", e.msg);
    }
}

TEST(ThrowError, PercentSignsInAnArgumentArePrintedAsTheyAre) {
    Environment env;
    // The argument must be expanded once only: a second formatting pass over the result would
    // treat its %s and %n as conversions.
    EXPECT_EQ("Velocitor: 100% of %s and %n", ErrorOf(env, "Velocitor: %s", "100% of %s and %n"));
}

TEST(ThrowError, ALongMessageIsCutToTheBufferWithoutOverrun) {
    Environment env;
    const std::string long_text(3 * minihost::kMaxErrorMessageBytes, 'w');
    const std::string message = ErrorOf(env, "Velocitor: %s", long_text.c_str());
    // One byte of the buffer goes to the terminator. The prefix takes 11 characters, so the
    // remaining kMaxErrorMessageBytes - 12 are 'w'.
    ASSERT_EQ(minihost::kMaxErrorMessageBytes - 1, message.size());
    EXPECT_EQ(("Velocitor: " + long_text).substr(0, message.size()), message);
}

TEST(ThrowError, TheMessageStaysValidAfterTheHandler) {
    Environment env;
    const char* first = nullptr;
    try {
        env.ThrowError("first %d", 1);
    } catch (const AvisynthError& e) {
        first = e.msg;
    }
    // A second error would overwrite the first text if all messages shared one buffer.
    ErrorOf(env, "second %s", "error");
    EXPECT_STREQ("first 1", first);
}

TEST(Sprintf, ReturnsASavedStringOfAnyLength) {
    Environment env;
    // Twice the error buffer size, so the result of this length plus 4 shows that the error limit
    // does not apply to Sprintf.
    const std::string long_text(2 * minihost::kMaxErrorMessageBytes, 'q');
    const char* text = env.Sprintf("<%s|%d>", long_text.c_str(), 7);
    EXPECT_EQ("<" + long_text + "|7>", text);
}

TEST(CheckVersion, ThrowsOnlyWhenAskedForANewerInterface) {
    struct Case {
        int host;
        int asked;
        bool throws;
    };
    // The rule is that a call throws exactly when asked > host: 6 asked for 8 throws, 12 asked for
    // 9 does not.
    for (const Case c : {Case{6, 6, false}, Case{6, 8, true}, Case{6, 9, true}, Case{8, 9, true}, Case{9, 9, false},
                         Case{9, 6, false}, Case{9, 10, true}, Case{12, 9, false}}) {
        SCOPED_TRACE("host " + std::to_string(c.host) + " asked " + std::to_string(c.asked));
        Environment env(c.host);
        if (c.throws)
            EXPECT_THROW(env.CheckVersion(c.asked), AvisynthError);
        else
            EXPECT_NO_THROW(env.CheckVersion(c.asked));
        // The request is recorded even when it is refused. Each case has a new Environment, so the
        // list holds one entry.
        EXPECT_EQ(std::vector<int>{c.asked}, env.CheckVersionCalls());
    }
}

TEST(CheckVersion, FollowsTheVersionSetLater) {
    Environment env(9);
    EXPECT_NO_THROW(env.CheckVersion(9));
    // The version is looked up at each call, so the request for 9 that just passed is now refused.
    env.SetInterfaceVersion(7);
    EXPECT_EQ(7, env.InterfaceVersion());
    EXPECT_THROW(env.CheckVersion(9), AvisynthError);
}

}  // namespace
