// What velocitor-retime says to --version.
#ifndef VELOCITOR_RETIME_TOOL_VERSION_H
#define VELOCITOR_RETIME_TOOL_VERSION_H

#include <string>

namespace velocitor::retime_tool {

// The tool's version and the versions of the FFmpeg libraries it runs on,
// one per line.
std::string VersionText();

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_VERSION_H
