// The environment side of the C interface: functions, variables, saved
// strings, versions, and the C plugins' entry points.
#include "c_objects.h"

#include <algorithm>
#include <string>
#include <vector>

#include "../c_plugin_entry.h"
#include "velocitor/minimal_host_c.h"

namespace minihost::c_interface {
namespace {

// A function a C plugin added, as the C++ function table keeps it.
struct CFunction {
    AVS_ApplyFunc apply;
    void* user_data;
    AVS_ScriptEnvironment* env;
};

// What a plugin that knows only 32-bit values gets for a 64-bit one, also
// inside an array.
AVSValue Narrowed(const AVSValue& value) {
    if (value.IsArray()) {
        std::vector<AVSValue> elements;
        for (int i = 0; i < value.ArraySize(); ++i) elements.push_back(Narrowed(value[i]));
        return AVSValue(elements.data(), static_cast<int>(elements.size()));
    }
    if (value.IsLongStrict()) return AVSValue(static_cast<int>(value.AsLong(0)));
    if (value.IsFloat() && !value.IsInt()) return AVSValue(static_cast<float>(value.AsDblDef(0.0)));
    return value;
}

AVSValue __cdecl CallCFunction(AVSValue args, void* user_data, IScriptEnvironment* env) {
    (void)env;
    const CFunction& function = *static_cast<const CFunction*>(user_data);
    AVSValue passed = args;
    if (function.env->narrow_arguments) {
        std::vector<AVSValue> narrowed;
        for (int i = 0; i < args.ArraySize(); ++i) narrowed.push_back(Narrowed(args[i]));
        passed = AVSValue(narrowed.data(), static_cast<int>(narrowed.size()));
    }
    // The arguments stay the host's: the plugin only reads them.
    AVS_Value result = function.apply(function.env, Borrow(passed), function.user_data);
    // The host owns the result; an error's text is thrown as it is, uncopied.
    if (result.type == 'e') throw AvisynthError(result.d.string ? result.d.string : "unknown error");
    AVSValue value = CopyToHost(result);
    avs_release_value(result);
    return value;
}

const char* RunCPlugin(Environment& env, void* entry, detail::CPluginEntry kind) {
    // Plugins may keep the environment they were initialised with.
    auto c_env = std::make_shared<AVS_ScriptEnvironment>(env);
    c_env->narrow_arguments = kind == detail::CPluginEntry::Init;
    env.KeepAlive(c_env);
    using Entry = const char*(AVSC_CC*)(AVS_ScriptEnvironment*);
    return reinterpret_cast<Entry>(entry)(c_env.get());
}

const bool installed = (detail::InstallCPluginRunner(RunCPlugin), true);

AVSValue __cdecl LoadPluginFunction(AVSValue args, void*, IScriptEnvironment* env) {
    auto& environment = static_cast<Environment&>(*env);
    return AVSValue(environment.SaveString(environment.LoadPlugin(args[0].AsString("")).c_str()));
}

// SourceClip(frames, fps_numerator, fps_denominator, audio_rate, sample_type,
// channels): MakeSourceClip's clip, defaults as in SourceClipOptions (stereo
// when a rate is given), for programs that reach the host through the C
// interface alone.
constexpr char kSourceClipParameters[] =
    "[frames]i[fps_numerator]i[fps_denominator]i[audio_rate]i[sample_type]i[channels]i";

AVSValue __cdecl SourceClipFunction(AVSValue args, void*, IScriptEnvironment*) {
    SourceClipOptions clip;
    clip.num_frames = args[0].AsInt(clip.num_frames);
    clip.fps_numerator = static_cast<unsigned>(args[1].AsInt(static_cast<int>(clip.fps_numerator)));
    clip.fps_denominator = static_cast<unsigned>(args[2].AsInt(static_cast<int>(clip.fps_denominator)));
    clip.audio_samples_per_second = args[3].AsInt(0);
    clip.sample_type = args[4].AsInt(clip.sample_type);
    clip.nchannels = args[5].AsInt(clip.audio_samples_per_second ? 2 : 0);
    return AVSValue(MakeSourceClip(clip));
}

}  // namespace
}  // namespace minihost::c_interface

