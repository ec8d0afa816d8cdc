// What velocitor-plan prints for a request: the table of the typical
// request, the notes on surprising ramps, and the shape of its CSV and JSON.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plan_tool.h"

namespace tooltest {
namespace {

using nlohmann::json;

// These tests run the planner with a list of arguments and check what it prints in its three
// output forms: the text table, JSON and CSV. Table tests compare standard output as text, while
// PlanJson() parses a --json run and the CSV tests split a --csv run into rows with ParseCsv().
// Fixed cases are plain tests; families of similar requests are parameterized suites, whose case
// structs hold the arguments and the expected result. The table below is the expected output for
// TypicalRequest(), shared by the plain table test and the test that writes its CSV to a file.
// Expected figures are literal, so a change in rounding, column width or wording fails here.
constexpr char kTypicalTable[] =
    "Clip: 240 frames at 24 fps, 10.000 s; audio 48000 Hz, 2000 samples per frame\n"
    "Call: Velocitor(first_frame=48, last_frame=191, start_multiplier=1,\n"
    "      full_multiplier=2, up_seconds=1, down_seconds=1, script_variable=\"ramp\",\n"
    "      end_multiplier=1, sync_audio=false, ease=\"linear\", smooth_audio=false)\n"
    "Defaults taken: start_multiplier, end_multiplier, sync_audio, ease,\n"
    "      smooth_audio\n"
    "Ramp lengths at 24 fps: up 24 frames, down 24 frames\n"
    "\n"
    "section              output frames  source frames         multiplier   seconds\n"
    "               first   last  count   first   last     first     last\n"
    "before             0     47     48       0     47    1.0000   1.0000     2.000\n"
    "ramp up           48     71     24      48     83    1.0000   2.0000     1.000\n"
    "full speed        72    107     36      85    155    2.0000   2.0000     1.500\n"
    "ramp down        108    131     24     157    191    2.0000   1.0000     1.000\n"
    "after            132    179     48     192    239    1.0000   1.0000     2.000\n"
    "\n"
    "Retimed clip: 180 frames, 7.500 s; 360000 audio samples, 7.500 s\n"
    "\n"
    "Notes:\n"
    "  - Lip sync: on its own timeline (sync_audio=false) the sound runs up to 49.5\n"
    "    ms behind the picture (at output frame 111, \"ramp down\") and up to 13.9 ms\n"
    "    ahead of it (at output frame 52, \"ramp up\"); broadcast practice tolerates\n"
    "    about 45 ms behind and 15 ms ahead. With sync_audio=true it runs up to\n"
    "    20.8 ms behind the picture (at output frame 71, \"ramp up\") and up to 20.6\n"
    "    ms ahead of it (at output frame 112, \"ramp down\"); half a frame, by which\n"
    "    the picture itself is rounded, is 20.8 ms. Use sync_audio=true.\n"
    "  - Audio: picked samples on the audio's own timeline (sync_audio=false):\n"
    "    every output sample is one unchanged source sample. Source sound above 9.6\n"
    "    kHz (the output's Nyquist frequency, 24 kHz, over the sound's fastest\n"
    "    speed, 2.5x) folds back into the audible band, and inside a ramp the\n"
    "    picking jitters by up to half a sample. smooth_audio=true gives\n"
    "    band-limited sound that follows the picture.\n"
    "\n"
    "Lip sync at the start of each output frame: sound minus picture in ms\n"
    "(positive: the sound is ahead; half a frame is 20.8 ms)\n"
    "                sync_audio=false (this call)  sync_audio=true\n"
    "section          most ahead    most behind     most ahead    most behind\n"
    "before                  0.0            0.0            0.0            0.0\n"
    "ramp up                13.9          -40.8           16.3          -20.8\n"
    "full speed              0.0          -41.6            0.0            0.0\n"
    "ramp down              10.4          -49.5           20.6          -13.9\n"
    "after                   0.0            0.0            0.0            0.0\n"
    "whole clip             13.9          -49.5           20.6          -20.8\n";

// Runs the request with --json added and returns the parsed document. The exit check is an EXPECT
// because gtest's ASSERT macros can't be used in a function that returns a value. A failed run
// therefore still reaches the parse, which throws on output that isn't JSON, and gtest reports
// that as a failure of the calling test.
json PlanJson(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunPlan(With(arguments, {"--json"}));
    EXPECT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    return json::parse(result.out);
}

// Reads in binary mode so that line endings arrive unchanged and can be compared byte for byte
// with captured output. A file that can't be opened gives an empty string, not an error, so the
// caller has to check the content.
std::string FileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PlanTable, TypicalRequestShowsItsFiveSectionsAndRetimedLength) {
    const ProcessResult result = RunPlan(TypicalRequest());
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    // The figures hang together, so edit them as a set: the section counts 48 + 24 + 36 + 24 + 48
    // make 180 frames, 180 / 24 fps is 7.500 s, and 180 x 2000 samples is 360000. Half a frame is
    // 1000 / 24 / 2 = 20.8 ms.
    EXPECT_EQ(result.out, kTypicalTable);
    EXPECT_EQ(result.err, "");
}

TEST(PlanTable, DashedSpellingsOfTheScriptArgumentsMeanTheSame) {
    const ProcessResult underscored = RunPlan(TypicalRequest());
    // These values restate TypicalRequest() with dashes for underscores. If that request changes,
    // this list has to change with it, or the two outputs differ for a reason that has nothing to
    // do with spelling.
    const ProcessResult dashed = RunPlan({"--frames", "240", "--fps", "24", "--audio-rate", "48000", "--first-frame",
                                          "48", "--last-frame", "191", "--full-multiplier", "2", "--up-seconds", "1",
                                          "--down-seconds", "1", "--script-variable", "ramp"});
    ASSERT_TRUE(dashed.exited && dashed.exitCode == 0) << Describe(dashed);
    // Comparing with the other run, not with the literal table, keeps this test about spelling
    // alone: a change of layout moves both sides together.
    EXPECT_EQ(dashed.out, underscored.out);
}

TEST(PlanTable, EmptySectionsAreShownAsEmpty) {
    // The default ramps of a 300-frame clip span it whole: nothing before or after.
    const ProcessResult result = RunPlan({"--frames", "300", "--fps", "30000/1001"});
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    // The searched text is the whole row with its padding and newline, so it also pins the column
    // widths. A section without frames shows dashes for its frame numbers and multipliers, but
    // still a count of 0 and 0.000 seconds.
    EXPECT_NE(result.out.find("before             -      -      0       -      -         -        -     0.000   (empty)\n"),
              std::string::npos)
        << result.out;
    // The ramp takes 75 frames, so its speed goes from 1 to 2 in 74 steps. At an average of 1.5
    // its last frame lies 74 x 1.5 = 111 source frames in. The 75 frames last 75 x 1001 / 30000 =
    // 2.502 s at the clip's real rate.
    EXPECT_NE(result.out.find("ramp up            0     74     75       0    111    1.0000   2.0000     2.502\n"),
              std::string::npos)
        << result.out;
    // Two ramps of 75 frames leave 38 frames at full speed between them: 188 frames, and 188 x
    // 1001 / 30000 = 6.273 s.
    EXPECT_NE(result.out.find("Retimed clip: 188 frames, 6.273 s\n"), std::string::npos) << result.out;
}

TEST(PlanTable, ColumnsWidenSoThatLongNumbersStayApart) {
    // Seven-digit frame numbers, ten-character seconds.
    const ProcessResult result =
        RunPlan({"--frames", "2000000", "--fps", "1", "--first_frame", "1234567", "--last_frame", "1999998",
                 "--start_multiplier", "1.23456789", "--full_multiplier", "31.987654321", "--up_seconds", "0",
                 "--down_seconds", "3"});
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    // No audio rate is given in this request. The lip sync table starts its rows with the same
    // section names, so with audio planned its rows would be counted and measured here as well.
    std::istringstream lines(result.out);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        for (const char* name : {"before ", "ramp up ", "full speed ", "ramp down ", "after "}) {
            // rfind with position 0 can match only at the start of the line, which makes it a
            // prefix test. The blank at the end of each name keeps longer words with the same
            // beginning from matching.
            if (line.rfind(name, 0) != 0) continue;
            ++rows;
            // The section name is cut off before splitting on white space, because "ramp up" would
            // otherwise count as two cells. The longest name, "full speed", has 10 characters, so
            // position 12 lies past it and before the numbers.
            std::istringstream cells(line.substr(12));
            std::vector<std::string> values{std::istream_iterator<std::string>(cells), {}};
            // An empty section carries "(empty)" as a ninth cell. It is dropped so that one count
            // fits both kinds of row; the dashes of an empty section count as ordinary cells.
            if (values.size() == 9 && values.back() == "(empty)") values.pop_back();
            // The eight cells are first, last and count of the output frames, first and last
            // source frame, first and last multiplier, and the seconds. If two numbers ran
            // together without a blank between them, the split would find fewer.
            EXPECT_EQ(values.size(), 8u) << line;
        }
    }
    // Without this count the test would pass when no line matched a section name, since the cell
    // check inside the loop would never run.
    EXPECT_EQ(rows, 5) << result.out;
}

