// The `Velocitor` and `VelocitorRamps` script functions as every front end
// presents them: their names, their parameters in order with their types,
// defaults and meanings, and the texts they answer with. The hosts'
// parameter strings, the planner's options and the argument readers of the
// glues are all derived from this one list: Velocitor takes its parameters
// in the list's order, VelocitorRamps a selection of them in its own order,
// several as typed arrays (one value for every ramp, or one per ramp).
#ifndef VELOCITOR_FRONTEND_PARAMETERS_H
#define VELOCITOR_FRONTEND_PARAMETERS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"

namespace velocitor {

inline constexpr char kFunctionName[] = "Velocitor";
// Several ramps on one clip; registered only by hosts with script arrays
// (AviSynth+ 3.6, interface version 8, and later).
inline constexpr char kRampsFunctionName[] = "VelocitorRamps";
inline constexpr int kScriptArraysInterfaceVersion = 8;
// What the plugin entry points answer the host when it loads them.
inline constexpr char kPluginDescription[] = "`Velocitor' - Speed ramping effect";

// The script value types a parameter can take, by the letter the host's
// parameter strings use for them.
enum class ParameterType : char { Clip = 'c', Int = 'i', Float = 'f', String = 's', Bool = 'b' };

// Where an argument lands in ScriptArguments; the clip has no field.
using ArgumentField = std::variant<std::monostate, std::optional<std::int32_t> ScriptArguments::*,
                                   std::optional<double> ScriptArguments::*, std::string ScriptArguments::*,
                                   std::optional<bool> ScriptArguments::*,
                                   std::optional<std::string> ScriptArguments::*>;

// Which functions of a frame server with separate video and audio nodes
// (VapourSynth's `Ramp` and `RampAudio`) take a parameter. The unnamed clip
// is each function's own clip.
enum class Reach {
    Everywhere,    // both functions
    VideoOnly,     // only the video function: it changes nothing of the sound
    AudioOnly,     // only the audio function: it changes nothing of the picture
    AviSynthOnly,  // only AviSynth+'s `Velocitor`: script variables
};

struct ScriptParameter {
    std::string_view name;         // empty for the unnamed clip
    ArgumentField field;
    std::string_view defaultText;  // how the default is said to a user
    std::string_view meaning;      // one line
    Reach reach = Reach::Everywhere;

    constexpr ParameterType Type() const {
        switch (field.index()) {
            case 1: return ParameterType::Int;
            case 2: return ParameterType::Float;
            case 3: return ParameterType::String;
            case 4: return ParameterType::Bool;
            case 5: return ParameterType::String;
            default: return ParameterType::Clip;
        }
    }
};

// In the order of the parameter string: index i is args[i] of a call.
inline constexpr std::array<ScriptParameter, 13> kScriptParameters{{
    {"", {}, "required", "the source clip"},
    {"first_frame", &ScriptArguments::firstFrame, "0",
     "source frame where the ramp up starts; a frame of the clip, 0 to frame count - 1"},
    {"last_frame", &ScriptArguments::lastFrame, "the clip's last frame",
     "source frame on which the ramp down ends; a frame of the clip"},
    {"start_multiplier", &ScriptArguments::startMultiplier, "1.0",
     "speed before the ramp up (2.0 plays two source frames per output frame)"},
    {"full_multiplier", &ScriptArguments::fullMultiplier, "2.0", "speed between the ramps"},
    {"up_seconds", &ScriptArguments::upSeconds, "a quarter of the clip's length", "length of the ramp up"},
    {"down_seconds", &ScriptArguments::downSeconds, "a quarter of the clip's length",
     "length of the ramp down; also defaults to the quarter when only up_seconds is given"},
    {"script_variable", &ScriptArguments::scriptVariable, "\"\"",
     "name of a script variable set for every delivered frame; empty: none", Reach::AviSynthOnly},
    {"end_multiplier", &ScriptArguments::endMultiplier, "start_multiplier", "speed after the ramp down"},
    {"sync_audio", &ScriptArguments::syncAudio, "false",
     "true: the audio follows the picture frame for frame, without drift; false: the audio's own timeline",
     Reach::AudioOnly},
    {"ease", &ScriptArguments::ease, "\"linear\"",
     "how the speed changes on the ramps: \"linear\" at a steady rate, \"smooth\" along an S-curve that starts "
     "and ends without a jolt; the ramps cover the same source frames either way"},
    {"smooth_audio", &ScriptArguments::smoothAudio, "false",
     "true: band-limited sound that follows the picture as with sync_audio=true, without the aliasing and "
     "jitter of picked samples (the pitch follows the speed)",
     Reach::AudioOnly},
    {"blend_frames", &ScriptArguments::blendFrames, "false",
     "true: each output frame blends the source frames it spans (slow motion mixes neighbours, speed blurs); "
     "false: one source frame each",
     Reach::VideoOnly},
}};

// The index in kScriptParameters of the parameter named `name`;
// kScriptParameters.size() for a name it lacks. Compile-time checks ask for
// the index: GCC's sanitizer builds do not take a comparison of the list's
// address with null as a constant expression.
constexpr std::size_t ScriptParameterIndex(std::string_view name) {
    for (std::size_t index = 0; index < kScriptParameters.size(); ++index) {
        if (kScriptParameters[index].name == name) return index;
    }
    return kScriptParameters.size();
}

// The parameter of kScriptParameters named `name`; null for a name it lacks.
constexpr const ScriptParameter* ScriptParameterNamed(std::string_view name) {
    const std::size_t index = ScriptParameterIndex(name);
    return index < kScriptParameters.size() ? &kScriptParameters[index] : nullptr;
}

// Where a VelocitorRamps argument lands in ChainArguments; the clip has no
// field. A vector field is a typed array: one value for every ramp, or one
// per ramp.
using ChainArgumentField =
    std::variant<std::monostate, std::optional<std::vector<std::int32_t>> ChainArguments::*,
                 std::optional<std::vector<double>> ChainArguments::*,
                 std::optional<std::vector<std::string>> ChainArguments::*, std::optional<double> ChainArguments::*,
                 std::string ChainArguments::*, std::optional<bool> ChainArguments::*>;

// A parameter of kScriptParameters as VelocitorRamps takes it.
struct RampsParameter {
    std::string_view name;         // its name in kScriptParameters; empty for the clip
    ChainArgumentField field;
    std::string_view defaultText;  // empty: the parameter's own
    std::string_view meaning;      // empty: the parameter's own

