#include "readme_tables.h"

#include <string>

#include "velocitor/retime/parameters.h"

namespace velocitor::plan {

namespace {

std::string_view TypeName(ParameterType type) {
    switch (type) {
        case ParameterType::Clip: return "clip";
        case ParameterType::Int: return "int";
        case ParameterType::Float: return "float";
        case ParameterType::String: return "string";
        case ParameterType::Bool: return "bool";
    }
    return "?";
}

bool IsParameterName(std::string_view word) {
    for (const ScriptParameter& p : kScriptParameters) {
        if (!p.name.empty() && p.name == word) return true;
    }
    return false;
}

// Parameter names and literal values as code: `up_seconds`, `""`.
std::string MarkedUp(std::string_view text) {
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = text.find_first_of(" ,;:()", i);
        const std::string_view word = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        if (IsParameterName(word) || word == "\"\"") {
            result += "`" + std::string(word) + "`";
        } else {
            result += word;
        }
        if (end == std::string_view::npos) break;
        result += text[end];
        i = end + 1;
    }
    return result;
}

}  // namespace

void WriteArgumentTable(std::ostream& out) {
    out << '`' << kFunctionName << '(';
    for (std::size_t i = 0; i < kScriptParameters.size(); ++i) {
        const ScriptParameter& p = kScriptParameters[i];
        if (i > 0) out << ", ";
        out << TypeName(p.Type());
        if (!p.name.empty()) out << ' ' << p.name;
    }
    out << ")`; every argument after the clip is optional and usually given by name.\n\n"
        << "| Argument | Type | Default | Meaning |\n"
        << "|---|---|---|---|\n";
    for (const ScriptParameter& p : kScriptParameters) {
        out << "| " << (p.name.empty() ? std::string("(clip)") : "`" + std::string(p.name) + "`") << " | "
            << TypeName(p.Type()) << " | " << MarkedUp(p.defaultText) << " | " << MarkedUp(p.meaning) << " |\n";
    }
}

}  // namespace velocitor::plan
