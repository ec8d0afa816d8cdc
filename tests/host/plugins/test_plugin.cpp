// A small plugin for the minimal host's loading tests. It registers:
//   Describe(i, [factor]f, [label]s): a saved string naming what it got;
//   Passthrough(c, [variable]s): a filter handing frames through, setting
//     the variable (when given) to "frame:<n>" on every frame.
// Built a second time with MINIHOST_TEST_FORGET_VECTORS, when its entry point
// does not store the linkage table, as a careless plugin would.
#include <avisynth.h>

#include <string>

const AVS_Linkage* AVS_linkage = nullptr;

namespace {

AVSValue __cdecl Describe(AVSValue args, void*, IScriptEnvironment* env) {
    std::string text = "value=" + std::to_string(args[0].AsInt(0));
    if (args[1].Defined()) text += " factor=" + std::to_string(args[1].AsFloat(0.0f));
    text += " label=" + std::string(args[2].AsString("(none)"));
    return AVSValue(env->SaveString(text.c_str()));
}

class Passthrough : public GenericVideoFilter {
public:
    Passthrough(PClip child, const char* variable) : GenericVideoFilter(child), variable_(variable) {}

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        if (variable_) {
            const std::string text = "frame:" + std::to_string(n);
            env->SetVar(variable_, AVSValue(env->SaveString(text.c_str())));
        }
        return child->GetFrame(n, env);
    }

private:
    const char* variable_;  // saved by the environment
};

AVSValue __cdecl CreatePassthrough(AVSValue args, void*, IScriptEnvironment* env) {
    const char* variable = args[1].Defined() ? env->SaveString(args[1].AsString("")) : nullptr;
    return AVSValue(new Passthrough(args[0].AsClip(), variable));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* __stdcall AvisynthPluginInit3(
    IScriptEnvironment* env, const AVS_Linkage* const vectors) {
#ifndef MINIHOST_TEST_FORGET_VECTORS
    AVS_linkage = vectors;
#else
    (void)vectors;
#endif
    env->AddFunction("Describe", "i[factor]f[label]s", Describe, nullptr);
    env->AddFunction("Passthrough", "c[variable]s", CreatePassthrough, nullptr);
    return "minihost test plugin";
}
