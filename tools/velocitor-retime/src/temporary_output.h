// The file the output is written to until it is complete: created beside
// the output's final name, renamed onto it at the end, and removed when the
// run fails, is interrupted by SIGINT, SIGTERM or SIGHUP, or ends any other
// way short of the rename. Only SIGKILL (or a crash) can leave it behind, and
// never a partial file under the final name.
#ifndef VELOCITOR_RETIME_TOOL_TEMPORARY_OUTPUT_H
#define VELOCITOR_RETIME_TOOL_TEMPORARY_OUTPUT_H

#include <string>

namespace velocitor::retime_tool {

class TemporaryOutput {
public:
    // Creates an empty, new file in the directory of `finalPath`, readable
    // and writable as a new file of this user would be. Refuses (exit
    // status 1) when that directory cannot take it. One at a time.
    explicit TemporaryOutput(const std::string& finalPath);
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const std::string& Path() const { return path_; }

    // Renames the file onto the final name, replacing what is there. After
    // this the destructor leaves it alone.
    void Commit();

private:
    std::string finalPath_;
    std::string path_;
    bool committed_ = false;
};

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_TEMPORARY_OUTPUT_H
