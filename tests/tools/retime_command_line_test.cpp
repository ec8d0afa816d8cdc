// velocitor-retime's command line as a user meets it: bad command lines exit
// with 2 and touch nothing, an existing OUTPUT needs --overwrite, standard
// error carries the summary (or, on a terminal, the progress), --quiet
// silences both, and --plan prints velocitor-plan's table and writes nothing.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plan_tool.h"
#include "retime_files.h"

namespace tooltest {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

// Reads in binary and through istreambuf_iterator, which skips no whitespace, so the result is
// byte for byte. A file that cannot be opened gives an empty string.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One typical input file for every test here.
class RetimeCommandLine : public testing::Test {
protected:
    // Runs once before the first test. The tests share this input, so none of them may change it.
    // At 24 fps its 240 frames last 10 seconds.
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        WriteIndexedClip(FileClip(240, 24, 1, 48000), Input());
    }
    // Deleting the ScratchFolder also removes the input file from the disk.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string Input() { return folder_->File("input.mkv"); }
    // The same ramp as TypicalRequest in plan_tool.h, without the frame count and rates, which the
    // retime tool takes from the input file.
    static std::vector<std::string> Typical() {
        return {"--first_frame", "48", "--last_frame", "191", "--full_multiplier", "2",
                "--up_seconds",  "1",  "--down_seconds", "1"};
    }

    void SetUp() override {
        // If the shared input could not be written, each test stops here instead of failing later
        // with a misleading message.
        ASSERT_TRUE(std::filesystem::exists(Input()));
        // A new folder for each test, so that OutputFolder lists only what that test's own runs
        // have left.
        output_ = std::make_unique<ScratchFolder>();
    }
    std::string Output(const std::string& name = "output.mkv") const { return output_->File(name); }
    std::vector<std::string> OutputFolder() const { return FolderContents(output_->Path()); }

    std::unique_ptr<ScratchFolder> output_;

private:
    // Static because googletest builds a new fixture object for each test, while the input has to
    // outlive them all.
    static ScratchFolder* folder_;
};

ScratchFolder* RetimeCommandLine::folder_ = nullptr;

// The paths are known only at run time, so the table uses placeholders: "{OUT}" in arguments and
// messages, and "{IN}" in messages.
struct UsageCase {
    std::string name;
    std::vector<std::string> arguments;  // after INPUT; "{OUT}" stands for the output path
    std::string message;                 // the first line of standard error
};

// Each case is one run of the tool. The cases share one output folder, which must still be empty
// after each of them, so SCOPED_TRACE is what tells which case failed.
TEST_F(RetimeCommandLine, BadCommandLinesExitWith2AndWriteNothing) {
    const std::vector<UsageCase> cases = {
        {"unknown option", {"{OUT}", "--speed", "2"}, "velocitor-retime: unknown option --speed"},
        {"no OUTPUT", {}, "velocitor-retime: OUTPUT is required"},
        {"not a number", {"{OUT}", "--first_frame", "ten"},
         "velocitor-retime: Could not convert: --first_frame = ten"},
        {"bit rate", {"{OUT}", "--audio-bitrate", "lots"},
         "velocitor-retime: --audio-bitrate: expected bits per second such as 192k, 1.5M or 96000, not lots"},
        {"no container", {"{OUT}.unknown"},
         "velocitor-retime: cannot tell which kind of file to write from the name {OUT}.unknown: give it an extension "
         "such as .mkv, .mp4 or .mov"},
        {"container without the codec", {"{OUT}.mp4", "--video-codec", "ffv1"},
         "velocitor-retime: a mp4 file cannot hold ffv1 video (from the encoder ffv1): choose another encoder or "
         "another output extension"},
        {"audio encoder for video", {"{OUT}", "--video-codec", "aac"},
         "velocitor-retime: the encoder aac encodes audio, not video"},
        {"setting the encoder lacks", {"{OUT}", "--video-codec", "ffv1", "--crf", "18"},
         "velocitor-retime: the ffv1 encoder has no crf setting (--crf)"},
        {"audio stream that is not there", {"{OUT}", "--audio-stream", "1"},
         "velocitor-retime: --audio-stream 1 names no audio stream: {IN} has 1, counted from 0"},
        {"two ways of choosing the sound", {"{OUT}", "--audio", "sync", "--sync_audio", "false"},
         "velocitor-retime: --audio and --sync_audio both choose the sound: give --audio alone (--sync_audio true is "
         "--audio sync, false is --audio pick)"},
        {"unknown sound", {"{OUT}", "--audio", "stretch"},
         "velocitor-retime: --audio: expected one of pick, sync, smooth, keep-pitch, not stretch"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {Input()};
        std::string message = c.message;
        for (std::string argument : c.arguments) {
            // Replaces only a leading "{OUT}", five characters long, and keeps what follows.
            // "{OUT}.mp4" thus becomes a path ending in "output.mkv.mp4", whose last extension
            // picks the container.
            if (argument.rfind("{OUT}", 0) == 0) argument = Output() + argument.substr(5);
            arguments.push_back(argument);
        }
        for (const auto& [word, path] : {std::pair<std::string, std::string>{"{OUT}", Output()}, {"{IN}", Input()}}) {
            // The search goes on behind the inserted path, so a path that happened to contain the
            // placeholder could not make this loop forever.
            for (std::size_t at = message.find(word); at != std::string::npos; at = message.find(word, at + path.size()))
                message.replace(at, word.size(), path);
        }
        const ProcessResult run = RunRetime(arguments);
        EXPECT_TRUE(run.exited && run.exitCode == 2) << Describe(run);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), message);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(OutputFolder(), testing::IsEmpty());
    }
}

