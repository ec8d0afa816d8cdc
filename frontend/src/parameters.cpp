/*
 * Builds the parameter strings that describe the script functions, and reads a call's arguments
 * into structs. Both directions walk the same tables, kScriptParameters for ScriptArguments and
 * kRampsParameters for ChainArguments, so an entry's place in its table is also the index asked of
 * the ArgumentSource. Each entry carries a pointer to the member it fills, and the type of that
 * pointer decides which accessor reads the argument.
 */
#include "velocitor/frontend/parameters.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velocitor {

namespace {

// Writes the name in brackets, then the type's character, then a star for an array: a parameter x
// with type character f becomes [x]f, or [x]f* as an array. One without a name is its type
// character alone.
void AppendParameter(std::string& parameters, const ScriptParameter& parameter, bool array) {
    if (!parameter.name.empty()) {
        parameters += '[';
        parameters += parameter.name;
        parameters += ']';
    }
    parameters += static_cast<char>(parameter.Type());
    if (array) parameters += '*';
}

}  // namespace

const char* RampsParameterString() {
    // Built on the first call and kept until the program ends, so the pointer returned stays
    // valid. The language makes this initialization safe when several threads call at once.
    static const std::string text = [] {
        std::string parameters;
        for (const RampsParameter& parameter : kRampsParameters)
            AppendParameter(parameters, parameter.Parameter(), parameter.PerRamp());
        return parameters;
    }();
    return text.c_str();
}

const char* ParameterString() {
    static const std::string text = [] {
        std::string parameters;
        for (const ScriptParameter& parameter : kScriptParameters) AppendParameter(parameters, parameter, false);
        return parameters;
    }();
    return text.c_str();
}

ScriptArguments ReadScriptArguments(const ArgumentSource& source) {
    ScriptArguments arguments;
    for (std::size_t index = 0; index < kScriptParameters.size(); ++index) {
        // An argument the script left out keeps the value the struct's own initialization gave it.
        if (!source.Defined(index)) continue;
        // The lambda is compiled once for each kind of member pointer the table can hold, and if
        // constexpr keeps only the assignment that fits. A kind that matches no branch would be
        // skipped without an error, so a new one needs its own branch.
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, std::optional<std::int32_t> ScriptArguments::*>) {
                    arguments.*field = source.Int(index);
                } else if constexpr (std::is_same_v<Field, std::optional<double> ScriptArguments::*>) {
                    arguments.*field = source.Float(index);
                } else if constexpr (std::is_same_v<Field, std::string ScriptArguments::*>) {
                    arguments.*field = source.String(index);
                } else if constexpr (std::is_same_v<Field, std::optional<bool> ScriptArguments::*>) {
                    arguments.*field = source.Bool(index);
                } else if constexpr (std::is_same_v<Field, std::optional<std::string> ScriptArguments::*>) {
                    // Unlike the plain string above, an optional can tell an omitted argument from
                    // one given as an empty string.
                    arguments.*field = source.String(index);
                }
            },
            kScriptParameters[index].field);
    }
    return arguments;
}

ChainArguments ReadChainArguments(const ArgumentSource& source) {
    ChainArguments arguments;
    for (std::size_t index = 0; index < kRampsParameters.size(); ++index) {
        if (!source.Defined(index)) continue;
        // Only a per-ramp parameter is asked for its element count; the scalar branches below do
        // not use it.
        const std::size_t count = kRampsParameters[index].PerRamp() ? source.Count(index) : 0;
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, std::optional<std::vector<std::int32_t>> ChainArguments::*>) {
                    std::vector<std::int32_t> values;
                    for (std::size_t e = 0; e < count; ++e) values.push_back(source.IntAt(index, e));
                    // An array given with no elements sets the member to an empty vector, which
                    // differs from an omitted array, where the member is not touched.
                    arguments.*field = std::move(values);
                } else if constexpr (std::is_same_v<Field, std::optional<std::vector<double>> ChainArguments::*>) {
                    std::vector<double> values;
                    for (std::size_t e = 0; e < count; ++e) values.push_back(source.FloatAt(index, e));
                    arguments.*field = std::move(values);
                } else if constexpr (std::is_same_v<Field,
                                                    std::optional<std::vector<std::string>> ChainArguments::*>) {
                    std::vector<std::string> values;
                    for (std::size_t e = 0; e < count; ++e) values.push_back(source.StringAt(index, e));
                    arguments.*field = std::move(values);
                } else if constexpr (std::is_same_v<Field, std::optional<double> ChainArguments::*>) {
                    arguments.*field = source.Float(index);
                } else if constexpr (std::is_same_v<Field, std::string ChainArguments::*>) {
                    arguments.*field = source.String(index);
                } else if constexpr (std::is_same_v<Field, std::optional<bool> ChainArguments::*>) {
                    arguments.*field = source.Bool(index);
                }
            },
            kRampsParameters[index].field);
    }
    return arguments;
}

// The length comes from the view, so the refusal need not end in a null character.
std::string RefusalMessage(std::string_view refusal) {
    std::string message = kFunctionName;
    message += ": ";
    message += refusal;
    return message;
}

}  // namespace velocitor
