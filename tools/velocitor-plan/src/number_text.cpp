/*
 * Formats numbers with std::to_chars, which ignores the locale, so the decimal sign is a point on
 * every system. Trimmed shortens what Fixed returns, while RoundTrip and Shortest let to_chars
 * choose the digits.
 */
#include "number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace velocitor::plan {

std::string Frames(long long count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value)) return "-";
    // Large enough for any double in fixed notation with the decimals asked.
    std::array<char, 400> text{};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) return "?";
    std::string result(text.data(), end);
    // With three decimals -0.0004 comes out as -0.000 and loses its sign; -0.001 has another digit
    // and keeps it.
    if (result.size() > 1 && result[0] == '-' && result.find_first_not_of("-0.") == std::string::npos) {
        result.erase(0, 1);  // -0.000 reads as a sign that is not there
    }
    return result;
}

std::string Trimmed(double value, int decimals) {
    std::string text = Fixed(value, decimals);
    // Without a point the zeros belong to the whole number: trimming 100 would leave 1.
    if (text.find('.') == std::string::npos) return text;
    text.erase(text.find_last_not_of('0') + 1);
    // 3.000 has become "3." by now, so the point goes too.
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string RoundTrip(double value) {
    std::array<char, 64> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) return "?";
    return std::string(text.data(), end);
}

std::string Shortest(float value) {
    std::array<char, 64> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) return "?";
    return std::string(text.data(), end);
}

}  // namespace velocitor::plan
