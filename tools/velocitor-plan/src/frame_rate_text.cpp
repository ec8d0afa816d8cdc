/*
 * Turns frame rate text into a fraction by splitting it and handing the pieces to one strict digit
 * parser. A point sends the text down the decimal path, which tries a whole number, then the NTSC
 * rates, then the exact reduced fraction. Without a point it is an integer with an optional
 * denominator after a slash. A failure at any step gives an empty optional, not a partly filled
 * rate.
 */
#include "frame_rate_text.h"

#include <array>
#include <charconv>
#include <limits>
#include <numeric>

namespace velocitor::plan {

namespace {

constexpr std::size_t kMostDecimals = 9;  // 10^9 still fits a 32-bit denominator
constexpr std::array<std::uint64_t, 3> kNtscNumerators{24000, 30000, 60000};
constexpr std::uint64_t kNtscDenominator = 1001;

template <typename Unsigned>
bool ParseDigits(std::string_view text, Unsigned& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && stop == end;
}

std::optional<FrameRate> ParseDecimal(std::string_view whole, std::string_view fraction) {
    std::uint64_t wholeValue = 0;
    std::uint64_t fractionValue = 0;
    if (fraction.size() > kMostDecimals || !ParseDigits(whole, wholeValue) || !ParseDigits(fraction, fractionValue)) {
        return std::nullopt;
    }
    if (wholeValue > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    // This has to come before the NTSC loop: 24.0 is written as 240 tenths, and 24000/1001 also
    // rounds to 240 tenths.
    if (fractionValue == 0) return FrameRate{static_cast<std::uint32_t>(wholeValue), 1, true};

    std::uint64_t scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    const std::uint64_t written = wholeValue * scale + fractionValue;  // below 2^32 x 10^9 < 2^62
    for (std::uint64_t numerator : kNtscNumerators) {
        // numerator / 1001 rounded to the written digits, halves up (no NTSC
        // rate lies on a half): at most 60000 x 10^9 x 2, far inside 64 bits.
        const std::uint64_t rounded = (numerator * scale * 2 + kNtscDenominator) / (2 * kNtscDenominator);
        // For 29.97 the scale is 100 and written is 2997; (30000 x 100 x 2 + 1001) / 2002 is 2997
        // as well, so the result is 30000/1001.
        if (rounded == written) {
            return FrameRate{static_cast<std::uint32_t>(numerator), static_cast<std::uint32_t>(kNtscDenominator), true};
        }
    }
    const std::uint64_t divisor = std::gcd(written, scale);
    const std::uint64_t numerator = written / divisor;
    // A whole part that fits can still give a numerator that does not: 4294967295.5 reduces to
    // 8589934591/2 and is refused.
    if (numerator > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return FrameRate{static_cast<std::uint32_t>(numerator), static_cast<std::uint32_t>(scale / divisor), true};
}

}  // namespace

std::optional<FrameRate> ParseFrameRate(std::string_view text) {
    const std::size_t point = text.find('.');
    if (point != std::string_view::npos) return ParseDecimal(text.substr(0, point), text.substr(point + 1));
    FrameRate rate;
    const std::size_t slash = text.find('/');
    if (!ParseDigits(text.substr(0, slash), rate.numerator)) return std::nullopt;
    if (slash != std::string_view::npos && !ParseDigits(text.substr(slash + 1), rate.denominator)) return std::nullopt;
    return rate;
}

}  // namespace velocitor::plan
