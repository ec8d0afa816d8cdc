// velocitor-plan on command lines it cannot carry out: every one ends in a
// plain exit with a non-zero code and one clear message on standard error,
// never in a crash or a half-written table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan_tool.h"

namespace tooltest {
namespace {

// Exit code for a command line the tool cannot use as typed: unknown or repeated options, values
// that do not parse, two outputs on one stream, or a range outside the retimed clip. The messages
// expected with it start with "velocitor-plan:".
constexpr int kUsageError = 2;
// Exit code for a command line that reads well but whose values the plugin's rules reject. The
// messages expected with it start with "Velocitor:", since they are the script error's own words.
constexpr int kRefused = 1;

// One row of the table below. The rows are written as aggregates, so the order of the fields
// matters to all of them.
struct BadCommandLine {
    // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;  // the whole first line of standard error
};

// Needs no set-up of its own: it exists to carry one row of the table into the test body.
class PlanBadCommandLine : public ::testing::TestWithParam<BadCommandLine> {};

// Runs the tool once per row and checks all it leaves behind: how it ended, its exit code, the
// first line of standard error and an empty standard output.
TEST_P(PlanBadCommandLine, ExitsWithAClearMessage) {
    const BadCommandLine& c = GetParam();
    const ProcessResult result = RunPlan(c.arguments);
    // Comes first and stops the test, because the exit code compared next means something only for
    // a process that ended by exiting.
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, c.exitCode) << Describe(result);
    // Cuts standard error at its first newline and compares that line in full, so a changed word
    // in a message fails here. With no newline, find gives npos and substr keeps the whole text.
    // Later lines are not compared.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message) << Describe(result);
    // Must hold even for rows that ask for --csv - or --json: the tool has to find the mistake
    // before it prints the first byte of a table.
    EXPECT_EQ(result.out, "");
}

// A valid clip of 240 frames at 24 fps, which is 10 seconds, for rows whose mistake lies
// elsewhere. Its frame numbers run from 0 to 239. It already holds --frames, so adding that option
// again makes the "given twice" case.
const std::vector<std::string> kClip = {"--frames", "240", "--fps", "24", "--audio-rate", "48000"};

// Several rows sit just past a limit. 4294967.2951 would be 42949672951/10000, which cannot be
// reduced and whose numerator exceeds 32 bits. Range 170:180 misses by one frame, as 180 frames
// end at 179. In OverlappingRamps, 48 and 100 are 52 frames apart where 73 are needed. In
// SecondRampStartsInsideTheFirst, the first ramp leaves at 59 + 2 = 61, so a start at 60 is one
// too early. A new row needs the exact first line of its message.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanBadCommandLine,
    ::testing::Values(
        // The command line itself.
        BadCommandLine{"UnknownOption", With(kClip, {"--speed", "2"}), kUsageError,
                       "velocitor-plan: unknown option --speed"},
        BadCommandLine{"StrayWord", With(kClip, {"fast"}), kUsageError, "velocitor-plan: unexpected argument fast"},
        BadCommandLine{"MissingValue", With(kClip, {"--first_frame"}), kUsageError,
                       "velocitor-plan: --first_frame: 1 required N missing"},
        BadCommandLine{"MissingFrameRate", {"--frames", "240"}, kUsageError, "velocitor-plan: --fps is required"},
        BadCommandLine{"MissingFrameCount", {"--fps", "24"}, kUsageError, "velocitor-plan: --frames is required"},
        BadCommandLine{"FrameCountNotANumber", {"--frames", "many", "--fps", "24"}, kUsageError,
                       "velocitor-plan: Could not convert: --frames = many"},
        BadCommandLine{"FrameCountTooLarge", {"--frames", "99999999999", "--fps", "24"}, kUsageError,
                       "velocitor-plan: Could not convert: --frames = 99999999999"},
        BadCommandLine{"MultiplierNotANumber", With(kClip, {"--full_multiplier", "fast"}), kUsageError,
                       "velocitor-plan: Could not convert: --full_multiplier = fast"},
        BadCommandLine{"FrameRateWithDecimalComma", {"--frames", "240", "--fps", "29,97"}, kUsageError,
                       "velocitor-plan: --fps: expected NUM, NUM/DEN or a decimal, e.g. 24, 30000/1001 or 29.97, "
                       "not 29,97"},
        BadCommandLine{"FrameRateWithoutDenominator", {"--frames", "240", "--fps", "30000/"}, kUsageError,
                       "velocitor-plan: --fps: expected NUM, NUM/DEN or a decimal, e.g. 24, 30000/1001 or 29.97, "
                       "not 30000/"},
        BadCommandLine{"FrameRateWithoutDigitsAfterThePoint", {"--frames", "240", "--fps", "29."}, kUsageError,
                       "velocitor-plan: --fps: expected NUM, NUM/DEN or a decimal, e.g. 24, 30000/1001 or 29.97, "
                       "not 29."},
        BadCommandLine{"FrameRateWithTenDecimals", {"--frames", "240", "--fps", "29.9700299700"}, kUsageError,
                       "velocitor-plan: --fps: expected NUM, NUM/DEN or a decimal, e.g. 24, 30000/1001 or 29.97, "
                       "not 29.9700299700"},
        BadCommandLine{"FrameRateDecimalBeyond32Bits", {"--frames", "240", "--fps", "4294967.2951"}, kUsageError,
                       "velocitor-plan: --fps: expected NUM, NUM/DEN or a decimal, e.g. 24, 30000/1001 or 29.97, "
                       "not 4294967.2951"},
        BadCommandLine{"NegativeFrameRate", {"--frames", "240", "--fps", "-24"}, kUsageError,
                       "velocitor-plan: --fps: expected NUM, NUM/DEN or a decimal, e.g. 24, 30000/1001 or 29.97, "
                       "not -24"},
        BadCommandLine{"NegativeAudioRate", {"--frames", "240", "--fps", "24", "--audio-rate", "-5"}, kUsageError,
                       "velocitor-plan: --audio-rate: Value -5 not in range 0 to 2147483647"},
        BadCommandLine{"SecondsBeyondAScriptFloat", With(kClip, {"--up_seconds", "1e39"}), kUsageError,
                       "velocitor-plan: --up_seconds: a script float holds at most 3.4e38 in magnitude, not 1e39"},
        BadCommandLine{"OptionGivenTwice", With(kClip, {"--frames", "10"}), kUsageError,
                       "velocitor-plan: --frames: At Most 1 required but received 2"},
        BadCommandLine{"CsvAndJsonBothOnStandardOutput", With(kClip, {"--csv", "-", "--json"}), kUsageError,
                       "velocitor-plan: --csv - and --json both write to standard output; give --csv a file"},
        BadCommandLine{"RangeBackwards", With(kClip, {"--range", "20:10"}), kUsageError,
                       "velocitor-plan: --range: expected FROM:TO in output frames with FROM <= TO, ramp-up, "
                       "ramp-down or ramps, not 20:10"},
        BadCommandLine{"RangeNamedWrongly", With(kClip, {"--range", "ramp"}), kUsageError,
                       "velocitor-plan: --range: expected FROM:TO in output frames with FROM <= TO, ramp-up, "
                       "ramp-down or ramps, not ramp"},
        BadCommandLine{"RangePastTheRetimedClip", With(TypicalRequest(), {"--range", "170:180"}), kUsageError,
                       "velocitor-plan: --range 170:180 lies outside the retimed clip's 180 frames, output frames 0 "
                       "to 179"},
        BadCommandLine{"PngAndCsvBothOnStandardOutput", With(kClip, {"--csv", "-", "--png", "-"}), kUsageError,
                       "velocitor-plan: --csv - and --png - both write to standard output; give --csv a file"},
        // Several ramps: one word of comma-separated values per option.
        BadCommandLine{"RampListGivenTwice", With(kClip, {"--first_frame", "48,100", "--first_frame", "150"}),
                       kUsageError, "velocitor-plan: --first_frame: At Most 1 required but received 2"},
        BadCommandLine{"RampListWithAnEmptyValue", With(kClip, {"--full_multiplier", "2,,3"}), kUsageError,
                       "velocitor-plan: --full_multiplier: a value is missing in \"2,,3\" (one value, or one per "
                       "ramp between commas)"},
        BadCommandLine{"RampListValuesAsSeparateWords", With(kClip, {"--first_frame", "48", "150"}), kUsageError,
                       "velocitor-plan: unexpected argument 150"},
        BadCommandLine{"RampListValueNotANumber", With(kClip, {"--first_frame", "48,later"}), kUsageError,
                       "velocitor-plan: Could not convert: --first_frame = later"},
        BadCommandLine{"RampListValueBeyondAScriptFloat", With(kClip, {"--up_seconds", "1,1e39"}), kUsageError,
                       "velocitor-plan: --up_seconds: a script float holds at most 3.4e38 in magnitude, not 1e39"},
        BadCommandLine{"SyncAudioWithSeveralRamps",
                       With(kClip, {"--first_frame", "10,120", "--last_frame", "60,200", "--sync_audio", "true"}),
                       kUsageError,
                       "velocitor-plan: --sync_audio: several ramps make a VelocitorRamps call, which does not take "
                       "it (its sound always follows the picture); leave it out"},
        // Calls the plugin refuses: the script error's words.
        BadCommandLine{"OverlappingRamps",
                       With(kClip, {"--first_frame", "48", "--last_frame", "100", "--full_multiplier", "2",
                                    "--up_seconds", "1", "--down_seconds", "1"}),
                       kRefused,
                       "Velocitor: Ramps cannot overlap! For this clip, first_frame and last_frame must be at least "
                       "73 frames apart!"},
        BadCommandLine{"FirstFrameOutsideTheClip", With(kClip, {"--first-frame=-100"}), kRefused,
                       "Velocitor: first_frame must be a frame of the clip, from 0 to 239 (got -100)"},
        BadCommandLine{"LastFrameOutsideTheClip", With(kClip, {"--last_frame", "100000"}), kRefused,
                       "Velocitor: last_frame must be a frame of the clip, from 0 to 239 (got 100000)"},
        BadCommandLine{"ClipWithoutFrames", {"--frames", "0", "--fps", "24"}, kRefused,
                       "Velocitor: The clip has no frames: it needs at least 1 frame (got num_frames 0)"},
        BadCommandLine{"ZeroFrameRateDenominator", {"--frames", "240", "--fps", "30000/0"}, kRefused,
                       "Velocitor: The clip's frame rate has a zero denominator (got fps_numerator 30000, "
                       "fps_denominator 0): give the clip a valid frame rate first, for example with AssumeFPS"},
        BadCommandLine{"ZeroMultiplier", With(kClip, {"--full_multiplier", "0"}), kRefused,
                       "Velocitor: full_multiplier must be a finite number greater than 0 (got 0)"},
        BadCommandLine{"NotANumberMultiplier", With(kClip, {"--start_multiplier", "nan"}), kRefused,
                       "Velocitor: start_multiplier must be a finite number greater than 0 (got nan)"},
        BadCommandLine{"RampListsOfDifferentLengths",
                       With(kClip, {"--first_frame", "10,120", "--last_frame", "60,150,200"}), kRefused,
                       "Velocitor: last_frame has 3 values for 2 ramps"},
        BadCommandLine{"SecondRampStartsInsideTheFirst",
                       With(kClip, {"--first_frame", "10,60", "--last_frame", "59,200", "--end_multiplier", "2,1",
                                    "--up_seconds", "0.5", "--down_seconds", "0.5"}),
                       kRefused,
                       "Velocitor: ramp 2: first_frame 60 lies before frame 61, the first frame after ramp 1 (its "
                       "last_frame 59 + round(end_multiplier 2) = 59 + 2): ramp 2 can start at frame 61 or later"},
        BadCommandLine{"InfiniteSeconds", With(kClip, {"--down_seconds", "inf"}), kRefused,
                       "Velocitor: down_seconds must be a finite number of seconds, 0 or more (got inf)"}),
    [](const ::testing::TestParamInfo<BadCommandLine>& info) { return std::string(info.param.name); });

