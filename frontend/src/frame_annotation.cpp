#include "velocitor/frontend/frame_annotation.h"

#include <charconv>
#include <system_error>

namespace velocitor {
namespace {

constexpr int kMultiplierDecimals = 17;

// std::to_chars ignores the locale, where printf's "%.17f" would write a
// decimal comma under some of them.
void AppendFixed(std::string& text, double value) {
    // The longest finite double in fixed notation: sign, 309 integer digits,
    // the point and the decimals.
    char digits[1 + 309 + 1 + kMultiplierDecimals];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                                      kMultiplierDecimals);
    if (result.ec == std::errc()) text.append(digits, result.ptr);
}

}  // namespace

std::string FrameVariableText(int sourceFrame, double multiplier, std::string_view section) {
    std::string text = "frame:";
    char frameDigits[16];
    text.append(frameDigits, std::to_chars(frameDigits, frameDigits + sizeof frameDigits, sourceFrame).ptr);
    text += ":multiplier:";
    AppendFixed(text, multiplier);
    text += ":section:";
    text += section;
    return text;
}

}  // namespace velocitor
