// A program that reaches the host through its C interface alone, the way a
// program embedding the real host may: it opens the host library with
// dlopen(RTLD_LOCAL), so that nothing of it is in the global symbol scope,
// loads the C plugin into it and runs the typical request. It prints what it
// sees, one fact a line, for the test to compare.
//
// usage: c_host_driver <host library> <plugin>
// Built with AVSC_NO_DECLSPEC: the host functions are pointer types here.
#include <avisynth_c.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// On Windows the program loads AviSynth.dll at run time, as programs that
// embed the real host do; the plugin finds it among the loaded modules.
#if defined(_WIN32)
HMODULE host = nullptr;

HMODULE OpenHost(const char* path) { return LoadLibraryA(path); }

// The lines go out with "\n" alone, as on Linux, for the test to compare.
void PlainNewlines() { _setmode(_fileno(stdout), _O_BINARY); }

const char* OpenError() { return "LoadLibrary failed"; }

template <class Function>
Function Find(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(host, name)));
}
#else
void* host = nullptr;

void* OpenHost(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void PlainNewlines() {}

const char* OpenError() { return dlerror(); }

template <class Function>
Function Find(const char* name) {
    return reinterpret_cast<Function>(dlsym(host, name));
}
#endif

#define HOST_FUNCTION(name) const auto name = Find<name##_func>(#name)

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <host library> <plugin>\n", argv[0]);
        return 2;
    }
    PlainNewlines();
    host = OpenHost(argv[1]);
    if (!host) {
        std::fprintf(stderr, "cannot open the host: %s\n", OpenError());
        return 2;
    }
    HOST_FUNCTION(avs_create_script_environment);
    HOST_FUNCTION(avs_delete_script_environment);
    HOST_FUNCTION(avs_invoke);
    HOST_FUNCTION(avs_release_value);
    HOST_FUNCTION(avs_take_clip);
    HOST_FUNCTION(avs_release_clip);
    HOST_FUNCTION(avs_get_video_info);
    HOST_FUNCTION(avs_get_frame);
    HOST_FUNCTION(avs_release_video_frame);
    HOST_FUNCTION(avs_get_audio);
    HOST_FUNCTION(avs_get_var);
    HOST_FUNCTION(avs_function_exists);
    // Absent from a host older than frame properties.
    HOST_FUNCTION(avs_get_frame_props_ro);
    HOST_FUNCTION(avs_prop_get_int);

    AVS_ScriptEnvironment* env = avs_create_script_environment(12);
    AVS_Value loaded = avs_invoke(env, "LoadPlugin", avs_new_value_string(argv[2]), nullptr);
    std::printf("LoadPlugin: %s\n", avs_as_string(loaded));
    avs_release_value(loaded);
    std::printf("Velocitor registered: %s\n", avs_function_exists(env, "Velocitor") ? "yes" : "no");

    AVS_Value sourceArgs[] = {avs_new_value_int(240), avs_new_value_int(24), avs_new_value_int(1),
                              avs_new_value_int(48000)};
    const char* sourceNames[] = {"frames", "fps_numerator", "fps_denominator", "audio_rate"};
    AVS_Value source = avs_invoke(env, "SourceClip", avs_new_value_array(sourceArgs, 4), sourceNames);

    AVS_Value callArgs[] = {source,
                            avs_new_value_int(48),
                            avs_new_value_int(191),
                            avs_new_value_float(2.0f),
                            avs_new_value_float(1.0f),
                            avs_new_value_float(1.0f),
                            avs_new_value_string("ramp")};
    const char* callNames[] = {nullptr,       "first_frame",  "last_frame",     "full_multiplier",
                               "up_seconds", "down_seconds", "script_variable"};
    AVS_Value retimed = avs_invoke(env, "Velocitor", avs_new_value_array(callArgs, 7), callNames);
    avs_release_value(source);
    if (avs_is_error(retimed)) {
        std::printf("Velocitor: %s\n", avs_as_error(retimed));
        avs_delete_script_environment(env);
        return 0;
    }
    AVS_Clip* clip = avs_take_clip(retimed, env);
    avs_release_value(retimed);

    const AVS_VideoInfo* vi = avs_get_video_info(clip);
    std::printf("frames: %d, audio samples: %" PRId64 "\n", vi->num_frames, vi->num_audio_samples);

    AVS_VideoFrame* frame = avs_get_frame(clip, 100);
    AVS_Value variable = avs_get_var(env, "ramp");
    std::printf("frame 100 variable: %s\n", avs_as_string(variable));
    avs_release_value(variable);
    if (avs_get_frame_props_ro && avs_prop_get_int) {
        int error = 0;
        const int64_t sourceFrame =
            avs_prop_get_int(env, avs_get_frame_props_ro(env, frame), "VelocitorSourceFrame", 0, &error);
        std::printf("frame 100 VelocitorSourceFrame: %" PRId64 " (error %d)\n", sourceFrame, error);
    } else {
        std::printf("frame 100 VelocitorSourceFrame: the host has no frame properties\n");
    }
    avs_release_video_frame(frame);

    // Output samples 144000 and 144001 begin the full speed: source samples
    // 168001 and 168003, whose left channel carries (s mod 4096) << 4.
    std::vector<int16_t> samples(4);
    const int audio = avs_get_audio(clip, samples.data(), 144000, 2);
    std::printf("audio at 144000: %d, left channel %d %d\n", audio, samples[0], samples[2]);

    avs_release_clip(clip);
    avs_delete_script_environment(env);
    return 0;
}