// Several ramps: the call as VelocitorRamps, and the table as one block of
// sections per ramp, each block's output frames following the one before.
TEST(PlanTable, SeveralRampsShowABlockOfSectionsPerRamp) {
    // A comma-separated list gives one value per ramp, and the single values for up_seconds and
    // down_seconds apply to both ramps: the printed call shows them as [1, 1].
    const ProcessResult result =
        RunPlan({"--frames", "600", "--fps", "24", "--audio-rate", "48000", "--first_frame", "48,300", "--last_frame",
                 "191,500", "--full_multiplier", "4,0.5", "--up_seconds", "1", "--down_seconds", "1"});
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    EXPECT_EQ(result.err, "");
    // Cuts the output just before the notes, so that this test doesn't depend on their wording.
    // The search text begins with the newline of the blank line in front of "Notes:", which is why
    // the expected table ends after its last line without a blank one.
    const std::string table = result.out.substr(0, result.out.find("\nNotes:\n"));
    // The second block goes on where the first stops, at output frame 102 and source frame 192.
    // The first block has 102 frames and the second 108 + 24 + 330 + 24 + 99 = 585, together 687,
    // which at 24 fps is 28.625 s and at 2000 samples a frame 1374000 samples.
    EXPECT_EQ(table,
              "Clip: 600 frames at 24 fps, 25.000 s; audio 48000 Hz, 2000 samples per frame\n"
              "Call: VelocitorRamps(first_frame=[48, 300], last_frame=[191, 500],\n"
              "      start_multiplier=1, full_multiplier=[4, 0.5], up_seconds=[1, 1],\n"
              "      down_seconds=[1, 1], end_multiplier=[1, 1], ease=[\"linear\", \"linear\"],\n"
              "      smooth_audio=false, blend_frames=false)\n"
              "Defaults taken: start_multiplier, end_multiplier, ease, smooth_audio,\n"
              "      blend_frames\n"
              "Ramp lengths at 24 fps: ramp 1 up 24 frames, down 24 frames; ramp 2 up 24\n"
              "      frames, down 24 frames\n"
              "\n"
              "Ramp 1: source frames 48 to 191, speed 1 to 4 to 1, linear; output frames 0 to\n"
              "      101\n"
              "\n"
              "section              output frames  source frames         multiplier   seconds\n"
              "               first   last  count   first   last     first     last\n"
              "before             0     47     48       0     47    1.0000   1.0000     2.000\n"
              "ramp up           48     71     24      48    106    1.0000   4.0000     1.000\n"
              "full speed        72     77      6     110    130    4.0000   4.0000     0.250\n"
              "ramp down         78    101     24     134    191    4.0000   1.0000     1.000\n"
              "after              -      -      0       -      -         -        -     0.000   (empty)\n"
              "\n"
              "Ramp 2: source frames 300 to 500, speed 1 to 0.5 to 1, linear; output frames\n"
              "      102 to 686\n"
              "\n"
              "section              output frames  source frames         multiplier   seconds\n"
              "               first   last  count   first   last     first     last\n"
              "before           102    209    108     192    299    1.0000   1.0000     4.500\n"
              "ramp up          210    233     24     300    317    1.0000   0.5000     1.000\n"
              "full speed       234    563    330     318    483    0.5000   0.5000    13.750\n"
              "ramp down        564    587     24     483    500    0.5000   1.0000     1.000\n"
              "after            588    686     99     501    599    1.0000   1.0000     4.125\n"
              "\n"
              "Retimed clip: 687 frames, 28.625 s; 1374000 audio samples, 28.625 s\n");
}

