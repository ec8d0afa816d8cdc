/*
 * Translates between ease names and values by searching kEaseNames, so that table alone decides
 * what is accepted and what the refusal lists.
 */
#include "velocitor/frontend/ease.h"

#include <stdexcept>

namespace velocitor {

std::string KnownEaseNames() {
    std::string names;
    for (std::size_t i = 0; i < kEaseNames.size(); ++i) {
        // Three names a, b, c become "a", "b" or "c".
        if (i > 0) names += i + 1 == kEaseNames.size() ? " or " : ", ";
        names += '"';
        names += kEaseNames[i].name;
        names += '"';
    }
    return names;
}

RampEase EaseNamed(std::string_view name) {
    for (const EaseName& known : kEaseNames) {
        if (known.name == name) return known.ease;
    }
    throw std::invalid_argument("ease must be " + KnownEaseNames() + " (got \"" + std::string(name) + "\")");
}

std::string_view NameOfEase(RampEase ease) {
    for (const EaseName& known : kEaseNames) {
        if (known.ease == ease) return known.name;
    }
    // A value missing from the table gives an empty name, not an exception.
    return {};
}

}  // namespace velocitor
