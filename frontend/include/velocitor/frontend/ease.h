// The names a call gives the ease of its ramps: "linear" or "smooth", case
// for case. The refusal of any other name lists them, from the one list.
#ifndef VELOCITOR_FRONTEND_EASE_H
#define VELOCITOR_FRONTEND_EASE_H

#include <array>
#include <string>
#include <string_view>

#include "velocitor/core.h"

namespace velocitor {

struct EaseName {
    std::string_view name;
    RampEase ease;
};

// In the order the refusal names them; the first is the default.
inline constexpr std::array<EaseName, 2> kEaseNames{{{"linear", RampEase::Linear}, {"smooth", RampEase::Smooth}}};

// The ease of that name. Throws std::invalid_argument for any other text
// (the empty one too): `ease must be "linear" or "smooth" (got "Smooth")`.
RampEase EaseNamed(std::string_view name);

// The name of an ease of the list.
std::string_view NameOfEase(RampEase ease);

// `"linear" or "smooth"`: the known names as the refusal lists them.
std::string KnownEaseNames();

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_EASE_H
