// The state of an Environment, shared by the files that implement it.
#ifndef VELOCITOR_MINIMAL_HOST_ENVIRONMENT_STATE_H
#define VELOCITOR_MINIMAL_HOST_ENVIRONMENT_STATE_H

#include "parameter_binding.h"

#include <velocitor/minimal_host.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <strings.h>

namespace minihost::detail {

struct CaseInsensitiveLess {
    bool operator()(const char* a, const char* b) const { return strcasecmp(a, b) < 0; }
};

// Keyed by the first name pointer given for a variable; later names are
// only compared with it, never stored.
using VariableTable = std::map<const char*, AVSValue, CaseInsensitiveLess>;

struct RegisteredFunction {
    FunctionInfo info;
    std::vector<Parameter> params;
};

struct LoadedPlugin {
    std::string path;
    void* handle;
    std::string description;
};

}  // namespace minihost::detail

namespace minihost {

struct Environment::Impl {
    explicit Impl(int version) : interface_version(version) {}

    std::atomic<int> interface_version;

    std::mutex strings_mutex;
    std::vector<std::unique_ptr<char[]>> saved_strings;

    mutable std::mutex variables_mutex;
    detail::VariableTable variables;
    detail::VariableTable globals;

    mutable std::mutex functions_mutex;
    std::vector<detail::RegisteredFunction> functions;

    std::mutex plugins_mutex;
    std::vector<detail::LoadedPlugin> plugins;

    std::mutex kept_mutex;
    std::vector<std::shared_ptr<void>> kept;

    mutable std::mutex records_mutex;
    std::vector<const char*> property_calls;
    std::vector<int> check_version_calls;
};

}  // namespace minihost

#endif  // VELOCITOR_MINIMAL_HOST_ENVIRONMENT_STATE_H