// Tried with and without --overwrite, because that option allows replacing another file but not
// the input. The exit code is 2, unlike the 1 for an output that merely exists.
TEST_F(RetimeCommandLine, RefusesToWriteOverItsInput) {
    const std::string before = Contents(Input());
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--overwrite"}}) {
        std::vector<std::string> arguments = {Input(), Input()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const ProcessResult run = RunRetime(arguments);
        EXPECT_TRUE(run.exited && run.exitCode == 2) << Describe(run);
        EXPECT_EQ(run.err, "velocitor-retime: INPUT and OUTPUT are the same file (" + Input() +
                               "): write the retimed clip elsewhere\n");
    }
    // Compared inside EXPECT_TRUE so that a failure does not print two whole video files.
    EXPECT_TRUE(Contents(Input()) == before) << "the input changed";
}

// The second run repeats the first with --overwrite added, which shows that nothing but the
// existing file stood in the way.
TEST_F(RetimeCommandLine, ReplacesAnExistingOutputOnlyWithOverwrite) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the tool starts.
    std::ofstream(Output()) << "keep me\n";
    const ProcessResult refused = RunRetime({Input(), Output(), "--video-codec", "ffv1"});
    EXPECT_TRUE(refused.exited && refused.exitCode == 1) << Describe(refused);
    EXPECT_EQ(refused.err, "velocitor-retime: " + Output() + " exists: give --overwrite to replace it\n");
    EXPECT_EQ(Contents(Output()), "keep me\n");
    // The listing would also reveal a temporary file left behind by the refused run.
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"output.mkv"});

    const ProcessResult replaced = RunRetime({Input(), Output(), "--video-codec", "ffv1", "--overwrite"});
    EXPECT_TRUE(replaced.exited && replaced.exitCode == 0) << Describe(replaced);
    EXPECT_EQ(DecodeFile(Output(), true).frames.size(), 150u);  // every default: 240 frames, 60-frame ramps
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"output.mkv"});
}

// The missing folder must be reported and not created. The system's own reason, in brackets, is
// part of the expected text.
TEST_F(RetimeCommandLine, RefusesAFolderItCannotWriteIn) {
    const std::string missing = Output("no-such-folder/output.mkv");
    const ProcessResult run = RunRetime({Input(), missing});
    EXPECT_TRUE(run.exited && run.exitCode == 1) << Describe(run);
    EXPECT_EQ(run.err, "velocitor-retime: cannot write " + missing +
                           ": cannot create a file in its folder (No such file or directory)\n");
}

TEST_F(RetimeCommandLine, PrintsOneSummaryLineOrNothingWhenQuiet) {
    std::vector<std::string> arguments = {Input(), Output(), "--video-codec", "ffv1", "--audio-codec", "pcm_s32le"};
    const std::vector<std::string> typical = Typical();
    arguments.insert(arguments.end(), typical.begin(), typical.end());
    const ProcessResult run = RunRetime(arguments);
    EXPECT_TRUE(run.exited && run.exitCode == 0) << Describe(run);
    EXPECT_EQ(run.out, "");
    // The times follow from the frame counts at 24 fps: 180 / 24 is 7.5 s and 240 / 24 is 10 s.
    // The text after the last semicolon differs from run to run, so it is left to the pattern
    // below.
    EXPECT_THAT(run.err, StartsWith("velocitor-retime: wrote " + Output() +
                                    ": 180 frames (7.500 s) from 240 frames (10.000 s), ffv1, 1 audio stream "
                                    "(pcm_s32le); "));
    // MatchesRegex must match the whole text, so nothing may follow the newline that ends the
    // summary.
    EXPECT_THAT(run.err, MatchesRegex(".*; [0-9.]+ s, [0-9.]+ fps\n"));

    // The output of the first run is still there, so without this option the quiet run would be
    // refused.
    arguments.push_back("--overwrite");
    arguments.push_back("--quiet");
    const ProcessResult quiet = RunRetime(arguments);
    EXPECT_TRUE(quiet.exited && quiet.exitCode == 0) << Describe(quiet);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
}

