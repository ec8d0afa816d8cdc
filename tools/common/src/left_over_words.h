// A command line's left-over words, reported the way both tools report
// them: the first one only, in the user's words, as an unknown option when
// it starts with a dash and as an unexpected argument otherwise, rather than
// as CLI11's list of extras.
#ifndef VELOCITOR_TOOLS_LEFT_OVER_WORDS_H
#define VELOCITOR_TOOLS_LEFT_OVER_WORDS_H

#include <CLI/CLI.hpp>

namespace velocitor::tools {

// Parses the command line into `app`, then throws CLI::ExtrasError for the
// first word no option or positional took. Any other CLI::ParseError of the
// parse is thrown as CLI11 throws it.
void ParseReportingLeftOverWords(CLI::App& app, int argc, const char* const* argv);

}  // namespace velocitor::tools

#endif  // VELOCITOR_TOOLS_LEFT_OVER_WORDS_H