// One surprising ramp and the note it must carry (kind and exact text).
struct NoteCase {
    // Becomes the last part of the test's name through the lambda at the end of the instantiation,
    // so it has to be unique within the suite and made of characters gtest accepts there: letters
    // and digits, without blanks or dashes.
    const char* name;
    std::vector<std::string> arguments;
    // The value of the note's "kind" key in the JSON. More than one case can share a kind, and one
    // request can give notes of several kinds.
    const char* kind;
    // Compared as a whole string, without the line breaks and indentation that the printed table
    // puts into its notes.
    const char* text;
};

// Fixture without state of its own; it only carries the parameter. Plain tests further down use
// the same suite name. The parameterized ones run under the prefix "Surprises/", so the filter
// PlanNotes.* selects just the plain tests.
class PlanNotes : public ::testing::TestWithParam<NoteCase> {};

// Gathers the texts of all notes of the expected kind and looks for the exact one among them.
// Other notes in the same plan don't matter, so a case needs to state only the surprise it is
// about.
TEST_P(PlanNotes, CarryTheNoteOfTheirSurprise) {
    const NoteCase& c = GetParam();
    const json plan = PlanJson(c.arguments);
    std::vector<std::string> texts;
    for (const json& note : plan.at("notes")) {
        if (note.at("kind") == c.kind) texts.push_back(note.at("text"));
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end())
        << "notes: " << plan.at("notes").dump(2);
}

// Ten seconds at 24 fps with 48000 / 24 = 2000 samples per frame. The last source frame is
// therefore 239 and the last source sample 240 x 2000 - 1 = 479999, the numbers the notes about
// the end of the source rely on.
const std::vector<std::string> k240At24 = {"--frames", "240", "--fps", "24", "--audio-rate", "48000"};

