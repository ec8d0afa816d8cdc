#include "command_line.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <CLI/CLI.hpp>

namespace velocitor::plan {

namespace {

constexpr int kUsageError = 2;

struct FrameRate {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
};

bool ParseUnsigned(std::string_view text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc{} && stop == end;
}

// "NUM" or "NUM/DEN", each an unsigned 32-bit integer as the host keeps them.
std::optional<FrameRate> ParseFrameRate(const std::string& text) {
    FrameRate rate;
    const std::size_t slash = text.find('/');
    const std::string_view all(text);
    if (!ParseUnsigned(all.substr(0, slash), rate.numerator)) return std::nullopt;
    if (slash != std::string::npos && !ParseUnsigned(all.substr(slash + 1), rate.denominator)) return std::nullopt;
    return rate;
}

const char* kFooter =
    "\nThe script arguments take the plugin's defaults when left out, and the call is\n"
    "resolved exactly as the plugin resolves it. Standard output carries the table,\n"
    "or the JSON with --json, or the CSV with --csv -.\n\n"
    "Example: a 240-frame clip at 24 fps with 48 kHz audio, twice as fast from frame\n"
    "48 to 191 with one-second ramps:\n"
    "  velocitor-plan --frames 240 --fps 24 --audio-rate 48000 --first_frame 48 \\\n"
    "    --last_frame 191 --full_multiplier 2 --up_seconds 1 --down_seconds 1 --svg plan.svg\n";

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
    "FLOAT");

// A script argument option under its script name and with dashes.
template <typename T>
CLI::Option* AddScriptArgument(CLI::App& app, const std::string& name, T& value, const std::string& help) {
    std::string dashed = name;
    for (char& c : dashed) {
        if (c == '_') c = '-';
    }
    CLI::Option* option = app.add_option("--" + name + ",--" + dashed, value, help);
    if constexpr (std::is_floating_point_v<T>) option->check(kScriptFloat);
    return option;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("Shows the speed ramp a Velocitor call applies to a clip, without a host.", "velocitor-plan");
    app.footer(kFooter);

    std::int32_t frames = 0;
    std::string fps;
    std::int32_t audioRate = 0;
    app.add_option("--frames", frames, "the clip's frame count")->required()->type_name("N");
    app.add_option("--fps", fps, "the clip's frame rate, e.g. 24 or 30000/1001")
        ->required()
        ->type_name("NUM[/DEN]")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return ParseFrameRate(text) ? std::string{}
                                            : "expected NUM or NUM/DEN in whole numbers, e.g. 30000/1001, not " +
                                                  text;
            },
            "NUM[/DEN]"));
    app.add_option("--audio-rate", audioRate, "the clip's audio sample rate; 0 or left out: no audio")
        ->type_name("HZ")
        ->check(CLI::Range(0, std::numeric_limits<std::int32_t>::max()));

    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    double startMultiplier = 0;
    double fullMultiplier = 0;
    double upSeconds = 0;
    double downSeconds = 0;
    std::string scriptVariable;
    double endMultiplier = 0;
    CLI::Option* first = AddScriptArgument(app, "first_frame", firstFrame, "source frame where the ramp up starts (0)");
    CLI::Option* last = AddScriptArgument(app, "last_frame", lastFrame, "source frame where the ramp down ends (the last)");
    CLI::Option* start = AddScriptArgument(app, "start_multiplier", startMultiplier, "speed before the ramp (1)");
    CLI::Option* full = AddScriptArgument(app, "full_multiplier", fullMultiplier, "speed between the ramps (2)");
    CLI::Option* up = AddScriptArgument(app, "up_seconds", upSeconds, "length of the ramp up (a quarter of the clip)");
    CLI::Option* down = AddScriptArgument(app, "down_seconds", downSeconds, "length of the ramp down (a quarter of the clip)");
    AddScriptArgument(app, "script_variable", scriptVariable, "script variable set per frame (none)");
    CLI::Option* end = AddScriptArgument(app, "end_multiplier", endMultiplier, "speed after the ramp (start_multiplier)");

    std::string csvPath;
    std::string svgPath;
    bool json = false;
    CLI::Option* csv = app.add_option("--csv", csvPath, "write one row per output frame; - for standard output")
                           ->type_name("FILE");
    app.add_flag("--json", json, "write the table as JSON to standard output");
    CLI::Option* svg = app.add_option("--svg", svgPath, "draw the ramp as an SVG picture")->type_name("FILE");

    // Left-over words are reported here, one at a time and in the user's
    // words, rather than as CLI11's list of extras.
    app.allow_extras();
    try {
        app.parse(argc, argv);
        const std::vector<std::string> extras = app.remaining();
        if (!extras.empty()) {
            const std::string& word = extras.front();
            throw CLI::ExtrasError(word.rfind('-', 0) == 0 && word.size() > 1 ? "unknown option " + word
                                                                              : "unexpected argument " + word,
                                   CLI::ExitCodes::ExtrasError);
        }
        if (json && csv->count() > 0 && csvPath == kStandardOutput) {
            throw CLI::ValidationError("--csv - and --json both write to standard output; give --csv a file");
        }
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        err << "velocitor-plan: " << error.what() << "\nRun with --help for more information.\n";
        return {std::nullopt, kUsageError};
    }

    PlanCommand command;
    const FrameRate rate = *ParseFrameRate(fps);
    command.clip = {frames, rate.numerator, rate.denominator, audioRate};
    ScriptArguments& a = command.arguments;
    if (first->count() > 0) a.firstFrame = firstFrame;
    if (last->count() > 0) a.lastFrame = lastFrame;
    if (start->count() > 0) a.startMultiplier = startMultiplier;
    if (full->count() > 0) a.fullMultiplier = fullMultiplier;
    if (up->count() > 0) a.upSeconds = upSeconds;
    if (down->count() > 0) a.downSeconds = downSeconds;
    a.scriptVariable = scriptVariable;
    if (end->count() > 0) a.endMultiplier = endMultiplier;
    if (csv->count() > 0) command.csvPath = csvPath;
    if (svg->count() > 0) command.svgPath = svgPath;
    command.json = json;
    return {command, 0};
}

}  // namespace velocitor::plan
