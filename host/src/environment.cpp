// Environment: interface version, saved strings, errors and variables.
#include "environment_state.h"
#include "host_objects.h"
#include "shared_library.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace minihost {

Environment::Environment(int interface_version) : impl_(std::make_unique<Impl>(interface_version)) {}

Environment::~Environment() {
    // Variables and the function table may hold clips made by plugin code:
    // release them while that code is still loaded. Saved strings go last,
    // since values point into them.
    {
        std::lock_guard<std::mutex> lock(impl_->variables_mutex);
        impl_->variables.clear();
        impl_->globals.clear();
    }
    {
        std::lock_guard<std::mutex> lock(impl_->functions_mutex);
        impl_->functions.clear();
    }
    {
        std::lock_guard<std::mutex> lock(impl_->kept_mutex);
        // Destroying kept objects can run code of their own, such as the one that forgets a
        // FailMakePropertyWritable message. The mutex is held meanwhile, so such code must not
        // call KeepAlive on this environment.
        impl_->kept.clear();
    }
    std::lock_guard<std::mutex> lock(impl_->plugins_mutex);
    // Libraries are closed from the last entry to the first, so a later plugin goes before the
    // ones listed ahead of it.
    for (auto it = impl_->plugins.rbegin(); it != impl_->plugins.rend(); ++it) detail::CloseSharedLibrary(it->handle);
    impl_->plugins.clear();
}

int Environment::InterfaceVersion() const { return impl_->interface_version.load(); }

void Environment::SetInterfaceVersion(int version) { impl_->interface_version.store(version); }

void __stdcall Environment::CheckVersion(int version) {
    {
        std::lock_guard<std::mutex> lock(impl_->records_mutex);
        // Recorded before the comparison, so refused versions are listed too. The lock ends with
        // this block and is not held when ThrowError runs.
        impl_->check_version_calls.push_back(version);
    }
    const int own = InterfaceVersion();
    // With an own version of 8, asking for 8 or less passes and asking for 9 throws.
    if (version > own)
        ThrowError("CheckVersion: interface version %d asked for, this host has version %d", version, own);
}

int __stdcall Environment::GetCPUFlags() { return 0; }

char* __stdcall Environment::SaveString(const char* s, int length) {
    if (!s) ThrowError("SaveString: null string");
    // A negative length means s is null-terminated and gets measured; otherwise exactly length
    // bytes are read. For "abc" with length 2, three bytes are allocated and hold "ab" and the
    // terminator.
    const std::size_t size = length < 0 ? std::strlen(s) : static_cast<std::size_t>(length);
    auto copy = std::make_unique<char[]>(size + 1);
    std::memcpy(copy.get(), s, size);
    copy[size] = '\0';
    std::lock_guard<std::mutex> lock(impl_->strings_mutex);
    impl_->saved_strings.push_back(std::move(copy));
    // The characters sit in their own allocation, so the pointer stays valid while the list grows,
    // until the environment is destroyed.
    return impl_->saved_strings.back().get();
}

char* Environment::Sprintf(const char* fmt, ...) {
    if (!fmt) ThrowError("Sprintf: null format");
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy. Each list is ended
    // on every path, also before the throw below.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        ThrowError("Sprintf: the format \"%s\" could not be applied", fmt);
    }
    // vsnprintf counts without the terminator: a result of 5 needs 6 bytes.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, again);
    va_end(again);
    return SaveString(text.data(), length);
}

void Environment::ThrowError(const char* fmt, ...) {
    char message[kMaxErrorMessageBytes];
    if (!fmt) {
        std::snprintf(message, sizeof message, "ThrowError: null format");
    } else {
        va_list args;
        va_start(args, fmt);
        // Text longer than the buffer is cut off but still terminated; only a negative result
        // counts as failure.
        const int length = std::vsnprintf(message, sizeof message, fmt, args);
        va_end(args);
        if (length < 0) std::snprintf(message, sizeof message, "ThrowError: the format could not be applied");
    }
    // message lives on this stack frame, so the exception carries a saved copy. SaveString calls
    // back into ThrowError only for a null string, which message never is, so the two cannot
    // recurse endlessly.
    throw AvisynthError(SaveString(message));
}

namespace {

// Returns true only for a new name: setting x to 1 gives true, then setting it to 2 gives false.
// The table keeps the name pointer, not its text, so the name must outlive the entry; overwriting
// keeps the first pointer. Callers hold variables_mutex.
bool SetIn(detail::VariableTable& table, const char* name, const AVSValue& value) {
    auto it = table.find(name);
    if (it != table.end()) {
        it->second = value;
        return false;
    }
    table.emplace(name, value);
    return true;
}

}  // namespace

bool __stdcall Environment::SetVar(const char* name, const AVSValue& val) {
    if (!name) ThrowError("SetVar: null variable name");
    std::lock_guard<std::mutex> lock(impl_->variables_mutex);
    return SetIn(impl_->variables, name, val);
}

bool __stdcall Environment::SetGlobalVar(const char* name, const AVSValue& val) {
    if (!name) ThrowError("SetGlobalVar: null variable name");
    std::lock_guard<std::mutex> lock(impl_->variables_mutex);
    return SetIn(impl_->globals, name, val);
}

AVSValue __stdcall Environment::GetVar(const char* name) {
    if (!name) ThrowError("GetVar: null variable name");
    std::optional<AVSValue> value = FindVar(name);
    // A missing variable raises NotFound rather than an AvisynthError, so callers can tell it from
    // a real failure. FindVar has already released the lock.
    if (!value) throw NotFound();
    return *value;
}

void Environment::KeepAlive(std::shared_ptr<void> object) {
    std::lock_guard<std::mutex> lock(impl_->kept_mutex);
    impl_->kept.push_back(std::move(object));
}

std::optional<AVSValue> Environment::FindVar(const std::string& name) const {
    std::lock_guard<std::mutex> lock(impl_->variables_mutex);
    // Locals are searched first and hide globals: with x as 1 locally and 2 globally, the result
    // is 1. It is copied under the lock, so a later SetVar does not affect it.
    for (const detail::VariableTable* table : {&impl_->variables, &impl_->globals}) {
        auto it = table->find(name.c_str());
        if (it != table->end()) return it->second;
    }
    return std::nullopt;
}

const char* Environment::VariableKey(const std::string& name) const {
    std::lock_guard<std::mutex> lock(impl_->variables_mutex);
    for (const detail::VariableTable* table : {&impl_->variables, &impl_->globals}) {
        auto it = table->find(name.c_str());
        // Hands back the pointer stored when the variable was first set, not the one passed in, so
        // callers can check which string the table refers to.
        if (it != table->end()) return it->first;
    }
    return nullptr;
}

std::vector<std::string> Environment::PropertyCalls() const {
    std::lock_guard<std::mutex> lock(impl_->records_mutex);
    return std::vector<std::string>(impl_->property_calls.begin(), impl_->property_calls.end());
}

std::size_t Environment::PropertyCallCount() const {
    std::lock_guard<std::mutex> lock(impl_->records_mutex);
    return impl_->property_calls.size();
}

std::vector<int> Environment::CheckVersionCalls() const {
    std::lock_guard<std::mutex> lock(impl_->records_mutex);
    return impl_->check_version_calls;
}

void Environment::ClearCallRecords() {
    // One lock covers both lists, so a call recorded by another thread falls wholly before or
    // after the clearing.
    std::lock_guard<std::mutex> lock(impl_->records_mutex);
    impl_->property_calls.clear();
    impl_->check_version_calls.clear();
}

}  // namespace minihost
