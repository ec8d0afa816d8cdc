#include "host_library.h"

#if defined(_WIN32)

#include <windows.h>

namespace velocitor_c {

// The host is AviSynth.dll, loaded before any plugin.
HostLibrary::HostLibrary() : handle_(GetModuleHandleA("AviSynth.dll")), close_(false) {}

HostLibrary::~HostLibrary() = default;

void* HostLibrary::Find(const char* name) const {
    if (!handle_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace velocitor_c

#else

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace velocitor_c {
namespace {

constexpr char kProbe[] = "avs_add_function";

int CollectName(dl_phdr_info* info, std::size_t, void* data) {
    if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    return 0;
}

// A handle to the loaded object named `path` if it exports the probe.
void* OpenIfHost(const char* path) {
    void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle && !dlsym(handle, kProbe)) {
        dlclose(handle);
        handle = nullptr;
    }
    return handle;
}

}  // namespace

// The host library is found through the global lookup when the program
// linked it or opened it RTLD_GLOBAL. Opened RTLD_LOCAL it is out of that
// lookup's reach: then each loaded object is asked in turn (a handle opened
// with RTLD_NOLOAD reaches an object however it was loaded). The names are
// collected first, so that no dlopen runs inside the loader's iteration.
HostLibrary::HostLibrary() : handle_(nullptr), close_(true) {
    Dl_info info{};
    if (void* probe = dlsym(RTLD_DEFAULT, kProbe)) {
        if (dladdr(probe, &info) && info.dli_fname) handle_ = OpenIfHost(info.dli_fname);
        if (!handle_) {
            // The program itself exports the host's functions.
            handle_ = RTLD_DEFAULT;
            close_ = false;
        }
        return;
    }
    std::vector<std::string> objects;
    dl_iterate_phdr(CollectName, &objects);
    for (const std::string& object : objects)
        if ((handle_ = OpenIfHost(object.c_str()))) return;
}

// The host stays loaded: it is what loaded this plugin.
HostLibrary::~HostLibrary() {
    if (handle_ && close_) dlclose(handle_);
}

void* HostLibrary::Find(const char* name) const {
    if (!handle_) return nullptr;
    return dlsym(handle_, name);
}

}  // namespace velocitor_c

#endif
