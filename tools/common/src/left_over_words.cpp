/*
 * Lets CLI11 collect the words it cannot place instead of throwing its own error, then throws for
 * the first one.
 */
#include "left_over_words.h"

#include <string>
#include <vector>

namespace velocitor::tools {

void ParseReportingLeftOverWords(CLI::App& app, int argc, const char* const* argv) {
    app.allow_extras();
    app.parse(argc, argv);
    const std::vector<std::string> extras = app.remaining();
    if (extras.empty()) return;
    const std::string& word = extras.front();
    // A lone "-" has size 1 and counts as an argument; "-x" and "--x" count as options.
    throw CLI::ExtrasError(word.rfind('-', 0) == 0 && word.size() > 1 ? "unknown option " + word
                                                                      : "unexpected argument " + word,
                           CLI::ExitCodes::ExtrasError);
}

}  // namespace velocitor::tools
