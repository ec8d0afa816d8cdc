/*
 * Declares the options with CLI11, parses the arguments into local variables and copies them into
 * a PlanCommand. Help, the version and the README tables leave the parse as exceptions and are
 * printed here, so the caller gets no command and exit code 0. Checks that involve several options
 * run inside the same try block and are reported like the parser's own errors, with exit code 2.
 * Only after that block are the texts converted, relying on the validators having accepted them.
 */
#include "command_line.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include <CLI/CLI.hpp>

#include "frame_rate_text.h"
#include "readme_tables.h"
#include "left_over_words.h"
#include "script_options.h"

namespace velocitor::plan {

namespace {

constexpr int kUsageError = 2;

const char* kFooter =
    "\nThe script arguments take the plugin's defaults when left out, and the call is\n"
    "resolved exactly as the plugin resolves it. Standard output carries the table,\n"
    "or the JSON with --json, or the CSV with --csv -.\n\n"
    "Example: a 240-frame clip at 24 fps with 48 kHz audio, twice as fast from frame\n"
    "48 to 191 with one-second ramps:\n"
    "  velocitor-plan --frames 240 --fps 24 --audio-rate 48000 --first_frame 48 \\\n"
    "    --last_frame 191 --full_multiplier 2 --up_seconds 1 --down_seconds 1 --svg plan.svg\n\n"
    "Several ramps (VelocitorRamps): comma-separated values, one for every ramp or one\n"
    "per ramp; first_frame and last_frame one per ramp:\n"
    "  velocitor-plan --frames 600 --fps 24 --audio-rate 48000 --first_frame 48,300 \\\n"
    "    --last_frame 191,500 --full_multiplier 4,0.5 --up_seconds 1 --down_seconds 1\n";

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("Shows the speed ramp a Velocitor call applies to a clip, without a host.", "velocitor-plan");
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("velocitor-plan ") + VELOCITOR_VERSION,
                         "print the version and exit");

