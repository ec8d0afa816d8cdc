/*
 * Turns the arguments into a RetimeCommand, or answers them at once with help, the version or a
 * usage error. CLI11 checks each value with the validators here, and option callbacks then store
 * it in the command. Rules that involve several options are checked after parsing, inside the same
 * try block, so they are reported like any other bad value. Last, the chosen sound is written into
 * the script arguments, and several ramps are gathered into a chain call from the result.
 */
#include "command_line.h"

#include <cmath>
#include <limits>
#include <string>

#include <CLI/CLI.hpp>

#include "failure.h"
#include "left_over_words.h"
#include "script_options.h"
#include "version.h"

namespace velocitor::retime_tool {

namespace {

// The mode names and exit statuses are spelled out here by hand, so a change to the table of modes
// or to the statuses has to be made here too.
const char* kFooter =
    "\nThe script arguments take the plugin's defaults when left out: the clip's frame\n"
    "count, exact frame rate and audio rate come from INPUT, and the call is resolved\n"
    "and refused exactly as the plugin resolves and refuses it. Every output frame is\n"
    "one unchanged source frame, re-encoded. The sound (--audio), in the first three\n"
    "modes at a pitch that follows the speed:\n"
    "  pick        every sample one unchanged source sample, on the sound's own\n"
    "              timeline (the plugin's sync_audio=false)\n"
    "  sync        every sample one unchanged source sample, following the picture\n"
    "              (the plugin's sync_audio=true)\n"
    "  smooth      band-limited sound following the picture, without the aliasing of\n"
    "              picked samples (the plugin's smooth_audio=true); the default\n"
    "  keep-pitch  the sound time-stretched to follow the picture at its own pitch\n"
    "              (Rubber Band); INPUT is read twice\n"
    "OUTPUT is written beside its final name and renamed when complete.\n\n"
    "Exit status: 0 done, 1 input, ramp or output refused (nothing written),\n"
    "2 bad command line.\n\n"
    "Example: twice as fast from source frame 48 to 191 with one-second ramps:\n"
    "  velocitor-retime clip.mkv fast.mkv --first_frame 48 --last_frame 191 \\\n"
    "    --full_multiplier 2 --up_seconds 1 --down_seconds 1\n";

// A validator returns an empty string to accept a value and the error message to refuse it.
const CLI::Validator kBitrate(
    [](const std::string& text) {
        return ParseBitrate(text) ? std::string{} : "expected bits per second such as 192k, 1.5M or 96000, not " + text;
    },
    "");

// The finite check is needed because the conversion also accepts inf and nan. The value itself is
// kept as the text the user typed.
const CLI::Validator kNumber(
    [](const std::string& text) {
        double value = 0;
        return CLI::detail::lexical_cast(text, value) && std::isfinite(value) ? std::string{}
                                                                              : "expected a number, not " + text;
    },
    "");

// An unknown name and a known mode that this build lacks get different messages, so keep-pitch is
// not reported as a misspelling.
const CLI::Validator kAudioMode(
    [](const std::string& text) {
        const std::optional<AudioMode> mode = AudioModeNamed(text);
        if (!mode) return "expected one of " + CLI::detail::join(AudioModeNames(), ", ") + ", not " + text;
        if (!AudioModeBuiltIn(*mode))
            return text + " needs a velocitor-retime built with Rubber Band (the CMake option "
                          "VELOCITOR_WITH_RUBBERBAND), and this one is not";
        return std::string{};
    },
    "");

}  // namespace

// Scales by a decimal suffix: 192k is 192 × 1000 = 192000 and 1.5M is 1500000. A lone "k" leaves
// no number and is refused, as is a lowercase "m", which stays in the text and fails to convert.
std::optional<std::int64_t> ParseBitrate(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double scale = 1.0;
    std::string number = text;
    switch (text.back()) {
        case 'k':
        case 'K': scale = 1e3; number.pop_back(); break;
        case 'M': scale = 1e6; number.pop_back(); break;
        default: break;
    }
    double value = 0;
    if (number.empty() || !CLI::detail::lexical_cast(number, value) || !std::isfinite(value)) return std::nullopt;
    const double bits = std::round(value * scale);
    // The range is checked after rounding: 0.4 becomes 0 and is refused, and 3000M exceeds the
    // 32-bit limit. A product that overflows to infinity fails the upper bound as well.
    if (!(bits >= 1.0) || bits > static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(bits);
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("Retimes a video file with a Velocitor speed ramp: the plugin's frames and samples, without a host.",
                 "velocitor-retime");
    app.footer(kFooter);

    // The option callbacks below hold references into this local, so it must be declared before
    // them and parsing must finish before the function returns.
    RetimeCommand command;
    app.add_option("INPUT", command.input, "the video file to retime; it is only read")->required();
    CLI::Option* output = app.add_option("OUTPUT", command.output,
                                         "the file to write; its name's extension chooses the container");

    // The script arguments, named and described by the function's own
    // parameter list. A file has no script to publish a variable to, and
    // --audio chooses the sound (smooth_audio=true is --audio smooth).
    tools::ScriptOptionChoices choices;
    // Left out of the generated options, so a command line that uses either name is refused as
    // unknown.
    choices.leftOut = {"script_variable", "smooth_audio"};
    choices.helpTexts = {{"sync_audio", "true is --audio sync, false is --audio pick"}};
    tools::RampValues ramps;
    tools::AddScriptArgumentOptions(app, command.arguments, choices, &ramps);
    // get_option throws when the name is missing, so this must follow the call that adds the
    // script arguments, and sync_audio must not join the left-out names.
    CLI::Option* syncAudio = app.get_option("--sync_audio");
    // The check runs before the callback, so the name looked up there is known to be in the table
    // and the optional holds a mode.
    CLI::Option* audio =
        app.add_option_function<std::string>(
               "--audio", [&command](const std::string& name) { command.audio = *AudioModeNamed(name); },
               "how the sound is made: " + CLI::detail::join(AudioModeNames(), ", ") + " (default: " +
                   std::string(AudioModeName(kDefaultAudioMode)) + "; see below)")
            ->type_name("MODE")
            ->check(kAudioMode);

    EncodingChoices& encoding = command.encoding;
    // The callback refers to the field of `encoding` itself, not to this helper's parameter, so it
    // still works after the helper returns. An option that is not given leaves its field empty.
    auto addText = [&app](const std::string& name, std::optional<std::string>& target, const std::string& help) {
        return app.add_option_function<std::string>(
            name, [&target](const std::string& value) { target = value; }, help);
    };
    addText("--video-codec", encoding.videoCodec,
            "video encoder, e.g. libx264, ffv1 (default: libx264 when available, else the container's own)")
        ->type_name("NAME");
    addText("--crf", encoding.crf, "the video encoder's constant-quality setting (default: the encoder's)")
        ->type_name("N")
        ->check(kNumber);
    addText("--preset", encoding.preset, "the video encoder's speed preset, e.g. slow (default: the encoder's)")
        ->type_name("NAME");
    addText("--audio-codec", encoding.audioCodec,
            "audio encoder, e.g. aac, flac, pcm_s32le (default: the input's codec when it can be encoded, else aac)")
        ->type_name("NAME");
    // The check and the callback use the same parser, so a rate that passes the check is never
    // stored as empty.
    app.add_option_function<std::string>(
           "--audio-bitrate", [&encoding](const std::string& value) { encoding.audioBitrate = ParseBitrate(value); },
           "audio bit rate for lossy encoders, e.g. 192k (default: the encoder's)")
        ->type_name("RATE")
        ->check(kBitrate);
    // Only the sign can be checked here; how many audio streams the input has is not known yet.
    app.add_option_function<int>(
           "--audio-stream", [&command](int value) { command.audioStream = value; },
           "keep only this audio stream, counting the input's audio streams from 0 (default: keep them all)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber.description(""));

    app.add_flag("--overwrite", command.overwrite, "replace OUTPUT when it exists");
    app.add_flag("--quiet", command.quiet, "print neither progress nor the summary; errors are still printed");
    app.add_flag("--plan", command.plan, "print the ramp's table for INPUT (as velocitor-plan does) and write nothing");
    app.set_version_flag("--version", VersionText, "print the versions of the tool and of its FFmpeg libraries, and exit");

    try {
        tools::ParseReportingLeftOverWords(app, argc, argv);
        // OUTPUT is not marked as required above because --plan does without it, so its absence is
        // raised here as the error CLI11 itself would use.
        if (!command.plan && output->count() == 0) throw CLI::RequiredError("OUTPUT");
        // Decided by presence, not value: --audio sync with --sync_audio true is refused although
        // the two agree.
        if (audio->count() > 0 && syncAudio->count() > 0)
            throw CLI::ParseError("--audio and --sync_audio both choose the sound: give --audio alone "
                                  "(--sync_audio true is --audio sync, false is --audio pick)",
                                  CLI::ExitCodes::ExcludesError);
        // These checks look at the arguments as the user gave them, so they must stay ahead of
        // ApplyAudioMode, which fills in an audio argument of its own.
        if (ramps.Several()) {
            if (const auto only = tools::VelocitorOnlyArgumentGiven(command.arguments))
                throw CLI::ValidationError("--" + std::string(*only),
                                           "several ramps make a VelocitorRamps call, which does not take it (its "
                                           "sound always follows the picture); choose the sound with --audio");
            // The mode is still the one from --audio or the default here, as --sync_audio is
            // carried over only after the try block.
            if (command.audio == AudioMode::Pick)
                throw CLI::ValidationError("--audio", "pick plays the audio's own timeline, which several ramps do "
                                                      "not have: choose sync, smooth or keep-pitch");
        }
    } catch (const CLI::CallForVersion& version) {
        // CLI11's version and help signals are themselves ParseErrors, so their handlers must
        // stand before the general one, or both would be printed as usage errors with status 2.
        out << version.what();
        return {std::nullopt, 0};
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        err << "velocitor-retime: " << error.what() << "\nRun with --help for more information.\n";
        return {std::nullopt, kExitUsage};
    }
    // An OUTPUT given along with --plan is accepted and dropped, which keeps the field empty
    // whenever nothing is to be written.
    if (command.plan) command.output.clear();
    // --sync_audio is the older way of choosing between the first two
    // modes. A file's sound should stay with its picture, without aliasing,
    // so the tool's default differs from the plugin's, which keeps its
    // older default for the scripts that rely on it.
    if (command.arguments.syncAudio) command.audio = *command.arguments.syncAudio ? AudioMode::Sync : AudioMode::Pick;
    // Replaces whatever the user gave with the mode's own form: --sync_audio false has become Pick
    // and is written back as false, while no choice at all sets smoothAudio and leaves syncAudio
    // empty.
    ApplyAudioMode(command.audio, command.arguments);
    // Built after ApplyAudioMode, so the chain is made from arguments that already carry the
    // chosen sound.
    if (ramps.Several()) command.chain = tools::ChainCallOf(command.arguments, ramps);
    return {command, 0};
}

}  // namespace velocitor::retime_tool
