// Plugins: loading one, its configuration and functions, and calls of them
// checked against their argument strings.
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include <climits>
#endif

#include "velocitor/minimal_vs_host.h"
#include "vs_objects.h"

namespace minivs::detail {
namespace {

// The core's own API version: plugins declaring a higher minor are refused.
constexpr int kCoreApiMinor = 0;

// A valid name starts with an ASCII letter and goes on with letters, digits or underscores, so
// "Blur_2" passes while "2Blur", "_blur" and the empty string fail. The ranges are compared
// directly instead of through isalpha, which keeps the result independent of the locale. The empty
// test must come first because name[0] is read next.
bool ValidName(const std::string& name) {
    if (name.empty()) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

// Empty parts are dropped, not returned, so a trailing or doubled separator is harmless:
// "clip:vnode;;r:int;" split at ';' gives "clip:vnode" and "r:int". An empty text gives no parts
// at all, which lets a function declare no arguments.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// Maps the type word, already stripped of "[]", to its property type. The match is exact, and
// ptUnset is what tells ParseArguments that the word is unknown.
int ArgumentType(const std::string& type) {
    if (type == "int") return ptInt;
    if (type == "float") return ptFloat;
    if (type == "data") return ptData;
    if (type == "vnode") return ptVideoNode;
    if (type == "anode") return ptAudioNode;
    if (type == "vframe") return ptVideoFrame;
    if (type == "aframe") return ptAudioFrame;
    if (type == "func") return ptFunction;
    return ptUnset;
}

// Fills `function` from its argument string; the reason when it cannot.
std::optional<std::string> ParseArguments(VSPluginFunction& function) {
    const std::vector<std::string> items = Split(function.arguments, ';');
    // Each item reads name:type[:modifier...]. For example "planes:int[]:opt:empty" splits into
    // four parts and becomes an optional int array that may also be passed empty. An error returns
    // at once and leaves `function` partly filled, so the caller has to discard it.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::vector<std::string> parts = Split(items[i], ':');
        // A bare "any" is accepted as the last item alone; anywhere else it has one part and falls
        // into the invalid specifier error below. Since Split drops empty items, "clip:vnode;any;"
        // still counts as ending in "any".
        if (parts.size() == 1 && parts[0] == "any" && i + 1 == items.size()) {
            function.anyMore = true;
            continue;
        }
        if (parts.size() < 2) return "Invalid argument specifier '" + items[i] + "'";
        VSPluginFunction::Argument argument;
        argument.name = parts[0];
        if (!ValidName(argument.name)) return "Argument name '" + argument.name + "' contains illegal characters.";
        std::string type = parts[1];
        // Turns "int[]" into "int" plus the array flag. A type of just "[]" is too short for this
        // test, stays as it is and is then refused as an invalid type.
        if (type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
            argument.array = true;
            type.resize(type.size() - 2);
        }
        argument.type = ArgumentType(type);
        if (argument.type == ptUnset) return "Argument '" + argument.name + "' has invalid type '" + parts[1] + "'.";
        for (std::size_t m = 2; m < parts.size(); ++m) {
            if (parts[m] == "opt") {
                // "opt" lets the key be absent from a call, while "empty" lets it be present with
                // no values. The second has a meaning for arrays alone, so on a scalar it is
                // reported as an unknown modifier.
                argument.optional = true;
            } else if (parts[m] == "empty" && argument.array) {
                argument.empty = true;
            } else {
                return "Argument '" + argument.name + "' has unknown modifier '" + parts[m] + "'.";
            }
        }
        // Names have to be unique because CheckCall finds a declaration by its key and could not
        // tell two of the same name apart.
        for (const VSPluginFunction::Argument& earlier : function.parsed)
            if (earlier.name == argument.name) return "Argument '" + argument.name + "' was given twice.";
        function.parsed.push_back(argument);
    }
    return std::nullopt;
}

// ---- The plugin table ---------------------------------------------------------

int VS_CC PluginGetAPIVersion() noexcept { return VS_MAKE_VERSION(4, kCoreApiMinor); }

int VS_CC ConfigPlugin(const char* identifier, const char* pluginNamespace, const char* name, int pluginVersion,
                       int apiVersion, int flags, VSPlugin* plugin) noexcept {
    if (plugin->configured) Fatal("Attempted to configure plugin " + std::string(identifier) + " twice");
    if (flags != 0 && flags != pcModifiable) Fatal("Invalid flags passed to configPlugin by " + std::string(identifier));
    // Set before the version check, so a plugin refused for its version still counts as
    // configured. LoadPlugin then reports the version text and not that the plugin failed to
    // configure itself.
    plugin->configured = true;
    plugin->identifier = identifier ? identifier : "";
    plugin->pluginNamespace = pluginNamespace ? pluginNamespace : "";
    plugin->name = name ? name : "";
    plugin->version = pluginVersion;
    plugin->apiVersion = apiVersion;
    plugin->flags = flags;
    // The version comes in two forms: a plain major number below 0x10000, or the major in the
    // upper 16 bits and the minor in the lower. So 3 means 3.0 and is refused, 4 and 0x40000 both
    // mean 4.0 and pass, and 0x40001 means 4.1, which is above the core's minor of 0.
    const int major = apiVersion < 0x10000 ? apiVersion : apiVersion >> 16;
    const int minor = apiVersion < 0x10000 ? 0 : apiVersion & 0xFFFF;
    if (major != 4 || minor > kCoreApiMinor) {
        // The text is kept on the plugin because the 0 returned here goes to the plugin's own
        // entry function, which may ignore it. LoadPlugin reads the text once that function has
        // returned.
        plugin->refusal = "Core only supports API R4." + std::to_string(kCoreApiMinor) +
                          " but the loaded plugin requires API R" + std::to_string(major) + "." +
                          std::to_string(minor) + "; Filename: " + plugin->path + "; Name: " + plugin->name;
        return 0;
    }
    return 1;
}

// Serves both the table handed to a plugin while it loads and the general API table, so the same
// rules hold during and after loading. It returns 1 when the function was added and 0 when it was
// refused.
int VS_CC RegisterFunction(const char* name, const char* args, const char* returnType, VSPublicFunction argsFunc,
                           void* functionData, VSPlugin* plugin) noexcept {
    const std::string functionName = name ? name : "";
    // A refusal is logged as a warning and leaves the plugin's function list as it was, so one bad
    // registration does not undo the others or stop the load.
    const auto refuse = [&](const std::string& reason) {
        Log(plugin->core, mtWarning,
            "API MISUSE! Function '" + functionName + "' failed to register with error: " + reason);
        return 0;
    };
    // LoadPlugin sets readOnly after the entry function has returned, so this stops later
    // additions to a plugin that did not pass pcModifiable.
    if (plugin->readOnly) return refuse("Plugin " + plugin->identifier + " is read-only.");
    if (!plugin->configured) return refuse("Plugin is not configured.");
    if (!ValidName(functionName)) return refuse("Function name contains illegal characters.");
    for (const auto& existing : plugin->functions)
        if (existing->name == functionName) return refuse("Duplicate function registration.");
    auto function = std::make_unique<VSPluginFunction>();
    function->name = functionName;
    function->arguments = args ? args : "";
    function->returnType = returnType ? returnType : "";
    function->func = argsFunc;
    function->data = functionData;
    function->plugin = plugin;
    // The argument string is parsed before the function joins the list, so whatever a lookup finds
    // has a complete set of parsed arguments. On failure the unique_ptr frees the partly filled
    // object.
    if (const auto reason = ParseArguments(*function)) return refuse(*reason);
    plugin->functions.push_back(std::move(function));
    return 1;
}

// The table is built once, on the first call, and as a static it outlives the loading of a plugin.
// The pointer therefore stays good if a plugin keeps it. C++ guarantees that concurrent first
// calls initialise it a single time.
const VSPLUGINAPI* PluginApi() {
    static const VSPLUGINAPI api = [] {
        VSPLUGINAPI table{};
        table.getAPIVersion = PluginGetAPIVersion;
        table.configPlugin = ConfigPlugin;
        table.registerFunction = RegisterFunction;
        return table;
    }();
    return &api;
}

// ---- Plugins seen from the core -------------------------------------------------

VSPlugin* VS_CC GetPluginByID(const char* identifier, VSCore* core) noexcept {
    // LoadPlugin adds to the list under the same lock. The pointer returned stays valid after the
    // lock is gone even if the list grows, because it points at the object the unique_ptr owns and
    // not into the vector.
    const std::lock_guard<std::mutex> lock(core->lock);
    for (const auto& plugin : core->plugins)
        if (plugin->identifier == identifier) return plugin.get();
    return nullptr;
}

VSPlugin* VS_CC GetPluginByNamespace(const char* ns, VSCore* core) noexcept {
    const std::lock_guard<std::mutex> lock(core->lock);
    for (const auto& plugin : core->plugins)
        if (plugin->pluginNamespace == ns) return plugin.get();
    return nullptr;
}

// Walks the plugins in load order: null asks for the first, and each result is passed back in to
// get the next. Null comes back after the last one, for an empty list, and for a plugin that is
// not in the list.
VSPlugin* VS_CC GetNextPlugin(VSPlugin* plugin, VSCore* core) noexcept {
    const std::lock_guard<std::mutex> lock(core->lock);
    auto& plugins = core->plugins;
    if (!plugin) return plugins.empty() ? nullptr : plugins.front().get();
    // Comparing i + 1 with the size avoids size() - 1, which would wrap to a huge number for an
    // empty list.
    for (std::size_t i = 0; i + 1 < plugins.size(); ++i)
        if (plugins[i].get() == plugin) return plugins[i + 1].get();
    return nullptr;
}

// The text belongs to the plugin, so the caller must neither free it nor use it after the plugin
// is gone. The other getters that return text follow the same rule.
const char* VS_CC GetPluginName(VSPlugin* plugin) noexcept { return plugin->name.c_str(); }
const char* VS_CC GetPluginID(VSPlugin* plugin) noexcept { return plugin->identifier.c_str(); }
const char* VS_CC GetPluginNamespace(VSPlugin* plugin) noexcept { return plugin->pluginNamespace.c_str(); }

// The same walk as GetNextPlugin, over one plugin's functions in the order they were registered.
VSPluginFunction* VS_CC GetNextPluginFunction(VSPluginFunction* function, VSPlugin* plugin) noexcept {
    auto& functions = plugin->functions;
    if (!function) return functions.empty() ? nullptr : functions.front().get();
    for (std::size_t i = 0; i + 1 < functions.size(); ++i)
        if (functions[i].get() == function) return functions[i + 1].get();
    return nullptr;
}

VSPluginFunction* VS_CC GetPluginFunctionByName(const char* name, VSPlugin* plugin) noexcept {
    for (const auto& function : plugin->functions)
        if (function->name == name) return function.get();
    return nullptr;
}

const char* VS_CC GetPluginFunctionName(VSPluginFunction* function) noexcept { return function->name.c_str(); }
const char* VS_CC GetPluginFunctionArguments(VSPluginFunction* function) noexcept {
    return function->arguments.c_str();
}
const char* VS_CC GetPluginFunctionReturnType(VSPluginFunction* function) noexcept {
    return function->returnType.c_str();
}
const char* VS_CC GetPluginPath(const VSPlugin* plugin) noexcept { return plugin->path.c_str(); }
int VS_CC GetPluginVersion(const VSPlugin* plugin) noexcept { return plugin->version; }

// Types must match exactly and nothing is converted: an int given for a float argument is refused.
bool TypeFits(int declared, int given) { return declared == given; }

// The core's own check of a call before the plugin's function runs.
std::optional<std::string> CheckCall(const VSPluginFunction& function, const VSMap& args) {
    const std::string& name = function.name;
    // The first pass goes through what was given and the second through what was declared, so a
    // call with both an unknown key and a missing argument is reported for the unknown key.
    for (const VSMap::Entry& entry : args.entries) {
        const VSPluginFunction::Argument* declared = nullptr;
        for (const auto& argument : function.parsed)
            if (argument.name == entry.key) declared = &argument;
        if (!declared) {
            // With "any" declared, extra keys go through with no check of their type or count.
            // Declared names are still checked in full.
            if (function.anyMore) continue;
            return name + ": no argument(s) named " + entry.key;
        }
        if (!TypeFits(declared->type, entry.type)) return name + ": argument " + entry.key + " is not of the correct type";
        if (!declared->array && entry.Size() > 1)
            return name + ": argument " + entry.key + " is not of array type but more than one value was supplied";
        // The empty flag can be set on arrays alone, so a scalar key holding no values is refused
        // here too.
        if (entry.Size() == 0 && !declared->empty)
            return name + ": argument " + entry.key + " does not accept empty arrays";
    }
    // Presence is all that counts here. A required array passed with no values has passed the
    // first loop if it was declared "empty", and it satisfies this test as well.
    for (const auto& argument : function.parsed)
        if (!argument.optional && !args.Find(argument.name)) return name + ": argument " + argument.name + " is required";
    return std::nullopt;
}

// The result is a new map that the caller owns, on failure as well as on success. An unknown
// function or a refused call is reported through the map's error, and in both cases the plugin's
// function does not run.
VSMap* VS_CC Invoke(VSPlugin* plugin, const char* name, const VSMap* args) noexcept {
    auto* out = new VSMap();
    VSPluginFunction* function = GetPluginFunctionByName(name, plugin);
    if (!function) {
        out->error = "Function '" + std::string(name) + "' not found in " + plugin->pluginNamespace;
        return out;
    }
    if (const auto refusal = CheckCall(*function, *args)) {
        out->error = *refusal;
        return out;
    }
    function->func(args, out, function->data, plugin->core, Api());
    return out;
}

// ---- Script functions -------------------------------------------------------------

VSFunction* VS_CC CreateFunction(VSPublicFunction func, void* userData, VSFreeFunctionData free,
                                 VSCore* core) noexcept {
    auto* function = new VSFunction();
    function->func = func;
    function->userData = userData;
    function->free = free;
    function->core = core;
    // The function keeps the counters itself, so Release can lower the count of live functions
    // without going through the core.
    function->counters = core->counters;
    ++function->counters->functions;
    return function;
}

void VS_CC FreeFunction(VSFunction* function) noexcept {
    if (function) Release(function);
}

VSFunction* VS_CC AddFunctionRef(VSFunction* function) noexcept {
    AddRef(function);
    return function;
}

void VS_CC CallFunction(VSFunction* function, const VSMap* in, VSMap* out) noexcept {
    function->func(in, out, function->userData, function->core, Api());
}

}  // namespace

// Relaxed order is enough because the caller already holds a reference, so the object cannot
// disappear meanwhile and no other data depends on the new count.
void AddRef(VSFunction* function) { function->refs.fetch_add(1, std::memory_order_relaxed); }

void Release(VSFunction* function) {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire and release order makes what other threads did with the function visible before
    // it is destroyed.
    if (function->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The user data is freed while the function object still exists, since both the callback and
    // its argument are read from it. A function created without a free callback leaves its data
    // alone.
    if (function->free) function->free(function->userData);
    --function->counters->functions;
    delete function;
}

// Sets the entries for plugins and script functions and leaves the rest of the table untouched. An
// entry point added to this part of the code has to be assigned here to be reachable through the
// API.
void FillPluginEntries(VSAPI& api) {
    api.registerFunction = RegisterFunction;
    api.getPluginByID = GetPluginByID;
    api.getPluginByNamespace = GetPluginByNamespace;
    api.getNextPlugin = GetNextPlugin;
    api.getPluginName = GetPluginName;
    api.getPluginID = GetPluginID;
    api.getPluginNamespace = GetPluginNamespace;
    api.getNextPluginFunction = GetNextPluginFunction;
    api.getPluginFunctionByName = GetPluginFunctionByName;
    api.getPluginFunctionName = GetPluginFunctionName;
    api.getPluginFunctionArguments = GetPluginFunctionArguments;
    api.getPluginFunctionReturnType = GetPluginFunctionReturnType;
    api.getPluginPath = GetPluginPath;
    api.getPluginVersion = GetPluginVersion;
    api.invoke = Invoke;
    api.createFunction = CreateFunction;
    api.freeFunction = FreeFunction;
    api.addFunctionRef = AddFunctionRef;
    api.callFunction = CallFunction;
}

}  // namespace minivs::detail

namespace minivs {
namespace detail {

#if defined(_WIN32)

std::string CanonicalPath(const std::string& path) { return path; }

void* OpenLibrary(const std::string& path, std::string& error) {
    // The first call measures and the second converts. The size is passed without the terminating
    // null, so the length excludes it too and wide.c_str() supplies it.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    // The altered search path makes Windows look for the plugin's own dependencies in the plugin's
    // directory instead of the host program's.
    HMODULE library = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) error = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

#else

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    // Resolves links and relative parts. A bare "x.so" becomes a path with slashes, which dlopen
    // opens as that file instead of searching the library directories. When resolving fails, as
    // for a missing file, the path is kept so that dlopen reports the reason.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// As the real core opens plugins: lazily bound, not made global.
void* OpenLibrary(const std::string& path, std::string& error) {
    // Clears any earlier error, so the text read after a failure belongs to this dlopen.
    dlerror();
    void* library = dlopen(path.c_str(), RTLD_LAZY);
    if (!library) {
        const char* reason = dlerror();
        error = reason ? reason : "unknown reason";
    }
    return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

#endif

}  // namespace detail

// Returns an empty string on success and otherwise the reason. The path is loaded, the plugin's
// entry function configures it and registers its functions, and then the plugin joins the core's
// list or is unloaded again.
std::string LoadPlugin(VSCore* core, const std::string& path) {
    using namespace detail;
    const std::string file = CanonicalPath(path);
    std::string error;
    void* library = OpenLibrary(file, error);
    if (!library) return "Failed to load " + path + ". Error given: " + error;
    auto entry = reinterpret_cast<VSInitPlugin>(FindSymbol(library, "VapourSynthPluginInit2"));
#if defined(_WIN32)
    // 32-bit Windows decorates stdcall exports with a leading underscore and the size of the
    // arguments in bytes, here two pointers of 4 bytes each, hence "@8".
    if (!entry)
        entry = reinterpret_cast<VSInitPlugin>(FindSymbol(library, "_VapourSynthPluginInit2@8"));
#endif
    if (!entry) {
        CloseLibrary(library);
        return "No entry point found in " + path;
    }
    auto plugin = std::make_unique<VSPlugin>();
    plugin->core = core;
    plugin->path = file;
    plugin->library = library;
    // Runs without the core's lock. The lock is a plain mutex, so an entry function that looked up
    // another plugin would otherwise block on itself.
    entry(plugin.get(), PluginApi());

    // Copied out of the plugin because the text is still needed after plugin.reset() below.
    std::optional<std::string> refusal = plugin->refusal;
    if (!refusal && !plugin->configured) refusal = "Plugin " + path + " did not configure itself";
    if (!refusal) {
        // The search for duplicates and the push_back share one lock, so two loads at the same
        // time cannot both find an identifier free and both add it.
        const std::lock_guard<std::mutex> lock(core->lock);
        for (const auto& loaded : core->plugins) {
            // The identifier is tested first, so loading the same plugin twice is reported as
            // already loaded and not as a namespace clash.
            if (loaded->identifier == plugin->identifier) {
                refusal = "Plugin " + file + " already loaded (" + plugin->identifier + ") from " + loaded->path;
            } else if (loaded->pluginNamespace == plugin->pluginNamespace) {
                refusal = "Plugin load of " + file + " failed, namespace " + plugin->pluginNamespace +
                          " already populated by " + loaded->path;
            }
            if (refusal) break;
        }
        if (!refusal) {
            // Has to wait until the entry function is done, because RegisterFunction refuses a
            // read-only plugin. Moving the unique_ptr leaves the object where it is, so the plugin
            // pointers stored in its functions stay valid.
            plugin->readOnly = (plugin->flags & pcModifiable) == 0;
            core->plugins.push_back(std::move(plugin));
            return "";
        }
    }
    // The plugin's records go before the library, since they hold pointers to functions inside it.
    // If the same library was already loaded, closing drops just the extra reference.
    plugin.reset();
    CloseLibrary(library);
    return *refusal;
}

}  // namespace minivs