    // The options write into these locals by reference, so the variables have to stay in scope
    // until the parse is over.
    std::int32_t frames = 0;
    std::string fps;
    std::int32_t audioRate = 0;
    app.add_option("--frames", frames, "the clip's frame count")->required()->type_name("N");
    app.add_option("--fps", fps,
                   "the clip's frame rate, e.g. 24, 30000/1001 or 29.97 (23.976, 29.97 and 59.94 mean the "
                   "NTSC rates 24000/1001, 30000/1001 and 60000/1001)")
        ->required()
        ->type_name("NUM[/DEN]")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // For CLI11 an empty string means accepted and any other text is the error
                // message. This check is also what allows ParseFrameRate's result to be
                // dereferenced without a test after the parse.
                return ParseFrameRate(text) ? std::string{}
                                            : "expected NUM, NUM/DEN or a decimal, e.g. 24, 30000/1001 or 29.97, not " +
                                                  text;
            },
            ""));
    // The option itself is kept because the value cannot tell a typed 0 from an omitted rate; its
    // count can.
    CLI::Option* audioRateOption = app.add_option("--audio-rate", audioRate, "the clip's audio sample rate; 0 or left out: no audio")
        ->type_name("HZ")
        ->check(CLI::Range(0, std::numeric_limits<std::int32_t>::max()).description(""));

    // One option per script argument; the values land in the call's
    // arguments as the plugin would read them.
    ScriptArguments arguments;
    tools::RampValues ramps;
    tools::AddScriptArgumentOptions(app, arguments, {}, &ramps);

    std::string csvPath;
    std::string svgPath;
    std::string pngPath;
    std::string range;
    bool json = false;
    // Kept, like the other file options, to ask after the parse whether it was given, instead of
    // reading that from an empty path.
    CLI::Option* csv = app.add_option("--csv", csvPath, "write one row per output frame; - for standard output")
                           ->type_name("FILE");
    app.add_flag("--json", json, "write the table as JSON to standard output");
    CLI::Option* svg = app.add_option("--svg", svgPath, "draw the ramp as an SVG picture")->type_name("FILE");
    CLI::Option* png = app.add_option("--png", pngPath, "draw the ramp as a PNG picture, the same as the SVG")
                           ->type_name("FILE");
    CLI::Option* rangeOption =
        app.add_option("--range", range,
                       "the output frames the plot and the CSV cover: FROM:TO, or ramp-up, ramp-down or ramps (each "
                       "ramp with a few frames around it); the table and notes always cover the whole clip")
            ->type_name("FROM:TO|ramp-up|ramp-down|ramps")
            ->check(CLI::Validator(
                [](const std::string& text) {
                    // Same contract as for --fps: whatever passes here can be parsed again below
                    // without a test.
                    return ParseRange(text) ? std::string{}
                                            : "expected FROM:TO in output frames with FROM <= TO, ramp-up, "
                                              "ramp-down or ramps, not " +
                                                  text;
                },
                ""));

    // Prints a README table instead of planning; like --help it needs no
    // clip, so it ends the parse as soon as it is read.
    std::string markdownTable;
    app.add_option_function<std::string>(
           "--markdown-table",
           [&markdownTable](const std::string& name) {
               if (name != kArgumentTable && name != kLipSyncTable && name != kVapourSynthArgumentTable &&
                   name != kRampsArgumentTable) {
                   // A ValidationError is a CLI::ParseError, so an unknown name ends as a usage
                   // error.
                   throw CLI::ValidationError("--markdown-table", "expected " + std::string(kArgumentTable) + ", " +
                                                                      std::string(kRampsArgumentTable) + ", " +
                                                                      std::string(kVapourSynthArgumentTable) +
                                                                      " or " + std::string(kLipSyncTable) +
                                                                      ", not " + name);
               }
               // Has to be stored before the throw, because the handler for CLI::Success picks the
               // table by this name.
               markdownTable = name;
               throw CLI::Success();
           },
           "print a table of the README, generated from the code: arguments (the script function's parameters), "
           "ramps-arguments (VelocitorRamps' parameters), vapoursynth-arguments (those of VapourSynth's Ramp and "
           "RampAudio) or lip-sync (the offsets of both audio modes at the common rates)")
        ->type_name("NAME")
        ->trigger_on_parse();

    try {
        tools::ParseReportingLeftOverWords(app, argc, argv);
        // Standard output carries one thing: the table, or what one option
        // asked to write there.
        std::vector<std::string> toStandardOutput;
        // Holds pointers to the paths, paired with their options. The count test comes first, so
        // only options that were really given can claim standard output.
        for (auto [option, path] : {std::pair{csv, &csvPath}, std::pair{svg, &svgPath}, std::pair{png, &pngPath}}) {
            if (option->count() > 0 && *path == kStandardOutput) toStandardOutput.push_back(option->get_name());
        }
        // Added last, so that with two or more entries the first is a file option, the one the
        // message can ask to be given a file. For --csv - with --json it reads "--csv - and --json
        // both write to standard output; give --csv a file".
        if (json) toStandardOutput.push_back("--json");
        if (toStandardOutput.size() > 1) {
            auto named = [](const std::string& option) { return option == "--json" ? option : option + " -"; };
            throw CLI::ValidationError(named(toStandardOutput[0]) + " and " + named(toStandardOutput[1]) +
                                       " both write to standard output; give " + toStandardOutput[0] + " a file");
        }
        // Needs the finished parse, as the number of ramps and the other arguments may come in any
        // order on the command line.
        if (ramps.Several()) {
            if (const auto only = tools::VelocitorOnlyArgumentGiven(arguments))
                throw CLI::ValidationError("--" + std::string(*only),
                                           "several ramps make a VelocitorRamps call, which does not take it (its "
                                           "sound always follows the picture); leave it out");
        }
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion& version) {
        // A CLI::Success too: caught before the table's.
        out << version.what() << '\n';
        return {std::nullopt, 0};
    } catch (const CLI::Success&) {
        if (markdownTable == kLipSyncTable) {
            WriteLipSyncTable(out);
        } else if (markdownTable == kVapourSynthArgumentTable) {
            WriteVapourSynthArgumentTable(out);
        } else if (markdownTable == kRampsArgumentTable) {
            WriteRampsArgumentTable(out);
        } else {
            // Reached for kArgumentTable, since the option's callback lets only four names through
            // and the other three are handled above.
            WriteArgumentTable(out);
        }
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        err << "velocitor-plan: " << error.what() << "\nRun with --help for more information.\n";
        return {std::nullopt, kUsageError};
    }

    PlanCommand command;
    // Cannot be empty: --fps is required, and its validator has accepted this same text.
    const FrameRate rate = *ParseFrameRate(fps);
    command.clip.frameCount = frames;
    command.clip.fpsNumerator = rate.numerator;
    command.clip.fpsDenominator = rate.denominator;
    command.clip.audioRate = audioRate;
    // Keeps the text as typed, and only for a decimal; NUM or NUM/DEN leaves the field empty.
    if (rate.fromDecimal) command.clip.fpsDecimal = fps;
    command.clip.audioRateOmitted = audioRateOption->count() == 0;
    command.arguments = arguments;
    // The arguments are filled in either way; whether chain is set tells a call with several ramps
    // from one with a single ramp.
    if (ramps.Several()) command.chain = tools::ChainCallOf(arguments, ramps);
    if (csv->count() > 0) command.csvPath = csvPath;
    if (svg->count() > 0) command.svgPath = svgPath;
    if (png->count() > 0) command.pngPath = pngPath;
    // Without --range the request keeps its default, RangeKind::WholeClip.
    if (rangeOption->count() > 0) command.range = *ParseRange(range);
    command.json = json;
    return {command, 0};
}

}  // namespace velocitor::plan
