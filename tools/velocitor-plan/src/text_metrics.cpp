#include "text_metrics.h"

#include <cctype>
#include <sstream>

namespace velocitor::plan {

namespace {

// Advance widths in em. DejaVu Sans gives digits 0.636, most lower-case
// letters 0.55 to 0.64, capitals up to 0.86 and m, w, M, W up to 0.99;
// each class is taken at or above its widest member.
constexpr double kNarrowEm = 0.42;  // i j l f t r and punctuation
constexpr double kSpaceEm = 0.35;
constexpr double kCommonEm = 0.66;  // digits, most lower-case letters
constexpr double kCapitalEm = 0.84;
constexpr double kWideEm = 1.0;     // m w M W, and any character beyond ASCII
constexpr double kBoldFactor = 1.12;

double CharacterEm(unsigned char c) {
    if (c == ' ') return kSpaceEm;
    if (c == 'm' || c == 'w' || c == 'M' || c == 'W') return kWideEm;
    if (std::string_view("ijlftr.,:;'|!()[]/-\"").find(static_cast<char>(c)) != std::string_view::npos) {
        return kNarrowEm;
    }
    if (std::isupper(c)) return kCapitalEm;
    return kCommonEm;
}

}  // namespace

double TextWidth(std::string_view text, double fontSize, bool bold) {
    double em = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            em += CharacterEm(c);
        } else if ((c & 0xc0) != 0x80) {
            em += kWideEm;  // the first byte of a multi-byte character
        }
    }
    return em * fontSize * (bold ? kBoldFactor : 1.0);
}

std::vector<std::string> WrapToWidth(const std::string& text, double width, double fontSize, bool bold) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word;
    std::string line;
    while (words >> word) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(longer, fontSize, bold) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

}  // namespace velocitor::plan
