// The script arguments of a Velocitor call as command-line options: one
// option per parameter of the layer's parameter list, under the script's own
// name (--first_frame) and with dashes (--first-frame), its help taken from
// the parameter's meaning and default. The parameters VelocitorRamps takes
// one per ramp also take several values, comma-separated
// (--first_frame 48,300): a command line that gives any of them several is a
// VelocitorRamps call.
#ifndef VELOCITOR_TOOLS_SCRIPT_OPTIONS_H
#define VELOCITOR_TOOLS_SCRIPT_OPTIONS_H

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"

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

// The values of the per-ramp options as given, by parameter name: one or
// several texts each, every one a valid value of the parameter.
struct RampValues {
    std::map<std::string, std::vector<std::string>, std::less<>> given;

    // Some per-ramp option has several values: a VelocitorRamps call.
    bool Several() const;
};

// Adds the options to `app`. An argument stays empty in `arguments` unless
// its option is given, so the call resolves with the plugin's defaults; a
// per-ramp option given one value sets its argument as any other, and with
// `ramps` every per-ramp option's values land there as well.
void AddScriptArgumentOptions(CLI::App& app, ScriptArguments& arguments, const ScriptOptionChoices& choices = {},
                              RampValues* ramps = nullptr);

// The VelocitorRamps call of the same options: its per-ramp arguments from
// `ramps`, the others from `arguments`.
ChainArguments ChainCallOf(const ScriptArguments& arguments, const RampValues& ramps);

// A Velocitor argument that VelocitorRamps does not take (sync_audio), when
// it is given; nothing otherwise.
std::optional<std::string_view> VelocitorOnlyArgumentGiven(const ScriptArguments& arguments);

}  // namespace velocitor::tools

#endif  // VELOCITOR_TOOLS_SCRIPT_OPTIONS_H
