/*
 * Wraps the system's library loader in three functions, with one implementation for Windows and
 * one for systems with dlopen. The handle from OpenSharedLibrary is an opaque pointer that the
 * other two take back, and symbols found through it must not be used once the library has
 * unloaded.
 */
#include "shared_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace minihost::detail {

#if defined(_WIN32)

namespace {

// Paths are UTF-8 here; LoadLibraryA would read them in the ANSI code page.
std::wstring WidePath(const std::string& path) {
    // The first call only measures. The length is passed explicitly, so no terminator is counted;
    // the wstring supplies its own.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    return wide;
}

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    // The system allocates the text, hence the LocalFree once it has been copied.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

void* OpenSharedLibrary(const std::string& path, std::string& error) {
    HMODULE library = LoadLibraryW(WidePath(path).c_str());
    if (!library) error = SystemMessage(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* FindLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

#else

void* OpenSharedLibrary(const std::string& path, std::string& error) {
    // Clears any older error, so that the reason read below belongs to this dlopen.
    dlerror();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        // dlerror may return null, which a std::string must not be assigned from.
        error = reason ? reason : "unknown reason";
    }
    return library;
}

void* FindLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseSharedLibrary(void* library) { dlclose(library); }

#endif

}  // namespace minihost::detail
