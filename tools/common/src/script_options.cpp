#include "script_options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>

#include "velocitor/frontend/parameters.h"

namespace velocitor::tools {

namespace {

// Script floats are single precision: a value beyond the float range cannot
// come from a script, and narrowing it would be undefined.
const CLI::Validator kScriptFloat(
    [](const std::string& text) {
        double value = 0;
        if (!CLI::detail::lexical_cast(text, value)) return std::string{};  // the conversion reports it
        const double largest = std::numeric_limits<float>::max();
        if (std::isfinite(value) && (value > largest || value < -largest)) {
            return "a script float holds at most 3.4e38 in magnitude, not " + text;
        }
        return std::string{};
    },
    "");

// A script argument option under its script name and with dashes. An
// optional argument is left empty unless the option is given.
template <typename T>
void AddScriptArgument(CLI::App& app, const std::string& name, T& target, const std::string& help) {
    std::string dashed = name;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    const std::string names = dashed == name ? "--" + name : "--" + name + ",--" + dashed;
    // The value is named as a script author would: N for a whole number, X
    // for any number, TEXT, true|false.
    if constexpr (std::is_same_v<T, std::string>) {
        app.add_option(names, target, help)->type_name("TEXT");
    } else {
        using Value = typename T::value_type;
        CLI::Option* option = app.add_option_function<Value>(
            names, [&target](const Value& value) { target = value; }, help);
        if constexpr (std::is_same_v<Value, bool>) {
            option->type_name("true|false");
        } else if constexpr (std::is_same_v<Value, std::string>) {
            option->type_name("TEXT");
        } else if constexpr (std::is_floating_point_v<Value>) {
            option->type_name("X")->check(kScriptFloat);
        } else {
            option->type_name("N");
        }
    }
}

std::string_view Lookup(const std::vector<std::pair<std::string_view, std::string_view>>& texts,
                        std::string_view name) {
    for (const auto& [n, text] : texts) {
        if (n == name) return text;
    }
    return {};
}

std::string HelpText(const ScriptParameter& parameter, const ScriptOptionChoices& choices) {
    const std::string_view help = Lookup(choices.helpTexts, parameter.name);
    if (!help.empty()) return std::string(help);
    std::string_view defaultText = Lookup(choices.defaultTexts, parameter.name);
    if (defaultText.empty()) defaultText = parameter.defaultText;
    return std::string(parameter.meaning) + " (default: " + std::string(defaultText) + ")";
}

}  // namespace

void AddScriptArgumentOptions(CLI::App& app, ScriptArguments& arguments, const ScriptOptionChoices& choices) {
    for (const ScriptParameter& parameter : kScriptParameters) {
        if (parameter.name.empty()) continue;
        if (std::find(choices.leftOut.begin(), choices.leftOut.end(), parameter.name) != choices.leftOut.end())
            continue;
        const std::string name(parameter.name);
        const std::string help = HelpText(parameter, choices);
        std::visit(
            [&](auto field) {
                if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                    AddScriptArgument(app, name, arguments.*field, help);
                }
            },
            parameter.field);
    }
}

}  // namespace velocitor::tools
