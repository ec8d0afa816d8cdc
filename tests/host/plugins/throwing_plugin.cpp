// A plugin whose entry point registers a function and then fails: the host
// must forget the function before it unloads the library.
#include <avisynth.h>

const AVS_Linkage* AVS_linkage = nullptr;

namespace {
AVSValue __cdecl Nothing(AVSValue, void*, IScriptEnvironment*) { return AVSValue(); }
}  // namespace

extern "C" __attribute__((visibility("default"))) const char* __stdcall AvisynthPluginInit3(
    IScriptEnvironment* env, const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    env->AddFunction("Stillborn", "i", Nothing, nullptr);
    env->ThrowError("throwing plugin: refusing to load (%d%% done)", 50);
    return "never returned";
}
