// Environment: the function table, calls with argument binding, and plugin
// loading.
#include "c_plugin_entry.h"
#include "environment_state.h"
#include "host_objects.h"
#include "shared_library.h"

#include <algorithm>
#include <atomic>

namespace minihost {

namespace {

// The plugin whose AvisynthPluginInit3 is running on this thread, so that
// the functions it adds also get their canonical "<base>_<name>" names.
struct PluginBeingLoaded {
    // Compared in AddFunction, so functions added to a different Environment during the load get
    // no plugin path or second name.
    const Environment* env;
    std::string path;
    std::string base_name;
};
// Points at a local of LoadPlugin and is set only while a LoadingScope lives. Being per thread, it
// leaves functions added on other threads meanwhile unattributed.
thread_local const PluginBeingLoaded* plugin_being_loaded = nullptr;

class LoadingScope {
public:
    explicit LoadingScope(const PluginBeingLoaded& plugin) : previous_(plugin_being_loaded) {
        plugin_being_loaded = &plugin;
    }
    // Puts back the earlier value rather than null, so an init that loads a plugin into another
    // Environment finds its own entry again afterwards. It also runs when the init throws.
    ~LoadingScope() { plugin_being_loaded = previous_; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    const PluginBeingLoaded* previous_;
};

// The file name without directories and without its last extension.
std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // Only the last extension goes: "/p/foo.bar.so" gives "foo.bar". A dot in first place is kept,
    // since cutting there would leave an empty name.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

using PluginInit = const char*(__stdcall*)(IScriptEnvironment* env, const AVS_Linkage* const vectors);

std::atomic<detail::CPluginRunner> c_plugin_runner{nullptr};

}  // namespace

// Until a runner is installed the pointer is null, and LoadPlugin refuses C plugins.
void detail::InstallCPluginRunner(CPluginRunner runner) { c_plugin_runner.store(runner); }

detail::CPluginRunner detail::InstalledCPluginRunner() { return c_plugin_runner.load(); }

void __stdcall Environment::AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) {
    if (!name || !*name) ThrowError("AddFunction: a function needs a name");
    if (!apply) ThrowError("AddFunction: function '%s' has no callback", name);
    std::string error;
    // Parsed before the table is touched, so a bad parameter string leaves nothing registered.
    std::optional<std::vector<detail::Parameter>> parsed = detail::ParseParameters(params, &error);
    if (!parsed) ThrowError("AddFunction: function '%s': %s", name, error.c_str());

    std::vector<std::string> names{name};
    std::string plugin_path;
    if (plugin_being_loaded && plugin_being_loaded->env == this) {
        plugin_path = plugin_being_loaded->path;
        // For a plugin "/p/foo.so" adding "Bar", the table gets both "Bar" and "foo_Bar", with the
        // same callback and parameters.
        names.push_back(plugin_being_loaded->base_name + "_" + name);
    }
    // Entries are appended without looking for duplicates: a name added again becomes a further
    // overload, which Call tries after the earlier ones.
    std::lock_guard<std::mutex> lock(impl_->functions_mutex);
    for (const std::string& registered : names)
        impl_->functions.push_back({FunctionInfo{registered, params, apply, user_data, plugin_path}, *parsed});
}

// Ignores case and returns the earliest match, not the other overloads. The result is a copy, so
// it stays usable after the lock is gone.
std::optional<FunctionInfo> Environment::FindFunction(const std::string& name) const {
    std::lock_guard<std::mutex> lock(impl_->functions_mutex);
    for (const detail::RegisteredFunction& f : impl_->functions)
        if (strcasecmp(f.info.name.c_str(), name.c_str()) == 0) return f.info;
    return std::nullopt;
}

std::vector<FunctionInfo> Environment::Functions() const {
    std::lock_guard<std::mutex> lock(impl_->functions_mutex);
    std::vector<FunctionInfo> result;
    for (const detail::RegisteredFunction& f : impl_->functions) result.push_back(f.info);
    return result;
}

bool __stdcall Environment::FunctionExists(const char* name) { return name && FindFunction(name).has_value(); }

// Replaces each string with the copy SaveString returns, going down into nested arrays, and passes
// other values through as they are.
AVSValue Environment::WithSavedStrings(const AVSValue& value) {
    if (value.IsString()) return AVSValue(SaveString(value.AsString("")));
    if (!value.IsArray()) return value;
    std::vector<AVSValue> elements;
    for (int i = 0; i < value.ArraySize(); ++i) elements.push_back(WithSavedStrings(value[i]));
    return AVSValue(elements.data(), static_cast<int>(elements.size()));
}

AVSValue Environment::Call(const std::string& name, const std::vector<AVSValue>& positional,
                           const std::vector<NamedArg>& named) {
    // Works on copies so that the lock is released before a callback runs. A callback may itself
    // call Invoke or AddFunction, which take the same non-recursive mutex and would otherwise
    // deadlock.
    std::vector<detail::RegisteredFunction> candidates;
    {
        std::lock_guard<std::mutex> lock(impl_->functions_mutex);
        for (const detail::RegisteredFunction& f : impl_->functions)
            if (strcasecmp(f.info.name.c_str(), name.c_str()) == 0) candidates.push_back(f);
    }
    // The joined text is a temporary, while the exception carries only a pointer, so the message
    // has to be saved first.
    if (candidates.empty()) throw AvisynthError(SaveString(("There is no function named '" + name + "'").c_str()));

    // Overloads are tried in the order they were added; the first that
    // takes the arguments is called.
    std::string first_error;
    for (const detail::RegisteredFunction& f : candidates) {
        std::string error;
        std::optional<std::vector<AVSValue>> args = detail::BindArguments(f.params, positional, named, &error);
        if (!args) {
            // With several overloads the caller sees why the earliest one refused; later reasons
            // are dropped.
            if (first_error.empty()) first_error = error;
            continue;
        }
        // Values hold strings by pointer: keep the caller's text alive.
        for (AVSValue& arg : *args) arg = WithSavedStrings(arg);
        const AVSValue packed(args->data(), static_cast<int>(args->size()));
        // Once arguments bind, the choice is final: an exception from the callback goes straight
        // to the caller and no other overload is tried.
        return f.info.apply(packed, f.info.user_data, this);
    }
    throw AvisynthError(SaveString(
        ("Invalid arguments to function '" + candidates.front().info.name + "': " + first_error).c_str()));
}

AVSValue __stdcall Environment::Invoke(const char* name, const AVSValue args, const char* const* arg_names) {
    // A missing function gives NotFound, while arguments that fit no overload give an
    // AvisynthError from Call, so callers can tell the two apart.
    if (!name || !FunctionExists(name)) throw NotFound();
    std::vector<AVSValue> positional;
    std::vector<NamedArg> named;
    // A bare value counts as one argument and an undefined one as none.
    const int count = args.IsArray() ? args.ArraySize() : (args.Defined() ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const AVSValue& value = args.IsArray() ? args[i] : args;
        // arg_names, if given, needs an entry for each argument, null for a positional one. With
        // arguments (clip, 5) and names (null, "x"), clip goes by position and 5 as x.
        if (arg_names && arg_names[i])
            named.push_back({arg_names[i], value});
        else
            positional.push_back(value);
    }
    return Call(name, positional, named);
}

std::string Environment::LoadPlugin(const std::string& path) {
    // Held through the plugin's init, so loads into one environment run one at a time. AddFunction
    // takes functions_mutex during that time, so code holding functions_mutex must not go on to
    // take this one.
    std::lock_guard<std::mutex> lock(impl_->plugins_mutex);
    std::string reason;
    void* handle = detail::OpenSharedLibrary(path, reason);
    if (!handle) ThrowError("LoadPlugin: unable to load \"%s\": %s", path.c_str(), reason.c_str());
    // Compares handles, not paths: another path that yields the same handle counts as loaded, and
    // its init does not run again.
    for (const detail::LoadedPlugin& loaded : impl_->plugins) {
        if (loaded.handle == handle) {
            // Already initialised in this environment: drop the extra reference.
            detail::CloseSharedLibrary(handle);
            return loaded.description;
        }
    }
    // The real host's order: the C++ entry point first, then the C ones;
    // avisynth_c_plugin_init2 only from the interface version that brought it.
    void* entry = detail::FindLibrarySymbol(handle, "AvisynthPluginInit3");
    std::optional<detail::CPluginEntry> c_entry;
    // A library that offers both C entries falls back to the older one when the host claims a
    // version below kCPluginInit2Version. c_entry stays empty when the C++ entry was found, which
    // selects the call further down.
    if (!entry && InterfaceVersion() >= detail::kCPluginInit2Version &&
        (entry = detail::FindLibrarySymbol(handle, "avisynth_c_plugin_init2")))
        c_entry = detail::CPluginEntry::Init2;
    if (!entry && (entry = detail::FindLibrarySymbol(handle, "avisynth_c_plugin_init")))
        c_entry = detail::CPluginEntry::Init;
    if (!entry) {
        detail::CloseSharedLibrary(handle);
        ThrowError("LoadPlugin: \"%s\" is not an AviSynth+ plugin: it exports no AvisynthPluginInit3", path.c_str());
    }
    const detail::CPluginRunner run_c_entry = detail::InstalledCPluginRunner();
    // Checked before any plugin code runs, so only the handle has to be given back.
    if (c_entry && !run_c_entry) {
        detail::CloseSharedLibrary(handle);
        ThrowError("LoadPlugin: \"%s\" is a C plugin, and this program does not link the host's C interface",
                   path.c_str());
    }

    // Has to outlive the LoadingScope below, which keeps only a pointer to it.
    const PluginBeingLoaded plugin{this, path, BaseNameOf(path)};
    const char* description = nullptr;
    try {
        // Declared inside the try block, so the thread's marker is already restored when the
        // handler starts.
        LoadingScope scope(plugin);
        if (c_entry)
            description = run_c_entry(*this, entry, *c_entry);
        else
            description = reinterpret_cast<PluginInit>(entry)(this, Linkage());
    } catch (...) {
        // Forget what the failed plugin registered before its code goes away.
        {
            std::lock_guard<std::mutex> functions_lock(impl_->functions_mutex);
            auto& functions = impl_->functions;
            functions.erase(std::remove_if(functions.begin(), functions.end(),
                                           [&](const detail::RegisteredFunction& f) {
                                               // Matches by path, which covers both names of each
                                               // function, since AddFunction stores the same path
                                               // with them.
                                               return f.info.plugin_path == path;
                                           }),
                            functions.end());
        }
        detail::CloseSharedLibrary(handle);
        throw;
    }
    // Recorded only after a successful init, so a failed load can be tried again. The library
    // stays open because the function table now points into its code.
    impl_->plugins.push_back({path, handle, description ? description : ""});
    return impl_->plugins.back().description;
}

}  // namespace minihost