// The arguments are picked so that the surprise just appears. An up_seconds of 0.01 gives 0.01 x
// 24 = 0.24 frame, which truncates to no ramp up. An end_multiplier of 1.5 makes output frame 136
// the last of 137, so the audio has 137 x 2000 = 274000 samples and ends at 273999. Some requests
// appear twice because they must carry two different notes, each checked by its own case. Changing
// such a request means updating both.
INSTANTIATE_TEST_SUITE_P(
    Surprises, PlanNotes,
    ::testing::Values(
        NoteCase{"BlendedFrames",
                 With(k240At24, {"--first_frame", "100", "--last_frame", "200", "--start_multiplier", "0.5",
                                 "--full_multiplier", "2", "--up_seconds", "1", "--down_seconds", "1",
                                 "--blend-frames", "true"}),
                 "blended_frames",
                 "blend_frames: 204 of 346 frames blend 2 to 3 source frames (column frames_blended), the most at "
                 "output frame 213; the other 142 show one source frame unchanged."},
        NoteCase{"NarrowedFrameRate",
                 {"--frames", "300", "--fps", "30000/1001"},
                 "frame_rate_narrowed",
                 "Frame rate narrowed: the clip plays at 30000/1001 = 29.970 fps, but the ramp lengths are counted "
                 "at 29 fps: up_seconds 2.586207 makes 75 frames, which play in 2.502 s; down_seconds 2.586207 "
                 "makes 75 frames, 2.502 s. The default seconds are a quarter of 300 frames at 29 fps too."},
        NoteCase{"SkippedBeforeRampWithoutRampUp",
                 With(k240At24, {"--first_frame", "0", "--last_frame", "191", "--up_seconds", "0.01",
                                 "--down_seconds", "1"}),
                 "frames_skipped_before_ramp",
                 "Source frames 0 to 1 are never shown: first_frame is 0 and the ramp up is shorter than one "
                 "frame, so output frame 0 already plays at full speed, from source frame 2."},
        NoteCase{"RepeatAtRampUpStart",
                 With(k240At24, {"--first_frame", "10", "--last_frame", "191", "--start_multiplier", "0.5",
                                 "--end_multiplier", "1", "--up_seconds", "1", "--down_seconds", "1"}),
                 "frame_shown_twice",
                 "Source frame 10 is shown twice, at output frames 19 (\"before\") and 20 (\"ramp up\")."},
        NoteCase{"SlowMotionBeforeTheRamp",
                 With(k240At24, {"--first_frame", "10", "--last_frame", "191", "--start_multiplier", "0.5",
                                 "--end_multiplier", "1", "--up_seconds", "1", "--down_seconds", "1"}),
                 "slow_motion_repeats",
                 "In \"before\", 9 output frames repeat the source frame of the output frame before (slow motion)."},
        NoteCase{"EndMultiplierBelowHalfRepeatsLastFrame",
                 With(k240At24, {"--first_frame", "48", "--last_frame", "191", "--end_multiplier", "0.4",
                                 "--up_seconds", "1", "--down_seconds", "1"}),
                 "frame_shown_twice",
                 "Source frame 191 is shown twice, at output frames 134 (\"ramp down\") and 135 (\"after\")."},
        NoteCase{"LastFramePastTheSourceEnd",
                 With(k240At24, {"--first_frame", "0", "--last_frame", "191", "--end_multiplier", "1.5",
                                 "--up_seconds", "1", "--down_seconds", "1"}),
                 "past_source_end",
                 "The last output frame, 136, maps to source frame 240, past the source's last frame, 239. "
                 "Velocitor shows the source's last frame there."},
        NoteCase{"LastSamplePastTheSourceEnd",
                 With(k240At24, {"--first_frame", "0", "--last_frame", "191", "--end_multiplier", "1.5",
                                 "--up_seconds", "1", "--down_seconds", "1"}),
                 "audio_past_source_end",
                 "The last output audio sample, 273999, plays source sample 480000, past the source audio's last "
                 "sample, 479999 (AviSynth+ gives silence there)."},
        NoteCase{"AudioRateLeftOut",
                 {"--frames", "240", "--fps", "24"},
                 "no_audio",
                 "No audio was planned: the clip was described without --audio-rate. With --audio-rate 48000 (or "
                 "the clip's own rate) the plan adds the retimed audio length, the source sample heard at the start "
                 "of every output frame, how far the sound runs ahead of or behind the picture, and any sound that "
                 "would play past the end of the source's audio."},
        // Several ramps: each section named with the ramp whose block holds it.
        NoteCase{"AdjacentRampWithoutRampUp",
                 {"--frames", "600", "--fps", "24", "--audio-rate", "48000", "--first_frame", "48,192",
                  "--last_frame", "191,400", "--full_multiplier", "4,0.5", "--up_seconds", "1,0", "--down_seconds",
                  "1"},
                 "adjacent_ramp_without_ramp_up",
                 "Ramp 2 starts on frame 192, the first frame after ramp 1, with no ramp up: its full speed starts "
                 "at source frame 193, and source frame 192 is never shown."},
        NoteCase{"FrameShownTwiceWhereTwoRampsMeet",
                 {"--frames", "600", "--fps", "24", "--audio-rate", "48000", "--first_frame", "48,300",
                  "--last_frame", "191,500", "--full_multiplier", "4,0.5", "--end_multiplier", "0.4,1",
                  "--up_seconds", "1", "--down_seconds", "1"},
                 "frame_shown_twice",
                 "Source frame 191 is shown twice, at output frames 103 (\"ramp down\" of ramp 1) and 104 "
                 "(\"before\" of ramp 2)."},
        NoteCase{"SlowMotionBetweenTwoRamps",
                 {"--frames", "600", "--fps", "24", "--audio-rate", "48000", "--first_frame", "48,300",
                  "--last_frame", "191,500", "--full_multiplier", "4,0.5", "--end_multiplier", "0.4,1",
                  "--up_seconds", "1", "--down_seconds", "1"},
                 "slow_motion_repeats",
                 "In \"before\" of ramp 2, 163 output frames repeat the source frame of the output frame before "
                 "(slow motion)."},
        NoteCase{"LipSyncAfterALongRampAtNtscRate",
                 {"--frames", "17982", "--fps", "29.97", "--audio-rate", "48000", "--first_frame", "3596",
                  "--last_frame", "14386", "--up_seconds", "1", "--down_seconds", "1"},
                 "lip_sync",
                 "Lip sync: on its own timeline (sync_audio=false) the sound runs up to 71.2 ms behind the picture "
                 "(at output frame 9000, \"ramp down\") and up to 40.8 ms ahead of it (at output frame 3619, \"ramp "
                 "up\"); broadcast practice tolerates about 45 ms behind and 15 ms ahead. With sync_audio=true it "
                 "runs up to 16.7 ms behind the picture (at output frame 3610, \"ramp up\") and up to 16.7 ms ahead "
                 "of it (at output frame 8991, \"ramp down\"); half a frame, by which the picture itself is rounded, "
                 "is 16.7 ms. Use sync_audio=true."}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

TEST(PlanNotes, NoAudioNoteOnlyWhenTheAudioRateIsLeftOut) {
    // --audio-rate 0 says the clip has no audio; a clip with audio has it planned.
    for (const char* rate : {"0", "48000"}) {
        // The rate 0 is an explicit answer, unlike leaving the argument out, which is what the
        // AudioRateLeftOut case covers. An empty list of notes passes too, as only the absence of
        // this one kind is checked.
        const json plan = PlanJson({"--frames", "240", "--fps", "24", "--audio-rate", rate});
        for (const json& note : plan.at("notes")) EXPECT_NE(note.at("kind"), "no_audio") << rate;
    }
}

TEST(PlanNotes, TypicalRequestHasOnlyTheLipSyncAndAudioModeNotes) {
    const json plan = PlanJson(TypicalRequest());
    // Has to be an ASSERT: indexing a const json array past its end is undefined, so the test must
    // stop here if a note is missing.
    ASSERT_EQ(plan.at("notes").size(), 2u) << plan.at("notes").dump(2);
    // The order counts as well as the set. Lip sync comes before audio mode, as in the notes of
    // the printed table.
    EXPECT_EQ(plan.at("notes")[0].at("kind"), "lip_sync");
    EXPECT_EQ(plan.at("notes")[1].at("kind"), "audio_mode");
}

// The audio mode note names the mode the call uses, and what smooth_audio
// does for it: at the typical request's 2x (2.5x where the sound crosses a
// section boundary) picked samples fold back what lies above 24 kHz / 2.5;
// smooth ones filter it out. At speed 1 nothing folds back.
struct AudioModeCase {
    const char* name;
    std::vector<std::string> arguments;
    // Fragments that must all occur somewhere in the note. They are matched separately, so the
    // order in the list and the wording between them don't matter.
    std::vector<std::string> inNote;
    // Fragments that must not occur. They tell the modes apart, since a note that described both
    // picked and smooth sound would pass the positive list alone.
    std::vector<std::string> notInNote;
};

// Carries the case to the test below. It adds no setup, because each test makes its own run of the
// planner.
class PlanAudioMode : public ::testing::TestWithParam<AudioModeCase> {};

// Checks the note by fragments and then the argument behind it. A note that reads well but belongs
// to the wrong mode is caught by the excluded fragments or by the smooth_audio value in the plan.
TEST_P(PlanAudioMode, SaysWhichModeTheCallUsesAndWhatSmoothAudioDoes) {
    const AudioModeCase& c = GetParam();
    const json plan = PlanJson(c.arguments);
    std::string note;
    for (const json& n : plan.at("notes")) {
        if (n.at("kind") == "audio_mode") note = n.at("text").get<std::string>();
    }
    // Stops here when the note is missing. The checks for unwanted fragments would otherwise pass
    // on an empty text.
    ASSERT_FALSE(note.empty()) << plan.at("notes").dump(2);
    for (const std::string& part : c.inNote) EXPECT_NE(note.find(part), std::string::npos) << part << "\n" << note;
    for (const std::string& part : c.notInNote) EXPECT_EQ(note.find(part), std::string::npos) << part << "\n" << note;
    // The expected value is simply whether the case names --smooth_audio at all. This holds as
    // long as cases spell it with an underscore and pass it only with "true"; a case with "false"
    // would need a different check.
    EXPECT_EQ(plan.at("arguments").at("smooth_audio").at("value").get<bool>(),
              std::find(c.arguments.begin(), c.arguments.end(), "--smooth_audio") != c.arguments.end());
}

// The limits follow from the 24 kHz Nyquist frequency divided by a speed: 24 / 2.5 = 9.6 kHz for
// the typical request, 24 / 256 = 0.094 kHz for the widest filter and 24 / 1000 = 0.024 kHz for
// the 1000x case. At speed 1 the note must mention neither folding nor filtering.
INSTANTIATE_TEST_SUITE_P(
    Modes, PlanAudioMode,
    ::testing::Values(
        AudioModeCase{"Default", TypicalRequest(), {"picked samples on the audio's own timeline (sync_audio=false)", "above 9.6 kHz",
                                      "folds back", "smooth_audio=true gives band-limited sound"}, {"filtered out"}},
        AudioModeCase{"Synced", With(TypicalRequest(), {"--sync_audio", "true"}), {"picked samples on the picture's timeline (sync_audio=true)",
                                                           "folds back"}, {"filtered out"}},
        AudioModeCase{"Smooth", With(TypicalRequest(), {"--smooth_audio", "true"}), {"smooth_audio=true, band-limited sound that follows the picture",
                                                             "above 9.6 kHz", "filtered out"}, {"folds back", "picked"}},
        // 1000x before the ramp: beyond the widest filter, so the sound
        // between 24 kHz / 1000 and 24 kHz / 256 folds back there.
        AudioModeCase{"SmoothBeyondTheWidestFilter",
                      {"--frames", "100000", "--fps", "24", "--audio-rate", "48000", "--first_frame", "50000",
                       "--last_frame", "99000", "--start_multiplier", "1000", "--up_seconds", "0.5",
                       "--down_seconds", "0.5", "--smooth_audio", "true"},
                      {"fastest speed, 1000x, is beyond 256x", "above 0.094 kHz is filtered out",
                       "from 0.024 kHz up to that it folds back"},
                      {"picked"}},
        AudioModeCase{"SmoothAtSpeedOne",
                      {"--frames", "240", "--fps", "24", "--audio-rate", "48000", "--full_multiplier", "1",
                       "--smooth_audio", "true"},
                      {"smooth_audio=true"}, {"filtered out", "folds back"}}),
    [](const ::testing::TestParamInfo<AudioModeCase>& info) { return std::string(info.param.name); });

// The offsets after a ramp between 2:00 and 8:00 of a 10-minute clip, one
// second up and one down: the lag (or, slowed down, the lead) that the
// audio's own timeline builds up, and the half frame the picture's own
// rounding leaves with sync_audio=true.
struct LipSyncCase {
    // Used as the test name's suffix, so it has to be unique and free of dots and blanks; hence
    // 2997 for 29.97 fps.
    const char* name;
    std::vector<std::string> arguments;
    double afterLagMs;  // sync_audio=false, in "after"
    // The same section and mode as the lag. Both are positive sizes in milliseconds, unlike the
    // printed table, which shows sound behind the picture as a negative number. A sound that never
    // gets ahead in "after" has a lead of 0.
    double afterLeadMs;
};

// Shares its name with a plain test below. The parameterized tests run under the prefix
// "TenMinuteClips/", which a filter has to include to reach them.
class PlanLipSync : public ::testing::TestWithParam<LipSyncCase> {};

// Reads both timelines from a single plan, since the JSON reports the offsets for sync_audio=false
// and true whichever one the call uses. The first must show the expected drift after the ramp, the
// second must stay within the rounding of the picture.
TEST_P(PlanLipSync, OwnTimelineDriftsAndSyncedAudioStaysWithinHalfAFrame) {
    const LipSyncCase& c = GetParam();
    const json plan = PlanJson(c.arguments);
    const json& sync = plan.at("lip_sync");
    const json& own = sync.at("modes")[0];
    const json& synced = sync.at("modes")[1];
    // The modes are found by position, so these two checks confirm which is which before any
    // number is compared. If the order were swapped, the drift would be looked for in the synced
    // mode.
    ASSERT_FALSE(own.at("sync_audio").get<bool>());
    ASSERT_TRUE(synced.at("sync_audio").get<bool>());
    // With one ramp there are five sections in fixed order, and index 4 is the last. The name is
    // asserted next, so that a change of order shows up as such and not as a wrong offset.
    const json& after = own.at("sections")[4];
    ASSERT_EQ(after.at("name"), "after");
    // The expected values are given to a tenth of a millisecond, so 0.05 allows just for their
    // rounding.
    EXPECT_NEAR(after.at("lag_ms").get<double>(), c.afterLagMs, 0.05);
    EXPECT_NEAR(after.at("lead_ms").get<double>(), c.afterLeadMs, 0.05);
    EXPECT_TRUE(sync.at("recommend_sync_audio").get<bool>());
    // Half a frame, and the few samples of the sound's own slope (at most
    // full speed 2 here: four samples).
    const double bound =
        sync.at("half_frame_ms").get<double>() + 4000.0 / plan.at("clip").at("audio_rate").get<double>();
    // At 29.97 fps half a frame is 16.68 ms and four samples at 48000 Hz are 4000 / 48000 = 0.08
    // ms, so the bound is about 16.77 ms. It covers the whole clip, ramps included, where the
    // rounding shows most.
    EXPECT_LE(synced.at("whole_clip").at("lead_ms").get<double>(), bound);
    EXPECT_LE(synced.at("whole_clip").at("lag_ms").get<double>(), bound);
    // No drift at all after the ramp: the sound is where the picture is.
    EXPECT_LT(synced.at("sections")[4].at("lag_ms").get<double>(), 0.05);
    // Anything below 0.05 ms would be printed as 0.0. The limit is far tighter than the half frame
    // allowed inside the ramps, because at speed 1 after the ramp no rounding is left to excuse an
    // offset.
    EXPECT_LT(synced.at("sections")[4].at("lead_ms").get<double>(), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    TenMinuteClips, PlanLipSync,
    ::testing::Values(
        LipSyncCase{"At2997With48kHz",
                    {"--frames", "17982", "--fps", "29.97", "--audio-rate", "48000", "--first_frame", "3596",
                     "--last_frame", "14386", "--up_seconds", "1", "--down_seconds", "1"},
                    67.3, 0.0},
        LipSyncCase{"At24With44kHz",
                    {"--frames", "14400", "--fps", "24", "--audio-rate", "44100", "--first_frame", "2880",
                     "--last_frame", "11520", "--up_seconds", "1", "--down_seconds", "1"},
                    69.7, 0.0},
        LipSyncCase{"At5994With48kHz",
                    {"--frames", "35964", "--fps", "59.94", "--audio-rate", "48000", "--first_frame", "7193",
                     "--last_frame", "28771", "--up_seconds", "1", "--down_seconds", "1"},
                    179.4, 0.0},
        LipSyncCase{"HalfSpeedAt2997With48kHz",
                    {"--frames", "17982", "--fps", "29.97", "--audio-rate", "48000", "--first_frame", "3596",
                     "--last_frame", "14386", "--full_multiplier", "0.5", "--up_seconds", "1", "--down_seconds",
                     "1"},
                    0.0, 101.2}),
    [](const ::testing::TestParamInfo<LipSyncCase>& info) { return std::string(info.param.name); });

TEST(PlanLipSync, NoRecommendationWhereFollowingThePictureGainsNothing) {
    // 1x throughout: both timelines are the source's own, nothing drifts.
    const json plan = PlanJson({"--frames", "14400", "--fps", "29.97", "--audio-rate", "48000", "--full_multiplier",
                                "1", "--first_frame", "100", "--last_frame", "14000", "--up_seconds", "1",
                                "--down_seconds", "1"});
    // The lip_sync object is still present, as the clip has audio; just the recommendation is off,
    // and with it the note. Reading through at() makes the test fail if the object itself were
    // left out.
    EXPECT_FALSE(plan.at("lip_sync").at("recommend_sync_audio").get<bool>());
    for (const json& note : plan.at("notes")) EXPECT_NE(note.at("kind"), "lip_sync") << note.dump();
}

TEST(PlanCsv, OneRowPerOutputFrameWithThePluginsVariableText) {
    // The file name "-" sends the CSV to standard output in place of the table, so the whole
    // output can be parsed as rows.
    const ProcessResult result = RunPlan(With(TypicalRequest(), {"--csv", "-"}));
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    const std::vector<CsvRow> rows = ParseCsv(result.out);
    // One header and 180 frames. From here on rows[n + 1] holds output frame n, so rows[61] is
    // output frame 60. The assertion also guards the fixed indexes used below.
    ASSERT_EQ(rows.size(), 181u);
    // Fixes the order of the columns, which the checks below address by number: f[1] is the source
    // frame, f[2] the multiplier, f[3] the section, f[4] the variable text, f[5] the audio sample
    // and f[6] the count of blended frames.
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"output_frame", "source_frame", "multiplier", "section",
                                                         "variable_text", "audio_source_sample", "frames_blended"}));
    for (std::size_t n = 0; n < 180; ++n) {
        const std::vector<std::string>& f = rows[n + 1].fields;
        ASSERT_EQ(f.size(), 7u) << "row " << n;
        // Without blend_frames every output frame is one source frame.
        EXPECT_EQ(f[6], "1") << "row " << n;
        EXPECT_EQ(f[0], std::to_string(n));
        // The text names the row's own source frame, multiplier and section.
        EXPECT_EQ(f[4].rfind("frame:" + f[1] + ":multiplier:", 0), 0u) << f[4];
        // ":section:" has 9 characters, so this takes the tail that should hold the tag and the
        // section name. For "ramp up" that is the last 7 + 9 = 16 characters.
        EXPECT_EQ(f[4].substr(f[4].size() - f[3].size() - 9), ":section:" + f[3]) << f[4];
        // ":multiplier:" has 12 characters, and the number after it 19: one digit, the point and
        // 17 decimals. That length fits multipliers below 10, which holds here as the speeds lie
        // between 1 and 2.
        const std::string multiplierText = f[4].substr(f[4].find(":multiplier:") + 12, 19);
        // Compares the parsed numbers, not their spelling. The two columns may print different
        // numbers of digits, but both have to read back as the same double.
        EXPECT_EQ(std::stod(multiplierText), std::stod(f[2])) << f[4];
    }
    // Output frame 60 is 12 frames into the ramp that starts at 48. The ramp reaches full speed on
    // its 24th frame, so there are 23 steps: 1 + 12 / 23 = 1.5217. The average speed up to there
    // is 1.26, and 48 + 12 x 1.26 = 63.1 gives source frame 63.
    EXPECT_EQ(rows[61].fields[4], "frame:63:multiplier:1.52173913043478271:section:ramp up");
    EXPECT_EQ(rows[73].fields[4], "frame:85:multiplier:2.00000000000000000:section:full speed");
    // Output frame 100 is 28 frames after the start of full speed at 72, and 85 + 28 x 2 = 141.
    EXPECT_EQ(rows[101].fields[4], "frame:141:multiplier:2.00000000000000000:section:full speed");
    // The ramp down mirrors the ramp up: output frame 120 is 12 steps after its start at 108, so
    // the speed is 2 - 12 / 23 = 1.4783.
    EXPECT_EQ(rows[121].fields[4], "frame:177:multiplier:1.47826086956521729:section:ramp down");
    EXPECT_EQ(rows[180].fields[4], "frame:239:multiplier:1.00000000000000000:section:after");
    // The audio at each frame's first sample, 2000 samples per frame: source
    // sample 168001 at output frame 72, the first at full speed, and 478000
    // at the last frame's first sample.
    EXPECT_EQ(rows[1].fields[5], "0");
    // On the audio's own timeline the sound here is still in source frame 84 while the picture
    // shows frame 85, whose first sample is 170000. The offset of 1999 samples is the 41.6 ms lag
    // of "full speed" in the table.
    EXPECT_EQ(rows[73].fields[5], "168001");
    // By the last frame the two agree again: 239 x 2000 = 478000 is the first sample of the source
    // frame shown.
    EXPECT_EQ(rows[180].fields[5], "478000");
    EXPECT_EQ(result.err, "");
}

