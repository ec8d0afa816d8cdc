/*
 * Turns the table kScriptParameters into command-line options, and later walks kRampsParameters to
 * build a VelocitorRamps call from what those options stored. A table row names its target as a
 * variant of member pointers, so std::visit yields a typed field, and std::monostate marks a row
 * without one. A single value goes to its field in ScriptArguments; per-ramp values also go as
 * text into RampValues, from which ChainCallOf converts them back. The option callbacks keep
 * references to both objects, so these must stay alive and in place until the parse is over.
 */
#include "script_options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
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
        // 1e39 is finite as a double but above the float maximum, so it is refused. Infinity and
        // NaN pass this check, since both exist in single precision.
        if (std::isfinite(value) && (value > largest || value < -largest)) {
            return "a script float holds at most 3.4e38 in magnitude, not " + text;
        }
        return std::string{};
    },
    "");

std::string OptionNames(const std::string& name) {
    std::string dashed = name;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    // first_frame gives "--first_frame,--first-frame", two names of one option. A name without
    // underscores, such as ease, is listed once.
    return dashed == name ? "--" + name : "--" + name + ",--" + dashed;
}

// One value of a parameter's type from its text, or nothing for a text that
// is not one (a float beyond the script range included).
template <typename Value>
std::optional<Value> ValueOf(const std::string& text) {
    Value value{};
    if constexpr (std::is_same_v<Value, std::string>) {
        return text;
    } else {
        // These are the same conversion and range test that AddPerRampArgument applies, and
        // ChainCallOf relies on that: text accepted there must not come back empty here.
        if (!CLI::detail::lexical_cast(text, value)) return std::nullopt;
        if constexpr (std::is_floating_point_v<Value>) {
            const double largest = std::numeric_limits<float>::max();
            if (std::isfinite(value) && (value > largest || value < -largest)) return std::nullopt;
        }
        return value;
    }
}

template <typename Value>
const char* ValueName() {
    if constexpr (std::is_same_v<Value, std::string>) return "TEXT";
    if constexpr (std::is_floating_point_v<Value>) return "X";
    return "N";
}

// A per-ramp option: one value, or several comma-separated in one word,
// each checked and converted as the option of one value checks and converts
// it. One value also sets `target`. The option takes one word, so that
// giving it twice is refused as for every other option rather than adding
// ramps.
template <typename T>
void AddPerRampArgument(CLI::App& app, const std::string& name, T& target, const std::string& help,
                        RampValues& ramps) {
    using Value = typename T::value_type;
    // Errors name the option in its underscore form, whichever spelling was typed.
    const std::string optionName = "--" + name;
    // The callback runs during the parse, after this function has returned. It therefore copies
    // the names, while target and ramps are references to the caller's objects.
    app.add_option_function<std::string>(
           OptionNames(name),
           [&target, &ramps, name, optionName](const std::string& word) {
               std::vector<std::string> texts;
               std::vector<Value> values;
               std::size_t start = 0;
               while (true) {
                   // For "48,300" the first comma is at 2, giving "48" and a new start of 3; no
                   // further comma is found, so "300" is the last part. For "48," the start equals
                   // the length, the part is empty and the word is refused, as are ",48" and
                   // "48,,300".
                   const std::size_t comma = word.find(',', start);
                   const std::string part = word.substr(start, comma == std::string::npos ? comma : comma - start);
                   if (part.empty()) {
                       throw CLI::ValidationError(optionName, "a value is missing in \"" + word +
                                                                  "\" (one value, or one per ramp between commas)");
                   }
                   Value value{};
                   if constexpr (std::is_same_v<Value, std::string>) {
                       value = part;
                       texts.push_back(part);
                   } else {
                       if (!CLI::detail::lexical_cast(part, value)) {
                           throw CLI::ConversionError(optionName, std::vector<std::string>{part});
                       }
                       if constexpr (std::is_floating_point_v<Value>) {
                           std::string checked = part;
                           // Called by hand because the option's own value is the whole word: a
                           // check attached to the option would see "1.0,2.0", not the single
                           // numbers.
                           const std::string error = kScriptFloat(checked);
                           if (!error.empty()) throw CLI::ValidationError(optionName, error);
                       }
                       std::ostringstream text;
                       // 17 significant digits bring a double back unchanged when ValueOf reads
                       // the text again; 0.1 is kept as 0.10000000000000001.
                       text.precision(17);
                       text << value;
                       texts.push_back(text.str());
                   }
                   values.push_back(value);
                   if (comma == std::string::npos) break;
                   start = comma + 1;
               }
               // With several values the target stays as it was, so a caller has to look at
               // RampValues::Several before using ScriptArguments for a one-ramp call. Nothing is
               // stored until the last part has passed, so a refused word leaves both places
               // untouched.
               if (values.size() == 1) target = values.front();
               ramps.given[name] = texts;
           },
           help)
        ->type_name(ValueName<Value>());
}