// A frame rate as typed, and the fraction the tool takes it for.
struct FrameRateCase {
    // Passed to --fps unchanged and also turned into the test's name, so trailing zeros count:
    // "29.97" and "29.970" are two cases.
    const char* text;
    // Expected in lowest terms: 12.5 is 125/10, reduced to 25/2, so this holds 25.
    unsigned numerator;
    // Is 1 for whole numbers, also when they are typed with zeros after the point, as in 25.000.
    unsigned denominator;
};

// Carries one typed rate into the test below, with no state shared between cases.
class PlanFrameRate : public ::testing::TestWithParam<FrameRateCase> {};

// Runs the tool three times per rate: once for the JSON, where the fraction can be read directly,
// and twice for the plain report, once with the rate as typed and once with the fraction, to show
// that both lead to the same plan.
TEST_P(PlanFrameRate, IsReadAsTheFractionItMeans) {
    const FrameRateCase& c = GetParam();
    const ProcessResult json = RunPlan({"--frames", "3000", "--fps", c.text, "--json"});
    ASSERT_TRUE(json.exited && json.exitCode == 0) << Describe(json);
    // The comma at the end is part of the search: without it, an expected 24 would also be found
    // in 24000. The search also relies on the JSON's one space after the colon and on another key
    // following this one.
    EXPECT_NE(json.out.find("\"fps_numerator\": " + std::to_string(c.numerator) + ","), std::string::npos) << json.out;
    // Here too the comma matters: an expected 1 would otherwise be found at the start of 1001.
    EXPECT_NE(json.out.find("\"fps_denominator\": " + std::to_string(c.denominator) + ","), std::string::npos)
        << json.out;

    // The whole report is the one of the fraction, but for the first line
    // saying how the decimal was read.
    const std::string fraction = std::to_string(c.numerator) + "/" + std::to_string(c.denominator);
    // The rate as typed. Its first line may carry a note on how the rate was read, which is why
    // that line is examined apart from the rest.
    const ProcessResult typed = RunPlan({"--frames", "3000", "--fps", c.text});
    // The same clip with the rate spelled as a fraction, which needs no interpretation. For "24"
    // this passes "24/1".
    const ProcessResult exact = RunPlan({"--frames", "3000", "--fps", fraction});
    ASSERT_TRUE(typed.exited && typed.exitCode == 0) << Describe(typed);
    const std::string firstLine = typed.out.substr(0, typed.out.find('\n'));
    // Goes by the point alone, so 25.000 counts as a decimal although it means a whole number,
    // while 24 and 30000/1001 do not.
    const bool decimal = std::string(c.text).find('.') != std::string::npos;
    // Compares two truth values, so it checks both directions: a decimal must have the note, such
    // as "(--fps 29.97 read as 30000/1001)", and a whole number or fraction must not have it.
    EXPECT_EQ(firstLine.find("(--fps " + std::string(c.text) + " read as " + fraction + ")") != std::string::npos,
              decimal)
        << firstLine;
    // Compares from the first newline on, which leaves out the line with the note and holds
    // everything after it to be equal character by character.
    EXPECT_EQ(typed.out.substr(typed.out.find('\n')), exact.out.substr(exact.out.find('\n')));
}