// With blend_frames the last column counts the source frames each output
// frame blends: at half speed a frame alone and a mix of two in turn, at
// double speed on whole positions three (a quarter, a half, a quarter).
TEST(PlanCsv, FramesBlendedColumnCountsEachBlend) {
    const std::vector<std::string> call = {"--frames", "240", "--fps", "24", "--first_frame", "100", "--last_frame",
                                           "200", "--start_multiplier", "0.5", "--full_multiplier", "2",
                                           "--up_seconds", "1", "--down_seconds", "1", "--blend-frames", "true"};
    const ProcessResult result = RunPlan(With(call, {"--csv", "-"}));
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    const std::vector<CsvRow> rows = ParseCsv(result.out);
    // Only a lower bound, since this test is not about the length of the clip. It keeps the fixed
    // indexes of the next loop in range.
    ASSERT_GT(rows.size(), 160u);
    // At half speed output frame n lies at source position n / 2. Even frames fall on a whole
    // position and show one source frame; odd ones fall midway, such as frame 5 at 2.5, and mix
    // two.
    for (std::size_t n = 0; n < 12; ++n) EXPECT_EQ(rows[n + 1].fields[6], n % 2 == 0 ? "1" : "2") << "row " << n;
    // Output frames 224 to 247 play at full speed from a whole position.
    bool sawDoubleSpeed = false;
    for (std::size_t n = 1; n < rows.size(); ++n) {
        const std::vector<std::string>& f = rows[n].fields;
        // Picks the rows by section and speed, not by frame number, so the check still finds them
        // if the section's limits move. The value 2.0 is exact in binary, so comparing with == is
        // sound here.
        if (f[3] == "full speed" && std::stod(f[2]) == 2.0) {
            EXPECT_EQ(f[6], "3") << "row " << n - 1;
            sawDoubleSpeed = true;
        }
    }
    // Makes sure the loop found at least one frame at double speed; with no match the check inside
    // it would pass without having tested anything.
    EXPECT_TRUE(sawDoubleSpeed);
}