// A script argument option under its script name and with dashes. An
// optional argument is left empty unless the option is given.
template <typename T>
void AddScriptArgument(CLI::App& app, const std::string& name, T& target, const std::string& help) {
    const std::string names = OptionNames(name);
    // The value is named as a script author would: N for a whole number, X
    // for any number, TEXT, true|false.
    if constexpr (std::is_same_v<T, std::string>) {
        // A plain string is bound directly and has no unset state; left empty, it counts as not
        // given.
        app.add_option(names, target, help)->type_name("TEXT");
    } else {
        using Value = typename T::value_type;
        // The callback fills the optional when the option is given, so a value equal to the
        // default can still be told from no value.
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
    // No match and an empty text look the same to the caller, and HelpText falls back in both
    // cases.
    return {};
}

const RampsParameter* PerRampParameterNamed(std::string_view name) {
    for (const RampsParameter& p : kRampsParameters) {
        // The address is that of the table's own row, so the caller does not own it. A row that
        // takes a single value for the whole call is passed over.
        if (p.name == name && p.PerRamp()) return &p;
    }
    return nullptr;
}

// Unlike PerRampParameterNamed, this also accepts a parameter that VelocitorRamps takes as one
// value for the whole call.
bool TakenByRamps(std::string_view name) {
    for (const RampsParameter& p : kRampsParameters) {
        if (p.name == name) return true;
    }
    return false;
}

std::string HelpText(const ScriptParameter& parameter, const ScriptOptionChoices& choices) {
    const std::string_view help = Lookup(choices.helpTexts, parameter.name);
    // A help text from the tool replaces the whole line, its default included. Otherwise the
    // tool's default wins over the table's, and the result reads "meaning (default: value)".
    if (!help.empty()) return std::string(help);
    std::string_view defaultText = Lookup(choices.defaultTexts, parameter.name);
    if (defaultText.empty()) defaultText = parameter.defaultText;
    return std::string(parameter.meaning) + " (default: " + std::string(defaultText) + ")";
}

}  // namespace

bool RampValues::Several() const {
    for (const auto& [name, values] : given) {
        // One option with two values is enough, whatever the others hold. With nothing given the
        // result is false.
        if (values.size() > 1) return true;
    }
    return false;
}

void AddScriptArgumentOptions(CLI::App& app, ScriptArguments& arguments, const ScriptOptionChoices& choices,
                              RampValues* ramps) {
    for (const ScriptParameter& parameter : kScriptParameters) {
        if (parameter.name.empty()) continue;
        if (std::find(choices.leftOut.begin(), choices.leftOut.end(), parameter.name) != choices.leftOut.end())
            continue;
        const std::string name(parameter.name);
        // Without ramps no option takes a comma-separated list, and the help says nothing about
        // several ramps.
        const RampsParameter* perRampParameter = ramps ? PerRampParameterNamed(parameter.name) : nullptr;
        const bool perRamp = perRampParameter != nullptr;
        std::string help = HelpText(parameter, choices);
        if (perRamp) {
            // A per-ramp row without a default text is described as taking one value for every
            // ramp as well; a row with one asks for a value per ramp.
            help += perRampParameter->defaultText.empty()
                        ? "; several ramps (VelocitorRamps): one value for every ramp or one per ramp, comma-separated"
                        : "; several ramps (VelocitorRamps): one value per ramp, comma-separated";
        }
        if (ramps && !TakenByRamps(parameter.name)) help += "; one ramp only";
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                // The visitor is compiled for each alternative of the variant, and std::monostate
                // is no member pointer, so its case must be dropped at compile time.
                if constexpr (!std::is_same_v<Field, std::monostate>) {
                    using T = std::remove_reference_t<decltype(arguments.*field)>;
                    // std::string has a value_type too, char, so without this test the per-ramp
                    // template would be compiled for single characters.
                    if constexpr (!std::is_same_v<T, std::string>) {
                        if (perRamp) {
                            AddPerRampArgument(app, name, arguments.*field, help, *ramps);
                            // Leaves the visitor, or the same option names would be registered a
                            // second time below.
                            return;
                        }
                    }
                    AddScriptArgument(app, name, arguments.*field, help);
                }
            },
            parameter.field);
    }
}