using namespace minihost;
using c_interface::Guarded;

int AVSC_CC avs_add_function(AVS_ScriptEnvironment* env, const char* name, const char* params, AVS_ApplyFunc apply,
                             void* user_data) {
    return Guarded(*env->env, env->error, -1, [&] {
        auto function = std::make_shared<c_interface::CFunction>(c_interface::CFunction{apply, user_data, env});
        env->env->KeepAlive(function);
        env->env->AddFunction(name, params, c_interface::CallCFunction, function.get());
        return 0;
    });
}

int AVSC_CC avs_function_exists(AVS_ScriptEnvironment* env, const char* name) {
    return Guarded(*env->env, env->error, 0, [&] { return env->env->FunctionExists(name) ? 1 : 0; });
}

AVS_Value AVSC_CC avs_invoke(AVS_ScriptEnvironment* env, const char* name, AVS_Value args, const char** arg_names) {
    try {
        return c_interface::CopyToC(env->env->Invoke(name, c_interface::CopyToHost(args), arg_names));
    } catch (const IScriptEnvironment::NotFound&) {
        const std::string message = std::string("There is no function named '") + (name ? name : "") + "'";
        env->error.store(env->env->SaveString(message.c_str()));
    } catch (...) {
        env->error.store(c_interface::SavedCurrentError(*env->env));
    }
    return avs_new_value_error(env->error.load());
}

char* AVSC_CC avs_save_string(AVS_ScriptEnvironment* env, const char* s, int length) {
    return Guarded(*env->env, env->error, static_cast<char*>(nullptr),
                   [&] { return env->env->SaveString(s, length); });
}

// The name is saved, the value is taken as it is: its text must already live
// in host storage.
int AVSC_CC avs_set_var(AVS_ScriptEnvironment* env, const char* name, AVS_Value val) {
    return Guarded(*env->env, env->error, 0, [&] {
        return env->env->SetVar(env->env->SaveString(name), c_interface::CopyToHost(val)) ? 1 : 0;
    });
}

int AVSC_CC avs_set_global_var(AVS_ScriptEnvironment* env, const char* name, AVS_Value val) {
    return Guarded(*env->env, env->error, 0, [&] {
        return env->env->SetGlobalVar(env->env->SaveString(name), c_interface::CopyToHost(val)) ? 1 : 0;
    });
}

AVS_Value AVSC_CC avs_get_var(AVS_ScriptEnvironment* env, const char* name) {
    const std::optional<AVSValue> value = Guarded(*env->env, env->error, std::optional<AVSValue>(),
                                                  [&] { return env->env->FindVar(name ? name : ""); });
    return value ? c_interface::CopyToC(*value) : avs_void;
}

int AVSC_CC avs_check_version(AVS_ScriptEnvironment* env, int version) {
    return Guarded(*env->env, env->error, -1, [&] {
        env->env->CheckVersion(version);
        return 0;
    });
}

const char* AVSC_CC avs_get_error(AVS_ScriptEnvironment* env) { return env->error.load(); }

// The environment claims the interface version asked for, at least the
// stand-in's own.
AVS_ScriptEnvironment* AVSC_CC avs_create_script_environment(int version) {
    auto owned = std::make_unique<Environment>(std::max(version, static_cast<int>(AVISYNTH_INTERFACE_VERSION)));
    // Scripts load plugins with LoadPlugin("path"); so does a program
    // through avs_invoke.
    owned->AddFunction("LoadPlugin", "s", c_interface::LoadPluginFunction, nullptr);
    owned->AddFunction("SourceClip", c_interface::kSourceClipParameters, c_interface::SourceClipFunction, nullptr);
    auto* env = new AVS_ScriptEnvironment(*owned);
    env->owned = std::move(owned);
    return env;
}

void AVSC_CC avs_delete_script_environment(AVS_ScriptEnvironment* env) {
    if (env && env->owned) delete env;
}

AVS_ScriptEnvironment* minihost::CEnvironment(Environment& env) {
    auto c_env = std::make_shared<AVS_ScriptEnvironment>(env);
    env.KeepAlive(c_env);
    return c_env.get();
}