// The output frames of the CSV rows after the header.
std::vector<int> CsvFrames(const std::vector<std::string>& arguments) {
    // Like PlanJson(), this can use only an EXPECT because it returns a value. A failed run is
    // reported here, and the comparison in the calling test then most likely fails as well.
    const ProcessResult result = RunPlan(With(arguments, {"--csv", "-"}));
    EXPECT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    std::vector<int> frames;
    const std::vector<CsvRow> rows = ParseCsv(result.out);
    // Starts at 1 to skip the header. With no rows at all the loop doesn't run and the list stays
    // empty. at() and stoi throw on a row without fields or without a number, which ends the test
    // with a failure.
    for (std::size_t i = 1; i < rows.size(); ++i) frames.push_back(std::stoi(rows[i].fields.at(0)));
    return frames;
}

// Builds the expected list with both ends included: Frames(43, 76) has 34 entries. If last is
// below first, the list is empty.
std::vector<int> Frames(int first, int last) {
    std::vector<int> frames;
    for (int n = first; n <= last; ++n) frames.push_back(n);
    return frames;
}

TEST(PlanCsv, RangeKeepsTheRowsOfItsFramesAsTheyAre) {
    const std::vector<CsvRow> whole = ParseCsv(RunPlan(With(TypicalRequest(), {"--csv", "-"})).out);
    const ProcessResult ranged = RunPlan(With(TypicalRequest(), {"--csv", "-", "--range", "100:110"}));
    ASSERT_TRUE(ranged.exited && ranged.exitCode == 0) << Describe(ranged);
    const std::vector<CsvRow> rows = ParseCsv(ranged.out);
    // Both ends of the range count, so 100:110 gives 11 frames and, with the header, 12 rows.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].fields, whole[0].fields);
    // Row 1 of the ranged output is output frame 100, which sits at index 101 of the whole output
    // because of its header; hence 100 + i. Comparing entire rows shows that a range selects rows
    // and does not recalculate them.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].fields, whole[100 + i].fields) << i;
}