    constexpr bool PerRamp() const { return field.index() >= 1 && field.index() <= 3; }
    constexpr const ScriptParameter& Parameter() const { return *ScriptParameterNamed(name); }
    constexpr std::string_view DefaultText() const { return defaultText.empty() ? Parameter().defaultText : defaultText; }
    constexpr std::string_view Meaning() const { return meaning.empty() ? Parameter().meaning : meaning; }
};

// In the order of VelocitorRamps' parameter string.
inline constexpr std::array<RampsParameter, 12> kRampsParameters{{
    {"", {}, {}, {}},
    {"first_frame", &ChainArguments::firstFrames, "required: one value per ramp",
     "source frame where each ramp's ramp up starts; a frame of the clip, at or after the frame the ramp before "
     "plays on to (its last_frame + round(end_multiplier))"},
    {"last_frame", &ChainArguments::lastFrames, "required: one value per ramp",
     "source frame on which each ramp's ramp down ends; a frame of the clip"},
    {"start_multiplier", &ChainArguments::startMultiplier, {}, "speed before the first ramp"},
    {"full_multiplier", &ChainArguments::fullMultipliers, {}, "speed between a ramp's ramp up and its ramp down"},
    {"up_seconds", &ChainArguments::upSeconds, {}, {}},
    {"down_seconds", &ChainArguments::downSeconds, {}, {}},
    {"end_multiplier", &ChainArguments::endMultipliers, {},
     "speed after a ramp's ramp down, and so before the next ramp"},
    {"ease", &ChainArguments::eases, {}, {}},
    {"script_variable", &ChainArguments::scriptVariable, {}, {}},
    {"smooth_audio", &ChainArguments::smoothAudio, {},
     "true: band-limited sound that follows the picture, without the aliasing and jitter of picked samples (the "
     "pitch follows the speed); false: picked samples that follow the picture"},
    {"blend_frames", &ChainArguments::blendFrames, {}, {}},
}};

// Every VelocitorRamps parameter is one of the list, with a field of its type.
constexpr bool RampsParametersMatchTheList() {
    for (const RampsParameter& p : kRampsParameters) {
        const std::size_t index = ScriptParameterIndex(p.name);
        if (index == kScriptParameters.size()) return false;
        const ParameterType type = kScriptParameters[index].Type();
        switch (p.field.index()) {
            case 0: if (type != ParameterType::Clip) return false; break;
            case 1: if (type != ParameterType::Int) return false; break;
            case 2: case 4: if (type != ParameterType::Float) return false; break;
            case 3: case 5: if (type != ParameterType::String) return false; break;
            case 6: if (type != ParameterType::Bool) return false; break;
            default: return false;
        }
    }
    return true;
}
static_assert(RampsParametersMatchTheList(), "VelocitorRamps' parameters must be named, and typed, as in the list");

// "c[first_frame]i[last_frame]i...": the parameter string the host checks a
// call against. The storage lives as long as the program (or the loaded
// plugin), so the pointer may be handed to the host as it is.
const char* ParameterString();

// "c[first_frame]i*[last_frame]i*...": VelocitorRamps' parameter string, its
// per-ramp parameters typed arrays. Kept like ParameterString's.
const char* RampsParameterString();

// How a glue hands over the arguments of one call: index i is the i-th
// parameter of the function's parameter string (kScriptParameters[i], or
// kRampsParameters[i]). Only the accessors of the parameter's own type are
// asked, and only for a defined argument; the element accessors only for
// an array parameter, with elements below its Count.
class ArgumentSource {
public:
    virtual bool Defined(std::size_t index) const = 0;
    virtual std::int32_t Int(std::size_t index) const = 0;
    virtual double Float(std::size_t index) const = 0;
    virtual std::string String(std::size_t index) const = 0;
    virtual bool Bool(std::size_t index) const = 0;

    // The values of an array argument; a single value counts as one.
    virtual std::size_t Count(std::size_t index) const = 0;
    virtual std::int32_t IntAt(std::size_t index, std::size_t element) const = 0;
    // Also for an int element: ints in a float array stay ints.
    virtual double FloatAt(std::size_t index, std::size_t element) const = 0;
    virtual std::string StringAt(std::size_t index, std::size_t element) const = 0;

protected:
    ~ArgumentSource() = default;
};

// The optional arguments of a Velocitor call, read parameter by parameter.
ScriptArguments ReadScriptArguments(const ArgumentSource& source);

// The optional arguments of a VelocitorRamps call.
ChainArguments ReadChainArguments(const ArgumentSource& source);

// The script error of a refused call: "Velocitor: " and the refusal's text.
std::string RefusalMessage(std::string_view refusal);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_PARAMETERS_H
