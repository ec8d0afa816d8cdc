#include "velocitor/frontend/parameters.h"

#include <type_traits>

namespace velocitor {

const char* ParameterString() {
    static const std::string text = [] {
        std::string parameters;
        for (const ScriptParameter& parameter : kScriptParameters) {
            if (!parameter.name.empty()) {
                parameters += '[';
                parameters += parameter.name;
                parameters += ']';
            }
            parameters += static_cast<char>(parameter.Type());
        }
        return parameters;
    }();
    return text.c_str();
}

ScriptArguments ReadScriptArguments(const ArgumentSource& source) {
    ScriptArguments arguments;
    for (std::size_t index = 0; index < kScriptParameters.size(); ++index) {
        if (!source.Defined(index)) continue;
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
                }
            },
            kScriptParameters[index].field);
    }
    return arguments;
}

std::string RefusalMessage(std::string_view refusal) {
    std::string message = kFunctionName;
    message += ": ";
    message += refusal;
    return message;
}

}  // namespace velocitor
