// The library's entry points on the host's C interface: register the
// `Velocitor` script function, and `VelocitorRamps` in hosts with script
// arrays, and turn a script call into the filter.
#include "avisynth_c_prepared.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "call_arguments.h"
#include "host_functions.h"
#include "velocitor/frontend/arguments.h"
#include "velocitor/frontend/chain_arguments.h"
#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/retiming.h"
#include "velocitor_c_filter.h"

// Exported undecorated, __cdecl, and with hidden visibility elsewhere in the
// library: visible by this macro alone.
#if defined(_WIN32)
#  define VELOCITOR_C_PLUGIN_ENTRY __declspec(dllexport)
#else
#  define VELOCITOR_C_PLUGIN_ENTRY __attribute__((visibility("default")))
#endif

namespace velocitor_c {
namespace {

// A script error: the host throws the text without copying it, so it goes
// into host storage first (a fixed text when even that fails).
AVS_Value ErrorValue(AVS_ScriptEnvironment* env, const std::string& message) {
    const char* saved = Host().save_string(env, message.c_str(), -1);
    return avs_new_value_error(saved ? saved : "Velocitor: the call failed, and the host could not keep the reason");
}

// Releases the filter handle on every way out of Create; the value returned
// holds a reference of its own.
class ClipHandle {
public:
    explicit ClipHandle(AVS_Clip* clip) : clip_(clip) {}
    ~ClipHandle() {
        if (clip_) Host().release_clip(clip_);
    }
    ClipHandle(const ClipHandle&) = delete;
    ClipHandle& operator=(const ClipHandle&) = delete;
    AVS_Clip* get() const { return clip_; }

private:
    AVS_Clip* clip_;
};

// The filter of a call that `resolve` turns into a retiming, or the script
// error of a refused one.
template <typename Resolve>
AVS_Value CreateFilter(AVS_ScriptEnvironment* env, const AVS_Value& args, Resolve resolve) {
    const HostFunctions& host = Host();
    try {
        // The filter comes with the clip's properties in fi->vi; refused,
        // it is released again before any callback of it is set.
        AVS_FilterInfo* fi = nullptr;
        const ClipHandle filter(host.new_c_filter(env, &fi, avs_array_elt(args, 0), 1));
        if (!filter.get() || !fi) return ErrorValue(env, velocitor::RefusalMessage("the host could not make the filter"));
        BecomeVelocitor(fi, resolve(PropertiesOf(fi->vi), CallArguments(args)), env);
        AVS_Value clip;
        host.set_to_clip(&clip, filter.get());
        return clip;
    } catch (const std::invalid_argument& refusal) {
        return ErrorValue(env, velocitor::RefusalMessage(refusal.what()));
    } catch (const std::exception& error) {
        return ErrorValue(env, velocitor::RefusalMessage(error.what()));
    } catch (...) {
        return ErrorValue(env, velocitor::RefusalMessage("the call failed"));
    }
}

AVS_Value AVSC_CC Create(AVS_ScriptEnvironment* env, AVS_Value args, void* user_data) {
    (void)user_data;
    return CreateFilter(env, args, [](const velocitor::ClipProperties& clip, const CallArguments& arguments) {
        return velocitor::Retiming(velocitor::ResolveArguments(clip, velocitor::ReadScriptArguments(arguments)));
    });
}

AVS_Value AVSC_CC CreateRamps(AVS_ScriptEnvironment* env, AVS_Value args, void* user_data) {
    (void)user_data;
    return CreateFilter(env, args, [](const velocitor::ClipProperties& clip, const CallArguments& arguments) {
        return velocitor::Retiming(velocitor::ResolveChainArguments(clip, velocitor::ReadChainArguments(arguments)));
    });
}

const char* Register(AVS_ScriptEnvironment* env) {
    const HostFunctions& host = Host();
    // Without the host's functions there is nothing to register with; the
    // description says why.
    if (host.missing) {
        static const std::string lacking =
            std::string("Velocitor: not loaded, this host lacks ") + host.missing + ", which the plugin needs";
        return lacking.c_str();
    }
    if (host.add_function(env, velocitor::kFunctionName, velocitor::ParameterString(), Create, nullptr) != 0)
        return "Velocitor: the host refused the function";
    // Typed array parameters ("[first_frame]i*") mean script arrays from
    // interface 8 on; an older host would read them as repeated arguments.
    if (host.check_version(env, velocitor::kScriptArraysInterfaceVersion) == 0 &&
        host.add_function(env, velocitor::kRampsFunctionName, velocitor::RampsParameterString(), CreateRamps,
                          nullptr) != 0)
        return "Velocitor: the host refused the function VelocitorRamps";
    return velocitor::kPluginDescription;
}

}  // namespace
}  // namespace velocitor_c

// Interface 11 and later: the host may hand 64-bit argument values.
extern "C" VELOCITOR_C_PLUGIN_ENTRY const char* AVSC_CC avisynth_c_plugin_init2(AVS_ScriptEnvironment* env) {
    return velocitor_c::Register(env);
}

// Older hosts: 32-bit values only.
extern "C" VELOCITOR_C_PLUGIN_ENTRY const char* AVSC_CC avisynth_c_plugin_init(AVS_ScriptEnvironment* env) {
    return velocitor_c::Register(env);
}
