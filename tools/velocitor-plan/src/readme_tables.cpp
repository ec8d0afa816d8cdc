/*
 * Writes four Markdown tables to a stream: the arguments of the script function, of its two
 * VapourSynth forms and of the ramps function, and the lip-sync offsets of one sample ramp. The
 * argument tables walk the frontend's parameter lists, so signature and rows follow the list
 * order, and the meanings taken from those lists pass through MarkedUp to get their code marks.
 * The lip-sync table instead builds a clip and arguments for each pair of rates, plans them with
 * MakeRampPlan and prints the resulting offsets. The writers share no changing state and can be
 * called in any order.
 */
#include "readme_tables.h"

#include <array>
#include <cmath>
#include <string>

#include "number_text.h"
#include "ramp_plan.h"
#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/vapoursynth_functions.h"

namespace velocitor::plan {

namespace {

// The views point at string literals, so callers may keep them. The switch has no default case,
// which lets a compiler warn when a new enumerator is not handled; a value outside the enumerators
// ends at the question mark.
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
        // A parameter may have an empty name. Skipping it keeps the empty words that MarkedUp
        // finds between adjacent separators from matching and being written as a bare pair of
        // backticks.
        if (!p.name.empty() && p.name == word) return true;
    }
    return false;
}

// Parameter names and quoted values as code: `up_seconds`, `""`, `"linear"`.
std::string MarkedUp(std::string_view text) {
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        // A word ends at the next separator, which is copied unchanged below, so spacing and
        // punctuation survive. The text "up_seconds, 1" yields up_seconds, an empty word between
        // comma and space, and 1; just the first gets backticks.
        const std::size_t end = text.find_first_of(" ,;:()", i);
        const std::string_view word = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        // The length test keeps a lone quote mark, which is both front and back of its word, from
        // counting as quoted. Two quote marks with nothing between them do count.
        const bool quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
        if (IsParameterName(word) || quoted) {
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

struct Rate {
    std::uint32_t numerator;
    std::uint32_t denominator;
    const char* name;
};

// The fraction is what the plan is computed with, the text is what the fps column shows, so the
// two have to be changed together.
constexpr std::array<Rate, 8> kFrameRates{{{24000, 1001, "23.976"},
                                           {24, 1, "24"},
                                           {25, 1, "25"},
                                           {30000, 1001, "29.97"},
                                           {30, 1, "30"},
                                           {50, 1, "50"},
                                           {60000, 1001, "59.94"},
                                           {60, 1, "60"}}};
constexpr std::array<std::int32_t, 3> kAudioRates{44100, 48000, 96000};
// The sentence above the lip-sync table states these three times in fixed text, as 10-minute, 2:00
// and 8:00. A change here needs the same change there.
constexpr double kClipSeconds = 600;
constexpr double kRampFromSeconds = 120;
constexpr double kRampToSeconds = 480;

// The frame at `seconds` into a clip of this rate, rounded.
std::int32_t FrameAt(const Rate& rate, double seconds) {
    // The product is a double before the division, so nothing is cut off early. At 24000/1001, 120
    // s is 2877.12 and gives frame 2877, while 600 s is 14385.6 and gives 14386.
    return static_cast<std::int32_t>(std::lround(seconds * rate.numerator / rate.denominator));
}

std::string Ms(double value) { return Fixed(value, 1); }

std::string RampsTypeName(const RampsParameter& p) {
    std::string name(TypeName(p.Parameter().Type()));
    return p.PerRamp() ? name + " array" : name;
}

// What a per-ramp parameter holds besides its meaning.
std::string RampsMeaning(const RampsParameter& p) {
    std::string meaning(p.Meaning());
    if (p.PerRamp() && p.defaultText.empty()) meaning += "; one value for every ramp, or one per ramp";
    return meaning;
}

// The offset of larger size, as sound minus picture.
std::string Signed(const OffsetExtremes& e) { return e.leadMs >= e.lagMs ? Ms(e.leadMs) : Ms(-e.lagMs); }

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

namespace {

namespace vs = velocitor::vapoursynth;

// A bool arrives as an int: 0 is false, anything else true.
std::string VapourSynthDefault(const ScriptParameter& p) {
    // Just the exact text true becomes 1; other spellings in the parameter list would come out as
    // 0.
    if (p.Type() == ParameterType::Bool) return p.defaultText == "true" ? "1" : "0";
    return MarkedUp(p.defaultText);
}

std::string VapourSynthSignature(vs::Function function) {
    std::string text = std::string("core.") + vs::kNamespace + "." + vs::FunctionName(function) + "(";
    // A flag rather than the index decides on the comma, because parameters this function does not
    // take are skipped and the first one written need not be the first in the list.
    bool first = true;
    for (const ScriptParameter& p : kScriptParameters) {
        if (!vs::Takes(function, p)) continue;
        if (!first) text += ", ";
        first = false;
        text += std::string(vs::ArgumentName(p)) + ": ";
        if (p.Type() == ParameterType::Clip) {
            // The list's one clip becomes two arguments for the audio function: the audio node
            // under the clip's own name, then the video node under kVideoArgument.
            text += function == vs::Function::Audio ? "anode, " + std::string(vs::kVideoArgument) + ": vnode" : "vnode";
        } else {
            text += vs::ArgumentType(p);
        }
    }
    return text + ")";
}

}  // namespace

void WriteVapourSynthArgumentTable(std::ostream& out) {
    out << '`' << VapourSynthSignature(vs::Function::Video) << "` and `" << VapourSynthSignature(vs::Function::Audio)
        << "`; every argument after the nodes is optional and usually given by name.\n\n"
        << "| Argument | Type | Default | `Ramp` | `RampAudio` | Meaning |\n"
        << "|---|---|---|---|---|---|\n";
    const auto mark = [](bool takes) { return takes ? "yes" : "no"; };
    for (const ScriptParameter& p : kScriptParameters) {
        const bool video = vs::Takes(vs::Function::Video, p);
        const bool audio = vs::Takes(vs::Function::Audio, p);
        if (!video && !audio) continue;
        // The clip gets two rows of its own, since its type differs between the functions and the
        // video node has no entry in the parameter list. Their yes and no cells are fixed text and
        // must agree with VapourSynthSignature.
        if (p.Type() == ParameterType::Clip) {
            out << "| `" << vs::kClipArgument << "` | vnode for `Ramp`, anode for `RampAudio` | required | yes | yes | "
                << MarkedUp(p.meaning) << ": " << vs::kClipMeaning << " |\n";
            out << "| `" << vs::kVideoArgument << "` | vnode | required | no | yes | " << vs::kVideoArgumentMeaning
                << " |\n";
            continue;
        }
        std::string type(vs::ArgumentType(p));
        if (p.Type() == ParameterType::Bool) type += " (0: false, else true)";
        out << "| `" << p.name << "` | " << type << " | " << VapourSynthDefault(p) << " | " << mark(video) << " | "
            << mark(audio) << " | " << MarkedUp(p.meaning) << " |\n";
    }
}

void WriteRampsArgumentTable(std::ostream& out) {
    out << '`' << kRampsFunctionName << '(';
    for (std::size_t i = 0; i < kRampsParameters.size(); ++i) {
        const RampsParameter& p = kRampsParameters[i];
        if (i > 0) out << ", ";
        out << RampsTypeName(p);
        if (!p.name.empty()) out << ' ' << p.name;
    }
    out << ")`; the arrays are script arrays (`first_frame=[48, 300]`), a single value counts as an array of "
           "one, and every argument after the clip is usually given by name.\n\n"
        << "| Argument | Type | Default | Meaning |\n"
        << "|---|---|---|---|\n";
    for (const RampsParameter& p : kRampsParameters) {
        out << "| " << (p.name.empty() ? std::string("(clip)") : "`" + std::string(p.name) + "`") << " | "
            << RampsTypeName(p) << " | " << MarkedUp(p.DefaultText()) << " | " << MarkedUp(RampsMeaning(p))
            << " |\n";
    }
}

void WriteLipSyncTable(std::ostream& out) {
    out << "Sound minus picture in ms (positive: the sound is ahead) at the start of every output frame of a "
           "10-minute clip, ramped from 2:00 (`first_frame`) to 8:00 (`last_frame`) at `full_multiplier=2`, "
           "`up_seconds=1`, `down_seconds=1`:\n\n"
        << "| fps | audio | `sync_audio=false`: most ahead | most behind | after the ramp | `sync_audio=true`: most "
           "ahead | most behind |\n"
        << "|---|---|---:|---:|---:|---:|---:|\n";
    for (const Rate& rate : kFrameRates) {
        // Eight frame rates times three audio rates give 24 rows. The frame numbers are worked out
        // anew for each rate, so the ramp covers the same stretch of time in every row.
        for (std::int32_t audioRate : kAudioRates) {
            ClipDescription clip;
            clip.frameCount = FrameAt(rate, kClipSeconds);
            clip.fpsNumerator = rate.numerator;
            clip.fpsDenominator = rate.denominator;
            clip.audioRate = audioRate;
            ScriptArguments arguments;
            arguments.firstFrame = FrameAt(rate, kRampFromSeconds);
            arguments.lastFrame = FrameAt(rate, kRampToSeconds);
            arguments.fullMultiplier = 2.0;
            arguments.upSeconds = 1.0;
            arguments.downSeconds = 1.0;
            const RampPlan plan = MakeRampPlan(clip, arguments);
            const LipSync& sync = plan.lipSync.value();
            // lagMs is a size, so it is negated to show sound behind the picture as a negative
            // number. Signed prints a single figure: a lead of 3.0 and a lag of 12.5 give -12.5,
            // and a tie shows the lead.
            out << "| " << rate.name << " | " << Trimmed(audioRate / 1000.0, 1) << " kHz | "
                << Ms(sync.ownTimeline.whole.leadMs) << " | " << Ms(-sync.ownTimeline.whole.lagMs) << " | "
                << Signed(sync.ownTimeline.sections[static_cast<std::size_t>(Section::After)]) << " | "
                << Ms(sync.synced.whole.leadMs) << " | " << Ms(-sync.synced.whole.lagMs) << " |\n";
        }
    }
}

}  // namespace velocitor::plan
