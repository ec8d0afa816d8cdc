// The host library that loaded this plugin, found among the libraries of the
// process, for looking up its exported functions.
#ifndef VELOCITOR_C_HOST_LIBRARY_H
#define VELOCITOR_C_HOST_LIBRARY_H

namespace velocitor_c {

class HostLibrary {
public:
    // Finds the loaded library that exports avs_add_function.
    HostLibrary();
    ~HostLibrary();
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;

    // The address of the library's exported function `name`, or null (also
    // when no host library was found).
    void* Find(const char* name) const;

private:
    void* handle_;
    bool close_;
};

}  // namespace velocitor_c

#endif  // VELOCITOR_C_HOST_LIBRARY_H