// On a terminal the progress line is rewritten in place and ends as the
// summary.
TEST_F(RetimeCommandLine, ShowsProgressOnATerminal) {
    const std::string program = RetimeProgram();
    // argv points into these strings, so they must stay alive and unchanged until execv has been
    // called.
    std::vector<std::string> words = {program, Input(), Output(), "--video-codec", "ffv1"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    int terminal = -1;
    // The child gets a pseudo-terminal as its standard input, output and error, which RunProcess
    // would not promise. All three streams arrive here through the one descriptor.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        // Reached only if execv fails. _exit leaves without running the exit handlers the child
        // inherited from the test process, and 127 then fails the status check below.
        _exit(127);
    }
    std::string screen;
    char buffer[4096];
    // Reads to the end before waiting for the child: a terminal's buffer is small, and a child
    // blocked on a full one would never exit.
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // EIO once the program has closed the terminal
        screen.append(buffer, static_cast<std::size_t>(got));
    }
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
    // The carriage return before the text is what rewrites the line in place. The total is 150
    // because no ramp options are given, as in the overwrite test.
    EXPECT_THAT(screen, HasSubstr("\rframe 150 of 150  "));
    EXPECT_THAT(screen, HasSubstr(" left"));
    EXPECT_THAT(screen, HasSubstr("\rvelocitor-retime: wrote " + Output() + ": 150 frames"));
}

// Holds --plan to the planner's own output instead of a stored table, so the two tools cannot
// drift apart unnoticed. An output path is given all the same, to show that it stays unwritten.
TEST_F(RetimeCommandLine, PlanPrintsThePlannersTableAndWritesNothing) {
    std::vector<std::string> arguments = {Input(), Output(), "--plan"};
    const std::vector<std::string> typical = Typical();
    arguments.insert(arguments.end(), typical.begin(), typical.end());
    const ProcessResult run = RunRetime(arguments);
    EXPECT_TRUE(run.exited && run.exitCode == 0) << Describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(OutputFolder(), testing::IsEmpty());

    // The tool's default sound is the plugin's smooth_audio=true.
    std::vector<std::string> plan = {"--frames", "240", "--fps", "24", "--audio-rate", "48000", "--smooth_audio", "true"};
    // The planner has no input file, so the frames, rate and audio rate above must match the clip
    // made in SetUpTestSuite. Only the ramp options are shared.
    plan.insert(plan.end(), typical.begin(), typical.end());
    const ProcessResult planner = RunPlan(plan);
    ASSERT_TRUE(planner.exited && planner.exitCode == 0) << Describe(planner);
    EXPECT_EQ(run.out, planner.out);
}

TEST_F(RetimeCommandLine, AnswersVersionAndHelp) {
    const ProcessResult version = RunRetime({"--version"});
    EXPECT_TRUE(version.exited && version.exitCode == 0) << Describe(version);
    // The project version is joined to the literals at compile time, so the tests and the tool
    // must be built with the same one.
    EXPECT_THAT(version.out, StartsWith("velocitor-retime " VELOCITOR_PROJECT_VERSION "\nlibavformat "));

    const ProcessResult help = RunRetime({"--help"});
    EXPECT_TRUE(help.exited && help.exitCode == 0) << Describe(help);
    for (const char* option : {"--first_frame", "--last_frame", "--start_multiplier", "--full_multiplier",
                               "--up_seconds", "--down_seconds", "--end_multiplier", "--sync_audio", "--audio", "--video-codec",
                               "--crf", "--preset", "--audio-codec", "--audio-bitrate", "--audio-stream",
                               "--overwrite", "--quiet", "--plan", "--version"})
        EXPECT_THAT(help.out, HasSubstr(option));
    // That option belongs to velocitor-plan, where TypicalRequest uses it, and the retime tool
    // must not offer it.
    EXPECT_THAT(help.out, testing::Not(HasSubstr("--script_variable")));
}

}  // namespace
}  // namespace tooltest
