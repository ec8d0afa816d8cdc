// The variable text is the same bytes whatever locale the host program runs
// in; printf-style formatting would write a decimal comma under de_DE.
#include <clocale>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

// Puts the whole process, C and C++ locales alike, under a decimal comma, then asks a retimed clip
// for frames and compares the script variable after each with fixed text.
constexpr char kDecimalCommaLocale[] = "de_DE.UTF-8";

class DecimalCommaLocale : public testing::Test {
protected:
    void SetUp() override {
        // Copied at once, since a later setlocale call may overwrite the string this pointer
        // refers to.
        previous_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, kDecimalCommaLocale))
            GTEST_SKIP() << kDecimalCommaLocale << " is not installed (.ci/run generates it)";
        std::locale::global(std::locale(kDecimalCommaLocale));
        ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    }
    void TearDown() override {
        // Setting the global C++ locale also sets the C one to "C", so the saved C locale must go
        // back last.
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, previous_.c_str());
    }

    std::string previous_;
};

TEST_F(DecimalCommaLocale, VariableTextKeepsTheDecimalPoint) {
    plugintest::LoadedPlugin plugin;
    const PClip retimed = plugintest::CallVelocitor(*plugin.env, minihost::MakeSourceClip(plugintest::TypicalClip()),
                                                    plugintest::TypicalArguments());
    // Frame 60 is 12 of 23 steps up the ramp: 1 + 12/23 = 1.5217...
    const std::pair<int, const char*> expected[] = {
        {60, "frame:63:multiplier:1.52173913043478271:section:ramp up"},
        {72, "frame:85:multiplier:2.00000000000000000:section:full speed"},
        {100, "frame:141:multiplier:2.00000000000000000:section:full speed"},
        {120, "frame:177:multiplier:1.47826086956521729:section:ramp down"},
    };
    for (const auto& [frame, text] : expected) {
        // The request sets the variable, so it comes before the read.
        retimed->GetFrame(frame, plugin.env.get());
        EXPECT_EQ(plugintest::VariableText(*plugin.env, "ramp"), text);
    }
}

}  // namespace
