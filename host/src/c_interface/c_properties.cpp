// Frame properties through the C interface: the C++ environment's services,
// so they are recorded and refused below their interface version alike.
#include "c_objects.h"

#include <map>
#include <mutex>
#include <string>

#include "velocitor/minimal_host_c.h"

using namespace minihost;
using c_interface::FrameOf;
using c_interface::Guarded;

namespace {

// The failures FailMakePropertyWritable asked for, by environment: the
// message, saved in that environment. Never destroyed, so that an
// environment outliving the program's statics can still forget its own.
struct PropertyWritableFailures {
    std::mutex mutex;
    std::map<const Environment*, const char*> messages;
};

PropertyWritableFailures& Failures() {
    static auto* failures = new PropertyWritableFailures;
    return *failures;
}

const char* PropertyWritableFailure(const Environment& env) {
    PropertyWritableFailures& failures = Failures();
    std::lock_guard<std::mutex> lock(failures.mutex);
    const auto found = failures.messages.find(&env);
    return found == failures.messages.end() ? nullptr : found->second;
}

// Kept alive by the environment: a later environment at the same address
// starts without its failure.
struct ForgetPropertyWritableFailure {
    explicit ForgetPropertyWritableFailure(const Environment& env) : env(&env) {}
    ForgetPropertyWritableFailure(const ForgetPropertyWritableFailure&) = delete;
    ForgetPropertyWritableFailure& operator=(const ForgetPropertyWritableFailure&) = delete;
    const Environment* env;
    ~ForgetPropertyWritableFailure() {
        PropertyWritableFailures& failures = Failures();
        std::lock_guard<std::mutex> lock(failures.mutex);
        failures.messages.erase(env);
    }
};

// A handle to the frame for one call into the C++ environment.
PVideoFrame Handle(const AVS_VideoFrame* frame) { return PVideoFrame(const_cast<HostFrame*>(FrameOf(frame))); }

const AVSMap* MapOf(const AVS_Map* map) { return reinterpret_cast<const AVSMap*>(map); }
AVSMap* MapOf(AVS_Map* map) { return reinterpret_cast<AVSMap*>(map); }

}  // namespace

void minihost::FailMakePropertyWritable(Environment& env, const std::string& message) {
    const char* saved = env.SaveString(message.c_str());
    bool first;
    {
        PropertyWritableFailures& failures = Failures();
        std::lock_guard<std::mutex> lock(failures.mutex);
        first = failures.messages.insert_or_assign(&env, saved).second;
    }
    if (first) env.KeepAlive(std::make_shared<ForgetPropertyWritableFailure>(env));
}

// -1 on failure, as the real host's, which catches the exception and sets
// the environment's error.
int AVSC_CC avs_make_property_writable(AVS_ScriptEnvironment* env, AVS_VideoFrame** frame) {
    if (const char* failure = PropertyWritableFailure(*env->env)) {
        env->error.store(failure);
        return -1;
    }
    return Guarded(*env->env, env->error, -1, [&] {
        // The handle takes over the caller's reference, so that a frame the
        // caller alone holds counts as unshared; the caller gets the
        // reference back to whichever frame the handle ends up showing.
        PVideoFrame handle = Handle(*frame);
        detail::Release(FrameOf(*frame));
        struct HandBack {
            PVideoFrame& handle;
            AVS_VideoFrame** frame;
            ~HandBack() {
                HostFrame* result = detail::FrameOf(handle);
                detail::AddRef(result);
                *frame = c_interface::CFrameOf(result);
            }
        } hand_back{handle, frame};
        return env->env->MakePropertyWritable(&handle) ? 1 : 0;
    });
}

const AVS_Map* AVSC_CC avs_get_frame_props_ro(AVS_ScriptEnvironment* env, const AVS_VideoFrame* frame) {
    return Guarded(*env->env, env->error, static_cast<const AVS_Map*>(nullptr), [&] {
        return reinterpret_cast<const AVS_Map*>(env->env->getFramePropsRO(Handle(frame)));
    });
}

AVS_Map* AVSC_CC avs_get_frame_props_rw(AVS_ScriptEnvironment* env, AVS_VideoFrame* frame) {
    return Guarded(*env->env, env->error, static_cast<AVS_Map*>(nullptr), [&] {
        PVideoFrame handle = Handle(frame);
        return reinterpret_cast<AVS_Map*>(env->env->getFramePropsRW(handle));
    });
}

int AVSC_CC avs_prop_num_keys(AVS_ScriptEnvironment* env, const AVS_Map* map) {
    return Guarded(*env->env, env->error, -1, [&] { return env->env->propNumKeys(MapOf(map)); });
}

char AVSC_CC avs_prop_get_type(AVS_ScriptEnvironment* env, const AVS_Map* map, const char* key) {
    return Guarded(*env->env, env->error, static_cast<char>(AVS_PROPTYPE_UNSET),
                   [&] { return env->env->propGetType(MapOf(map), key); });
}

int64_t AVSC_CC avs_prop_get_int(AVS_ScriptEnvironment* env, const AVS_Map* map, const char* key, int index,
                                 int* error) {
    return Guarded(*env->env, env->error, int64_t{0},
                   [&] { return env->env->propGetInt(MapOf(map), key, index, error); });
}

double AVSC_CC avs_prop_get_float(AVS_ScriptEnvironment* env, const AVS_Map* map, const char* key, int index,
                                  int* error) {
    return Guarded(*env->env, env->error, 0.0,
                   [&] { return env->env->propGetFloat(MapOf(map), key, index, error); });
}

const char* AVSC_CC avs_prop_get_data(AVS_ScriptEnvironment* env, const AVS_Map* map, const char* key, int index,
                                      int* error) {
    return Guarded(*env->env, env->error, static_cast<const char*>(nullptr),
                   [&] { return env->env->propGetData(MapOf(map), key, index, error); });
}

int AVSC_CC avs_prop_set_int(AVS_ScriptEnvironment* env, AVS_Map* map, const char* key, int64_t i, int append) {
    return Guarded(*env->env, env->error, 1, [&] { return env->env->propSetInt(MapOf(map), key, i, append); });
}

int AVSC_CC avs_prop_set_float(AVS_ScriptEnvironment* env, AVS_Map* map, const char* key, double d, int append) {
    return Guarded(*env->env, env->error, 1, [&] { return env->env->propSetFloat(MapOf(map), key, d, append); });
}

int AVSC_CC avs_prop_set_data(AVS_ScriptEnvironment* env, AVS_Map* map, const char* key, const char* d, int length,
                              int append) {
    return Guarded(*env->env, env->error, 1,
                   [&] { return env->env->propSetData(MapOf(map), key, d, length, append); });
}

AVS_VideoFrame* AVSC_CC avs_new_video_frame_p(AVS_ScriptEnvironment* env, const AVS_VideoInfo* vi,
                                              const AVS_VideoFrame* prop_src) {
    try {
        const PVideoFrame source = prop_src ? Handle(prop_src) : PVideoFrame();
        return c_interface::HandedFrame(
            env->env->NewVideoFrameP(*reinterpret_cast<const VideoInfo*>(vi), prop_src ? &source : nullptr));
    } catch (...) {
        env->error.store(c_interface::SavedCurrentError(*env->env));
        return nullptr;
    }
}
