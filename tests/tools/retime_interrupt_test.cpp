// An interrupted velocitor-retime leaves nothing behind: stopped by SIGTERM
// or SIGINT halfway through, it removes its temporary file, writes no
// OUTPUT, and dies of the signal it got.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "retime_files.h"

extern char** environ;

namespace tooltest {
namespace {

// Enough work that the run is still going when the test stops it, even in
// an optimised build: 20 seconds of 640x360 video with sound.
class RetimeInterrupt : public testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-f", "lavfi", "-i", "sine=r=48000",
                   "-t", "20", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", Input()});
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string Input() { return folder_->File("input.mkv"); }

private:
    static ScratchFolder* folder_;
};

ScratchFolder* RetimeInterrupt::folder_ = nullptr;

// Starts velocitor-retime with every signal at its default action (a shell
// may start the tests with SIGINT ignored), output to /dev/null.
pid_t StartRetime(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    const std::string program = RetimeProgram();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int status = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return status == 0 ? pid : -1;
}

// The size of the one file in `folder`; -1 while there is none.
std::intmax_t SizeOfOnlyFile(const std::string& folder) {
    const std::vector<std::string> names = FolderContents(folder);
    if (names.size() != 1) return -1;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(folder + "/" + names.front(), error);
    return error ? -1 : static_cast<std::intmax_t>(size);
}

TEST_P(RetimeInterrupt, LeavesNoFileBehind) {
    const int signalNumber = GetParam();
    ScratchFolder out;
    const pid_t pid = StartRetime({Input(), out.File("output.mkv")});
    ASSERT_GT(pid, 0);

    // Midway: the temporary file has taken some of the output.
    constexpr std::intmax_t kMidway = 256 * 1024;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool ended = false;
    int status = 0;
    while (SizeOfOnlyFile(out.Path()) < kMidway && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(ended) << "the run ended before it could be interrupted";
    const std::vector<std::string> during = FolderContents(out.Path());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during.front().rfind(".output.mkv.velocitor-", 0), 0u) << during.front();

    ASSERT_EQ(kill(pid, signalNumber), 0);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "wait status " << status;
    EXPECT_EQ(FolderContents(out.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, RetimeInterrupt, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
}  // namespace tooltest
