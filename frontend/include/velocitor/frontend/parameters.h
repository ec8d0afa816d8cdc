// The `Velocitor` script function as every front end presents it: its name,
// its parameters in order with their types, defaults and meanings, and the
// texts it answers with. The host's parameter string, the planner's options
// and the argument readers of the glues are all derived from this one list.
#ifndef VELOCITOR_FRONTEND_PARAMETERS_H
#define VELOCITOR_FRONTEND_PARAMETERS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "velocitor/frontend/arguments.h"

namespace velocitor {

inline constexpr char kFunctionName[] = "Velocitor";
// What the plugin entry points answer the host when it loads them.
inline constexpr char kPluginDescription[] = "`Velocitor' - Speed ramping effect";

// The script value types a parameter can take, by the letter the host's
// parameter strings use for them.
enum class ParameterType : char { Clip = 'c', Int = 'i', Float = 'f', String = 's', Bool = 'b' };

// Where an argument lands in ScriptArguments; the clip has no field.
using ArgumentField = std::variant<std::monostate, std::optional<std::int32_t> ScriptArguments::*,
                                   std::optional<double> ScriptArguments::*, std::string ScriptArguments::*,
                                   std::optional<bool> ScriptArguments::*>;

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
            default: return ParameterType::Clip;
        }
    }
};

// In the order of the parameter string: index i is args[i] of a call.
inline constexpr std::array<ScriptParameter, 12> kScriptParameters{{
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
    {"smooth_audio", &ScriptArguments::smoothAudio, "false",
     "true: band-limited sound that follows the picture as with sync_audio=true, without the aliasing and "
     "jitter of picked samples (the pitch follows the speed)",
     Reach::AudioOnly},
    {"blend_frames", &ScriptArguments::blendFrames, "false",
     "true: each output frame blends the source frames it spans (slow motion mixes neighbours, speed blurs); "
     "false: one source frame each",
     Reach::AviSynthOnly},
}};

// "c[first_frame]i[last_frame]i...": the parameter string the host checks a
// call against. The storage lives as long as the program (or the loaded
// plugin), so the pointer may be handed to the host as it is.
const char* ParameterString();

// How a glue hands over the arguments of one call: index i is the
// parameter kScriptParameters[i]. Only the accessor of the parameter's own
// type is asked, and only for a defined argument.
class ArgumentSource {
public:
    virtual bool Defined(std::size_t index) const = 0;
    virtual std::int32_t Int(std::size_t index) const = 0;
    virtual double Float(std::size_t index) const = 0;
    virtual std::string String(std::size_t index) const = 0;
    virtual bool Bool(std::size_t index) const = 0;

protected:
    ~ArgumentSource() = default;
};

// The optional arguments of a call, read parameter by parameter.
ScriptArguments ReadScriptArguments(const ArgumentSource& source);

// The script error of a refused call: "Velocitor: " and the refusal's text.
std::string RefusalMessage(std::string_view refusal);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_PARAMETERS_H