TEST(PlanCsv, RampRangesCoverEachRampAndAFewFramesAround) {
    // The typical ramps are output frames 48 to 71 and 108 to 131, five
    // frames on each side; near enough to share one window.
    EXPECT_EQ(CsvFrames(With(TypicalRequest(), {"--range", "ramp-up"})), Frames(43, 76));
    EXPECT_EQ(CsvFrames(With(TypicalRequest(), {"--range", "ramp-down"})), Frames(103, 136));
    // The single windows end at 76 and begin again at 103. Here the 26 full-speed frames between
    // them, 77 to 102, are listed too.
    EXPECT_EQ(CsvFrames(With(TypicalRequest(), {"--range", "ramps"})), Frames(43, 136));
    // A 58-frame ramp gets seven frames each side; these lie far apart.
    const std::vector<std::string> tenMinutes = {
        "--frames",     "17982", "--fps",          "29.97", "--first_frame", "5400", "--last_frame",
        "12600", "--full_multiplier", "4", "--up_seconds", "2", "--down_seconds", "2"};
    // Two seconds at 29.97 fps count as 2 x 29 = 58 frames, since ramp lengths use the
    // whole-number rate. The ramp up covers output frames 5400 to 5457, and seven more on each
    // side give 5393 to 5464.
    std::vector<int> both = Frames(5393, 5464);
    const std::vector<int> down = Frames(7179, 7250);
    // The two windows are joined without the frames between them. The expected list jumps from
    // 5464 to 7179, so the test would notice if the gap were filled as it is for the typical
    // request.
    both.insert(both.end(), down.begin(), down.end());
    EXPECT_EQ(CsvFrames(With(tenMinutes, {"--range", "ramps"})), both);
    // Ramps at the clip's edges stop at its first and last output frame.
    EXPECT_EQ(CsvFrames({"--frames", "300", "--fps", "30", "--range", "ramp-up"}).front(), 0);
}

TEST(PlanCsv, AudioColumnFollowsThePictureWithSyncAudio) {
    // Output frame 72 shows source frame 85: its first sample, 144000, plays
    // 168001 on the audio's own timeline (source frame 84) and 170000, the
    // first sample of frame 85, with sync_audio=true.
    const ProcessResult result = RunPlan(With(TypicalRequest(), {"--sync_audio", "true", "--csv", "-"}));
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    const std::vector<CsvRow> rows = ParseCsv(result.out);
    ASSERT_EQ(rows.size(), 181u);
    EXPECT_EQ(rows[73].fields[1], "85");
    // Source frame 85 begins at sample 85 x 2000 = 170000, so sound and picture agree exactly at
    // this frame.
    EXPECT_EQ(rows[73].fields[5], "170000");
    // This loop would fail with the default timeline: at output frame 72 that plays sample 168001,
    // 1999 samples from the picture's 170000, well over the limit of 1004.
    for (std::size_t n = 1; n <= 180; ++n) {
        // Every frame starts with the sound of its own source frame (2000
        // samples a frame, the picture rounded by at most half of one).
        const long long frame = std::stoll(rows[n].fields[1]);
        const long long sample = std::stoll(rows[n].fields[5]);
        EXPECT_LE(std::llabs(sample - frame * 2000), 1000 + 4) << "output frame " << n - 1;
    }
}

