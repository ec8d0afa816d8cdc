/*
 * Turns a parameter string into a list of Parameter records and fits a call's arguments to that
 * list. ParseParameters runs first, and BindArguments takes its result: it places positional
 * values by index, then named ones by name, and last checks that every unnamed parameter was
 * filled. Each defined value passes through Convert, which checks its type and may change its
 * representation. Failures come back as nullopt with a message in `error`, and nothing is kept
 * between calls.
 */
#include "parameter_binding.h"

#include <climits>
#include <cstring>
#include <vector>
#include <strings.h>

namespace minihost::detail {

namespace {

constexpr const char* kTypeCodes = "cifsb.";

const char* ParameterTypeName(char type) {
    switch (type) {
        case 'c': return "clip";
        case 'i': return "int";
        case 'f': return "float";
        case 's': return "string";
        case 'b': return "bool";
        default: return "any value";
    }
}

std::string TypeText(const Parameter& p) {
    std::string text = ParameterTypeName(p.type);
    if (p.array) text += p.atLeastOne ? " array of one or more" : " array";
    return text;
}

// Unnamed parameters are counted from one in messages, so index 0 reads "argument 1".
std::string Describe(const Parameter& p, std::size_t index) {
    if (p.name.empty()) return "argument " + std::to_string(index + 1);
    return "argument '" + p.name + "'";
}

// The value the function receives for one value of type `type`, or nullopt
// when `value` has a type the parameter does not take. Ints stay ints for a
// float when `keepInts` is set.
std::optional<AVSValue> ConvertValue(char type, const AVSValue& value, bool keepInts) {
    switch (type) {
        case 'c':
            // A value of clip type that holds a null clip is refused too.
            if (value.IsClip() && value.AsClip()) return value;
            return std::nullopt;
        case 'i':
            if (!value.IsInt()) return std::nullopt;
            // IsInt also holds for longs. A plain int passes unchanged, while a long is narrowed
            // only if it fits: 2147483647 becomes an int, 2147483648 is refused.
            if (!value.IsLongStrict()) return value;
            if (value.AsLong(0) < INT_MIN || value.AsLong(0) > INT_MAX) return std::nullopt;
            return AVSValue(static_cast<int>(value.AsLong(0)));
        case 'f':
            if (!value.IsFloat()) return std::nullopt;
            // IsFloat accepts ints and longs as well, so without this test they would all become
            // doubles below. A long in a float array therefore stays a long.
            if (keepInts && value.IsInt()) return value;
            return AVSValue(value.AsDblDef(0.0));
        case 's':
            if (value.IsString() && value.AsString(nullptr) != nullptr) return value;
            return std::nullopt;
        case 'b':
            if (value.IsBool()) return value;
            return std::nullopt;
        default:
            return value;
    }
}

// A single value passed to an array parameter arrives as an array of one;
// an array is checked element by element.
std::optional<AVSValue> ConvertArray(const Parameter& p, const AVSValue& value) {
    std::vector<AVSValue> elements;
    const int count = value.IsArray() ? value.ArraySize() : 1;
    for (int i = 0; i < count; ++i) {
        const AVSValue& element = value.IsArray() ? value[i] : value;
        std::optional<AVSValue> converted = ConvertValue(p.type, element, true);
        if (!converted) return std::nullopt;
        elements.push_back(*converted);
    }
    if (p.atLeastOne && elements.empty()) return std::nullopt;
    // The array value makes its own deep copy, so the local vector may go away on return. More
    // than 32767 elements make that copy throw AvisynthError instead of giving nullopt.
    return AVSValue(elements.data(), static_cast<int>(elements.size()));
}

std::optional<AVSValue> Convert(const Parameter& p, const AVSValue& value) {
    return p.array ? ConvertArray(p, value) : ConvertValue(p.type, value, false);
}

}  // namespace

const char* TypeNameOf(const AVSValue& value) {
    if (!value.Defined()) return "void";
    if (value.IsClip()) return "clip";
    if (value.IsBool()) return "bool";
    // The order matters: IsInt is also true for a long, and IsFloat for both, so the narrower
    // tests must come first.
    if (value.IsLongStrict()) return "long";
    if (value.IsInt()) return "int";
    if (value.IsFloat()) return "float";
    if (value.IsString()) return "string";
    if (value.IsArray()) return "array";
    return "unknown";
}

std::optional<std::vector<Parameter>> ParseParameters(const char* params, std::string* error) {
    std::vector<Parameter> result;
    if (!params) {
        *error = "no parameter string";
        return std::nullopt;
    }
    // The body advances `p` itself, one parameter per pass. "c[first]i*" gives an unnamed clip,
    // then an int array named "first".
    for (const char* p = params; *p;) {
        Parameter parameter;
        if (*p == '[') {
            const char* close = std::strchr(p, ']');
            // Both a missing bracket and the empty name "[]" are refused, so an empty name in the
            // result can only mean that none was written.
            if (!close || close == p + 1) {
                *error = std::string("malformed name in parameter string \"") + params + "\"";
                return std::nullopt;
            }
            parameter.name.assign(p + 1, close);
            p = close + 1;
        }
        // strchr also finds the terminating null, so the end of the string needs its own test;
        // "[x]" with no type after it is caught here.
        if (*p == '\0' || !std::strchr(kTypeCodes, *p)) {
            *error = std::string("parameter string \"") + params + "\" has no valid type code at offset " +
                     std::to_string(p - params) + " (this host knows c i f s b .)";
            return std::nullopt;
        }
        parameter.type = *p++;
        if (*p == '*' || *p == '+') {
            parameter.array = true;
            parameter.atLeastOne = *p == '+';
            ++p;
            if (parameter.type == '.' && *p != '\0') {
                *error = std::string("parameter string \"") + params +
                         "\" has an untyped array before its end; only the last parameter may be one";
                return std::nullopt;
            }
        }
        result.push_back(std::move(parameter));
    }
    return result;
}

std::optional<std::vector<AVSValue>> BindArguments(const std::vector<Parameter>& params,
                                                   const std::vector<AVSValue>& positional,
                                                   const std::vector<NamedArg>& named, std::string* error) {
    // Every slot starts void and stays so unless a value is placed in it, which is how an omitted
    // optional argument reaches the function.
    std::vector<AVSValue> args(params.size());
    std::vector<bool> given(params.size(), false);

    if (positional.size() > params.size()) {
        *error = "too many arguments (" + std::to_string(positional.size()) + " given, at most " +
                 std::to_string(params.size()) + ")";
        return std::nullopt;
    }
    // Stores the value and marks the slot only after the conversion has succeeded.
    auto place = [&](std::size_t index, const AVSValue& value) {
        std::optional<AVSValue> converted = Convert(params[index], value);
        if (!converted) {
            *error = Describe(params[index], index) + " must be " + TypeText(params[index]) + ", not " +
                     TypeNameOf(value);
            return false;
        }
        args[index] = *converted;
        given[index] = true;
        return true;
    };

    for (std::size_t i = 0; i < positional.size(); ++i) {
        // A void value is the same as leaving the argument out.
        if (positional[i].Defined() && !place(i, positional[i])) return std::nullopt;
    }
    for (const NamedArg& arg : named) {
        std::size_t index = params.size();
        for (std::size_t i = 0; i < params.size(); ++i) {
            // Names match regardless of case and the first match wins. Unnamed parameters are
            // skipped, so they can only be filled by position.
            if (!params[i].name.empty() && strcasecmp(params[i].name.c_str(), arg.name.c_str()) == 0) {
                index = i;
                break;
            }
        }
        if (index == params.size()) {
            *error = "no argument named '" + arg.name + "'";
            return std::nullopt;
        }
        // This comes before the test for void, so naming an already filled parameter fails even
        // with a void value. A void positional leaves its slot unmarked, and a named argument may
        // still fill it.
        if (given[index]) {
            *error = Describe(params[index], index) + " given twice";
            return std::nullopt;
        }
        if (arg.value.Defined() && !place(index, arg.value)) return std::nullopt;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        // An unnamed array parameter must be given as well, even one that accepts zero elements;
        // an explicit empty array satisfies it.
        if (params[i].name.empty() && !given[i]) {
            *error = Describe(params[i], i) + " (" + TypeText(params[i]) + ") is required";
            return std::nullopt;
        }
    }
    return args;
}

}  // namespace minihost::detail
