// Opening a plugin's library and finding its entry points, over the
// system's loader: dlopen on Linux, LoadLibrary on Windows.
#ifndef VELOCITOR_MINIMAL_HOST_SHARED_LIBRARY_H
#define VELOCITOR_MINIMAL_HOST_SHARED_LIBRARY_H

#include <string>

namespace minihost::detail {

// The library at `path`, with every symbol bound now and none of them made
// visible to libraries loaded later; nullptr when it cannot be loaded,
// with the loader's reason in `error`. Opening one library twice gives the
// same handle, counted twice.
void* OpenSharedLibrary(const std::string& path, std::string& error);

// The address of the exported `name`, or nullptr.
void* FindLibrarySymbol(void* library, const char* name);

// Drops one count of the handle; the library unloads at the last one.
void CloseSharedLibrary(void* library);

}  // namespace minihost::detail

#endif  // VELOCITOR_MINIMAL_HOST_SHARED_LIBRARY_H
