// The command line of velocitor-retime.
#ifndef VELOCITOR_RETIME_TOOL_COMMAND_LINE_H
#define VELOCITOR_RETIME_TOOL_COMMAND_LINE_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "audio_mode.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"

namespace velocitor::retime_tool {

// Encoders and their settings; an empty field takes the tool's default.
struct EncodingChoices {
    std::optional<std::string> videoCodec;
    std::optional<std::string> crf;     // handed to the video encoder's "crf" option
    std::optional<std::string> preset;  // handed to the video encoder's "preset" option
    std::optional<std::string> audioCodec;
    std::optional<std::int64_t> audioBitrate;  // bits per second
};

struct RetimeCommand {
    std::string input;
    std::string output;  // empty with --plan
    ScriptArguments arguments;  // with the timeline `audio` resolves the ramp on
    // Several values for a per-ramp argument: a VelocitorRamps call, with
    // the sound `audio` makes on its picture's timeline.
    std::optional<ChainArguments> chain;
    AudioMode audio = kDefaultAudioMode;
    EncodingChoices encoding;
    std::optional<int> audioStream;  // keep only this audio stream (0: the first)
    bool overwrite = false;
    bool quiet = false;
    bool plan = false;
};

// Either a command to carry out, or the exit status of a command line that
// has been answered already: help or version printed to `out` (0), or a
// usage error printed to `err` (2).
struct ParsedCommandLine {
    std::optional<RetimeCommand> command;
    int exitStatus = 0;
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// "128k", "1.5M" or "96000" as bits per second; nullopt for anything else.
std::optional<std::int64_t> ParseBitrate(const std::string& text);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_COMMAND_LINE_H