// A decimal stands for an NTSC rate when it is that rate rounded to the digits typed. 24000/1001
// is 23.97602..., so 23.976, 23.98 and 23.9760 all match, but 23.97 does not, as two digits would
// round to 23.98, and it stays 2397/100. In the same way 30000/1001 is 29.970029..., which gives
// 29.97003 at five digits but never 29.971.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlanFrameRate,
    ::testing::Values(FrameRateCase{"23.976", 24000, 1001}, FrameRateCase{"23.98", 24000, 1001},
                      FrameRateCase{"23.9760", 24000, 1001}, FrameRateCase{"29.97", 30000, 1001},
                      FrameRateCase{"29.970", 30000, 1001}, FrameRateCase{"29.97003", 30000, 1001},
                      FrameRateCase{"59.94", 60000, 1001}, FrameRateCase{"59.940", 60000, 1001},
                      // Any other decimal is exactly what it says.
                      FrameRateCase{"12.5", 25, 2}, FrameRateCase{"29.9", 299, 10}, FrameRateCase{"29.971", 29971, 1000},
                      FrameRateCase{"23.97", 2397, 100}, FrameRateCase{"1.5", 3, 2},
                      // Zeros after the point: the whole number, though 24.0 and
                      // 30.0 are also 23.976 and 29.97 rounded to one digit.
                      FrameRateCase{"24.0", 24, 1}, FrameRateCase{"30.0", 30, 1}, FrameRateCase{"25.000", 25, 1},
                      FrameRateCase{"24", 24, 1}, FrameRateCase{"30000/1001", 30000, 1001}),
    [](const ::testing::TestParamInfo<FrameRateCase>& info) {
        // Works on a copy, since GoogleTest accepts only letters, digits and underscores in a
        // parameter's name and the typed rate has points and slashes.
        std::string name = info.param.text;
        for (char& c : name) {
            // Point and slash get different replacements, which keeps the names apart and
            // readable: 23.976 gives Fps23_976 and 30000/1001 gives Fps30000v1001.
            if (c == '.') c = '_';
            if (c == '/') c = 'v';
        }
        return "Fps" + name;
    });