ChainArguments ChainCallOf(const ScriptArguments& arguments, const RampValues& ramps) {
    ChainArguments chain;
    for (const RampsParameter& p : kRampsParameters) {
        if (p.name.empty()) continue;
        if (p.PerRamp()) {
            // The map's transparent comparison allows the lookup by string_view without building a
            // std::string.
            const auto given = ramps.given.find(p.name);
            // An option that was not given leaves its chain argument unset rather than set to an
            // empty list.
            if (given == ramps.given.end()) continue;
            std::visit(
                [&](auto field) {
                    using Field = decltype(field);
                    if constexpr (std::is_same_v<Field, std::optional<std::vector<std::int32_t>> ChainArguments::*>) {
                        std::vector<std::int32_t> values;
                        // Dereferenced without a test because the option's callback stored text
                        // that had already passed the same conversion. Values put into RampValues
                        // by other means must meet that condition too.
                        for (const std::string& text : given->second) values.push_back(*ValueOf<std::int32_t>(text));
                        chain.*field = values;
                    } else if constexpr (std::is_same_v<Field, std::optional<std::vector<double>> ChainArguments::*>) {
                        std::vector<double> values;
                        for (const std::string& text : given->second) values.push_back(*ValueOf<double>(text));
                        chain.*field = values;
                    } else if constexpr (std::is_same_v<Field,
                                                        std::optional<std::vector<std::string>> ChainArguments::*>) {
                        chain.*field = given->second;
                    }
                },
                p.field);
            continue;
        }
        // A single value: the same field type on both sides.
        std::visit(
            [&](auto chainField) {
                if constexpr (!std::is_same_v<decltype(chainField), std::monostate>) {
                    // The nested visit pairs the chain field with the script field of the same
                    // parameter.
                    std::visit(
                        [&](auto scriptField) {
                            if constexpr (!std::is_same_v<decltype(scriptField), std::monostate>) {
                                using ChainValue = std::remove_reference_t<decltype(chain.*chainField)>;
                                using ScriptValue =
                                    std::remove_cv_t<std::remove_reference_t<decltype(arguments.*scriptField)>>;
                                // The pair is compiled for every combination of types, and just
                                // the equal ones can be assigned. A row whose two fields differ in
                                // type would copy nothing and give no error, so the two tables
                                // must agree.
                                if constexpr (std::is_same_v<ChainValue, ScriptValue>)
                                    chain.*chainField = arguments.*scriptField;
                            }
                        },
                        p.Parameter().field);
                }
            },
            p.field);
    }
    return chain;
}

std::optional<std::string_view> VelocitorOnlyArgumentGiven(const ScriptArguments& arguments) {
    for (const ScriptParameter& parameter : kScriptParameters) {
        // Parameters that VelocitorRamps takes in either form are skipped, which leaves those it
        // has no place for.
        if (parameter.name.empty() || TakenByRamps(parameter.name)) continue;
        bool given = false;
        std::visit(
            [&](auto field) {
                if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                    const auto& value = arguments.*field;
                    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_reference_t<decltype(value)>>,
                                                 std::string>) {
                        // A string counts as given when it is not empty, an optional when it holds
                        // a value, even false or 0.
                        given = !value.empty();
                    } else {
                        given = value.has_value();
                    }
                }
            },
            parameter.field);
        // The first one in table order is returned, not the first on the command line. The view
        // points at the table's name, not at the user's text.
        if (given) return parameter.name;
    }
    return std::nullopt;
}

}  // namespace velocitor::tools
