// The script arguments of a Velocitor call as command-line options: one
// option per parameter of the layer's parameter list, under the script's own
// name (--first_frame) and with dashes (--first-frame), its help taken from
// the parameter's meaning and default.
#ifndef VELOCITOR_TOOLS_SCRIPT_OPTIONS_H
#define VELOCITOR_TOOLS_SCRIPT_OPTIONS_H

#include <string_view>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "velocitor/frontend/arguments.h"

namespace velocitor::tools {

struct ScriptOptionChoices {
    // Parameters the tool offers no option for.
    std::vector<std::string_view> leftOut;
    // (parameter name, default as the tool says it) where the tool's
    // default differs from the script's.
    std::vector<std::pair<std::string_view, std::string_view>> defaultTexts;
    // (parameter name, help) where the tool says more than the parameter's
    // meaning and default: an option another of its options stands for.
    std::vector<std::pair<std::string_view, std::string_view>> helpTexts;
};

// Adds the options to `app`. An argument stays empty in `arguments` unless
// its option is given, so the call resolves with the plugin's defaults.
void AddScriptArgumentOptions(CLI::App& app, ScriptArguments& arguments, const ScriptOptionChoices& choices = {});

}  // namespace velocitor::tools

#endif  // VELOCITOR_TOOLS_SCRIPT_OPTIONS_H