TEST(PlanNotes, SyncAudioChosenSaysWhatItKeepsAndWhatTheDefaultWouldDo) {
    const json plan = PlanJson(With(TypicalRequest(), {"--sync_audio", "true"}));
    // Compares the whole object, so a further key beside value and given would fail as well.
    EXPECT_EQ(plan.at("arguments").at("sync_audio"), (json{{"value", true}, {"given", true}}));
    std::vector<std::string> texts;
    for (const json& note : plan.at("notes")) {
        if (note.at("kind") == "lip_sync") texts.push_back(note.at("text"));
    }
    ASSERT_EQ(texts.size(), 1u) << plan.at("notes").dump(2);
    // The numbers are those of the typical table with the two modes in the opposite order: the
    // mode in use comes first, and the default follows as what "would" happen. No advice to switch
    // closes the note, since the call already uses sync_audio=true.
    EXPECT_EQ(texts[0],
              "Lip sync: with sync_audio=true the sound runs up to 20.8 ms behind the picture (at output frame 71, "
              "\"ramp up\") and up to 20.6 ms ahead of it (at output frame 112, \"ramp down\"); half a frame, by "
              "which the picture itself is rounded, is 20.8 ms. On its own timeline (sync_audio=false) it would run "
              "up to 49.5 ms behind the picture (at output frame 111, \"ramp down\") and up to 13.9 ms ahead of it "
              "(at output frame 52, \"ramp up\").");
}

TEST(PlanCsv, ToAFileLeavesTheTableOnStandardOutput) {
    const std::string path = ScratchPath("typical.csv");
    const ProcessResult result = RunPlan(With(TypicalRequest(), {"--csv", path}));
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    // The same literal as without --csv: writing the file adds no line of its own to standard
    // output.
    EXPECT_EQ(result.out, kTypicalTable);
    const std::string written = FileContents(path);
    // Checked before the comparison below because a file that couldn't be read comes back as an
    // empty string, which can't give 181 rows.
    EXPECT_EQ(ParseCsv(written).size(), 181u);
    // Runs the request again with "-" and expects identical bytes, so the file and the standard
    // output forms can't drift apart in header, line endings or number format.
    EXPECT_EQ(RunPlan(With(TypicalRequest(), {"--csv", "-"})).out, written);
    std::remove(path.c_str());
}

// The suite shares its name with the helper function PlanJson(). That works because TEST builds
// its class name from the suite and test names together; a fixture class called PlanJson would
// clash with the function.
TEST(PlanJson, HoldsTheTableOfTheTypicalRequest) {
    const json plan = PlanJson(TypicalRequest());
    const json& sections = plan.at("sections");
    ASSERT_EQ(sections.size(), 5u);
    const char* names[] = {"before", "ramp up", "full speed", "ramp down", "after"};
    int frames = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sections[i].at("name"), names[i]);
        // The counts are added up here and compared with the retimed length further down, which
        // shows that the sections cover the output without a gap or overlap in number.
        frames += sections[i].at("frames").get<int>();
    }
    const json& full = sections[2];
    EXPECT_EQ(full.at("output"), (json{{"first", 72}, {"last", 107}}));
    EXPECT_EQ(full.at("source"), (json{{"first", 85}, {"last", 155}}));
    EXPECT_EQ(full.at("multiplier"), (json{{"first", 2.0}, {"last", 2.0}}));
    // Output frames 72 to 107 are 36 frames with both ends included, and 36 / 24 is exactly 1.5 s.
    EXPECT_DOUBLE_EQ(full.at("seconds").get<double>(), 1.5);
    // Full speed ends on source frame 155 and the ramp down begins on 157. Frame 156 is passed
    // over at double speed, so neighbouring sections need not have adjoining source frames.
    EXPECT_EQ(sections[3].at("source"), (json{{"first", 157}, {"last", 191}}));

    const json& retimed = plan.at("retimed");
    EXPECT_EQ(retimed.at("frames"), 180);
    EXPECT_EQ(frames, 180);
    EXPECT_EQ(retimed.at("audio_samples"), 360000);
    EXPECT_DOUBLE_EQ(retimed.at("seconds").get<double>(), 7.5);
    EXPECT_EQ(plan.at("ramp_frames"), (json{{"up", 24}, {"down", 24}}));
    EXPECT_EQ(plan.at("clip").at("samples_per_frame"), 2000);
}

TEST(PlanJson, ArgumentsAreTheNarrowedValuesWithTheirDefaultsMarked) {
    const json plan = PlanJson({"--frames", "240", "--fps", "24", "--first_frame", "48", "--last_frame", "191",
                                "--up_seconds", "0.1", "--down_seconds", "1"});
    const json& arguments = plan.at("arguments");
    // A script's 0.1 is a single-precision float.
    EXPECT_EQ(arguments.at("up_seconds"), (json{{"value", static_cast<double>(0.1f)}, {"given", true}}));
    // "given" separates a value the caller wrote from a default. Both kinds are listed, so a
    // reader of the JSON sees the full set of arguments either way.
    EXPECT_EQ(arguments.at("full_multiplier"), (json{{"value", 2.0}, {"given", false}}));
    EXPECT_EQ(arguments.at("end_multiplier"), (json{{"value", 1.0}, {"given", false}}));
    EXPECT_EQ(arguments.at("script_variable"), (json{{"value", ""}, {"given", false}}));
    EXPECT_EQ(plan.at("ramp_frames").at("up"), 2);  // 24 x 0.100000001 = 2.4, truncated
    // Without an audio rate the audio keys are absent altogether, not present with 0 or null. Code
    // that reads the plan has to test for them before using them.
    EXPECT_FALSE(plan.contains("lip_sync"));
    EXPECT_FALSE(plan.at("retimed").contains("audio_samples"));
}

TEST(PlanJson, VariableNameThatIsNotUtf8StillGivesAValidDocument) {
    // The byte 0xff can't occur in UTF-8, and a JSON parser of this kind rejects ill-formed text.
    // That PlanJson() can parse the output at all is therefore the first half of the test.
    const json plan = PlanJson({"--frames", "240", "--fps", "24", "--script_variable", "ramp\xff"});
    // The expected three bytes are U+FFFD, the Unicode replacement character, in UTF-8. The bad
    // byte is replaced and the rest of the name is kept, so the value in the JSON can differ from
    // the argument that was passed.
    EXPECT_EQ(plan.at("arguments").at("script_variable").at("value"), "ramp\xef\xbf\xbd");
}

}  // namespace
}  // namespace tooltest
