/*
 * Starts a program as a child process with both output streams redirected to temporary files,
 * waits for it to end and then reads the files back, so a large output cannot fill a pipe and
 * stall the child. RunProcess has two implementations, chosen by _WIN32. The Windows one gives the
 * child open inheritable handles, the other has the child open the files by path through spawn
 * file actions. A child that cannot be started ends in a std::system_error, while a child that
 * runs and fails is reported as data in ProcessResult.
 */
#include "tool_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace tooltest {

namespace {

std::string FileContents(const std::string& path) {
    // Binary mode keeps the bytes as the child wrote them. A file that cannot be opened gives an
    // empty string, the same as a child that printed nothing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

#if defined(_WIN32)

namespace {

[[noreturn]] void ThrowLastError(const char* what) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// A temporary file that is removed when the object goes, and a handle to it
// that a child process inherits as one of its standard streams.
class TemporaryFile {
public:
    TemporaryFile() {
        char directory[MAX_PATH + 1];
        char path[MAX_PATH + 1];
        if (!GetTempPathA(sizeof directory, directory) || !GetTempFileNameA(directory, "vel", 0, path))
            ThrowLastError("GetTempFileName");
        path_ = path;
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // GetTempFileNameA has already created the file, because its number argument is 0, so
        // CREATE_ALWAYS truncates it here. The share flags let Contents open the file by path
        // while this handle is still open.
        handle_ = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) ThrowLastError("CreateFile");
    }
    ~TemporaryFile() {
        // The handle goes first: it was opened without delete sharing, so the file could not be
        // deleted while it is open.
        CloseHandle(handle_);
        DeleteFileA(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    HANDLE Handle() const { return handle_; }
    std::string Contents() const { return FileContents(path_); }

private:
    std::string path_;
    HANDLE handle_;
};

// One argument as the child's C runtime splits its command line again:
// quoted, with backslashes doubled where a quote follows them.
void AppendQuoted(std::string& line, const std::string& argument) {
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n+1: a\"b has one, so three are written and then
        // the quote. Before another character they stay as they are, so C:\dir keeps its single
        // one.
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
    TemporaryFile out;
    TemporaryFile err;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Reading NUL gives end of file at once, so a tool that reads its standard input does not wait
    // for a console.
    HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               0, nullptr);
    if (input == INVALID_HANDLE_VALUE) ThrowLastError("CreateFile NUL");

    std::string commandLine;
    AppendQuoted(commandLine, program);
    for (const std::string& argument : arguments) {
        commandLine += ' ';
        AppendQuoted(commandLine, argument);
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = out.Handle();
    startup.hStdError = err.Handle();
    PROCESS_INFORMATION process{};
    // The TRUE turns on handle inheritance, without which the three standard handles would mean
    // nothing in the child. The command line is passed as a writable buffer, hence data() on a
    // non-const string.
    const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(input);
    if (!started) ThrowLastError("CreateProcess");
    // There is no time limit: a child that hangs hangs the caller too.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ProcessResult result;
    // Windows has no signals: a crash ends the process with its exception
    // code (0xC0000005 for an access violation) as the exit code.
    result.exited = true;
    // Codes above 2147483647 turn negative: 0xC0000005 is stored as -1073741819.
    result.exitCode = static_cast<int>(code);
    result.out = out.Contents();
    result.err = err.Contents();
    return result;
}

#else

namespace {

// A temporary file that is removed when the object goes.
class TemporaryFile {
public:
    TemporaryFile() {
        std::string pattern = std::string(P_tmpdir) + "/velocitor-tool-XXXXXX";
        // mkstemp writes the final name over the X's, so the pattern holds the real path
        // afterwards.
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "mkstemp");
        // The file stays on disk with its name reserved, which is why the child can open it
        // without O_CREAT.
        close(fd);
        path_ = pattern;
    }
    ~TemporaryFile() { std::remove(path_.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    std::string Contents() const { return FileContents(path_); }

private:
    std::string path_;
};

// The posix_spawn functions return their error number instead of setting errno, so the status
// itself is the code to throw.
void Check(int status, const char* what) {
    if (status != 0) throw std::system_error(status, std::generic_category(), what);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
    TemporaryFile out;
    TemporaryFile err;
    posix_spawn_file_actions_t actions;
    Check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    Check(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0), "stdin");
    Check(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.Path().c_str(), O_WRONLY | O_TRUNC, 0),
          "stdout");
    Check(posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.Path().c_str(), O_WRONLY | O_TRUNC, 0),
          "stderr");

    std::vector<char*> argv;
    // The pointers borrow the strings of program and arguments, which outlive the spawn call. The
    // casts only fit the parameter's type.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // Destroyed before the result is checked, so a failed spawn releases the actions too.
    posix_spawn_file_actions_destroy(&actions);
    Check(spawned, "posix_spawn");

    int status = 0;
    // A signal delivered to this process can interrupt the wait with EINTR while the child still
    // runs, so the wait is repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    ProcessResult result;
    result.exited = WIFEXITED(status);
    // After a signal exitCode keeps its -1, and after a normal exit signal keeps its 0.
    if (result.exited) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = out.Contents();
    result.err = err.Contents();
    return result;
}

#endif

std::string Describe(const ProcessResult& result) {
    std::string text = result.exited ? "exit code " + std::to_string(result.exitCode)
                                     : "killed by signal " + std::to_string(result.signal);
    return text + "\n--- stdout:\n" + result.out + "--- stderr:\n" + result.err;
}

std::vector<std::string> LinesOf(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    // A final line end adds no empty line: "a\nb\n" gives two lines, "a\n\nb" three, and empty
    // output none.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace tooltest
