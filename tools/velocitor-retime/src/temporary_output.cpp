#include "temporary_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "failure.h"

namespace velocitor::retime_tool {

namespace {

// What the signal handler removes. A handler may only touch lock-free
// atomics and call async-signal-safe functions, so the path lives in a
// fixed buffer and a flag says whether it is current.
char gPendingPath[PATH_MAX];
volatile sig_atomic_t gPathPending = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemovePendingAndDie(int signalNumber) {
    if (gPathPending) unlink(gPendingPath);
    // Die of the same signal, so the parent sees how the run ended.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCleanupSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kCleanupSignals) {
        struct sigaction previous {};
        sigaction(signalNumber, nullptr, &previous);
        // A signal the parent told us to ignore (nohup) stays ignored.
        if (previous.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
    }
}

// Holds the cleanup signals off while the pending path changes, so the
// handler never sees half a path, nor removes a file just renamed.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int signalNumber : kCleanupSignals) sigaddset(&set, signalNumber);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

std::string ErrnoText(int error) { return std::generic_category().message(error); }

}  // namespace

TemporaryOutput::TemporaryOutput(const std::string& finalPath) : finalPath_(finalPath) {
    if (gPathPending) throw std::logic_error("only one temporary output at a time");
    const std::filesystem::path final(finalPath);
    // Hidden, and named after the output so that a left-over file (SIGKILL)
    // tells what it was.
    std::filesystem::path pattern = final.parent_path() / ("." + final.filename().string() + ".velocitor-XXXXXX");
    std::string text = pattern.string();
    if (text.size() >= PATH_MAX) Refuse("cannot write " + finalPath + ": the name is too long");
    std::vector<char> name(text.begin(), text.end());
    name.push_back('\0');

    InstallHandlers();
    int descriptor = -1;
    {
        SignalsHeld held;
        descriptor = mkstemp(name.data());
        if (descriptor >= 0) {
            std::memcpy(gPendingPath, name.data(), name.size());
            gPathPending = 1;
        }
    }
    if (descriptor < 0) {
        const int error = errno;
        Refuse("cannot write " + finalPath + ": cannot create a file in its folder (" + ErrnoText(error) + ")");
    }
    path_ = name.data();
    // mkstemp makes the file private; the output gets the mode any new file
    // of this user gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    close(descriptor);
}

TemporaryOutput::~TemporaryOutput() {
    if (committed_) return;
    SignalsHeld held;
    unlink(path_.c_str());
    gPathPending = 0;
}

void TemporaryOutput::Commit() {
    SignalsHeld held;
    if (std::rename(path_.c_str(), finalPath_.c_str()) != 0) {
        const int error = errno;
        Refuse("cannot write " + finalPath_ + ": renaming the finished file onto it failed (" + ErrnoText(error) +
               ")");
    }
    committed_ = true;
    gPathPending = 0;
}

}  // namespace velocitor::retime_tool
