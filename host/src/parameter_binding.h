// Parameter strings ("c[first_frame]i[scale]f...") and the binding of a
// call's positional and named arguments to them.
#ifndef VELOCITOR_MINIMAL_HOST_PARAMETER_BINDING_H
#define VELOCITOR_MINIMAL_HOST_PARAMETER_BINDING_H

#include <velocitor/minimal_host.h>

#include <optional>
#include <string>
#include <vector>

namespace minihost::detail {

struct Parameter {
    std::string name;  // empty: positional only, and required
    char type;         // one of c i f s b . (for an array: its elements' type)
    // A script array of `type` values: "i*" (zero or more), "i+" (one or
    // more). Untyped ones (".*", ".+") may only stand last.
    bool array = false;
    bool atLeastOne = false;
};

// The parameters, or nullopt with `error` set when the string is malformed
// or uses a feature this host lacks.
std::optional<std::vector<Parameter>> ParseParameters(const char* params, std::string* error);

// One value per parameter (void where an optional one is absent), or nullopt
// with `error` set to why the call does not fit. Ints given for floats come
// out as doubles, longs given for ints as ints. An array parameter gets an
// array: of the values given, or of one for a single value, each checked
// and converted as for a parameter of its type, except that ints in a float
// array stay ints (as the real host leaves them); `[]` is an empty array.
std::optional<std::vector<AVSValue>> BindArguments(const std::vector<Parameter>& params,
                                                   const std::vector<AVSValue>& positional,
                                                   const std::vector<NamedArg>& named, std::string* error);

// "void", "clip", "int", ... for messages.
const char* TypeNameOf(const AVSValue& value);

}  // namespace minihost::detail

#endif  // VELOCITOR_MINIMAL_HOST_PARAMETER_BINDING_H