// A failed file write differs from a bad command line: the plan itself is good, so the report
// still appears and the exit code and message tell of the file.
TEST(PlanCommandLine, UnwritableOutputFileIsReportedAfterTheTable) {
    // The directory does not exist, so opening the file fails whatever rights the test runs with.
    const ProcessResult result = RunPlan(With(kClip, {"--svg", "/nonexistent-directory/plan.svg"}));
    ASSERT_TRUE(result.exited) << Describe(result);
    EXPECT_EQ(result.exitCode, 1);
    // Compares all of standard error, with its final newline. The end of the message is the
    // system's own text for a missing path.
    EXPECT_EQ(result.err, "velocitor-plan: cannot write /nonexistent-directory/plan.svg: No such file or directory\n");
    // Looks for one heading of the report as proof that it was printed in spite of the failure.
    EXPECT_NE(result.out.find("Retimed clip:"), std::string::npos) << result.out;
}

TEST(PlanCommandLine, VersionPrintsTheToolAndProjectVersion) {
    const ProcessResult result = RunPlan({"--version"});
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    // The whole output must be this one line. The std::string around the first literal makes the
    // joining a string operation.
    EXPECT_EQ(result.out, std::string("velocitor-plan ") + VELOCITOR_VERSION + "\n");
    EXPECT_EQ(result.err, "");
}

// Searches the help text for option names without fixing its layout or wording, so descriptions
// can change freely.
TEST(PlanCommandLine, HelpListsBothSpellingsOfTheScriptArguments) {
    const ProcessResult result = RunPlan({"--help"});
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    // --first_frame and --end_multiplier are looked up with underscore and with hyphen, as
    // examples of the two spellings; the other names are looked up in one spelling.
    for (const char* option : {"--frames", "--fps", "--audio-rate", "--first_frame", "--first-frame", "--last_frame",
                               "--start_multiplier", "--full_multiplier", "--up_seconds", "--down_seconds",
                               "--script_variable", "--end_multiplier", "--end-multiplier", "--csv", "--json",
                               "--svg"}) {
        // An EXPECT, so one run reports all the missing options and not just the first.
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace tooltest
