// How wide a line of the plot's text is. The widths are those of DejaVu
// Sans, the plot's first font, rounded up per kind of character, so that a
// text laid out with them fits also where a viewer's font runs a little
// wider.
#ifndef VELOCITOR_PLAN_TEXT_METRICS_H
#define VELOCITOR_PLAN_TEXT_METRICS_H

#include <string>
#include <string_view>
#include <vector>

namespace velocitor::plan {

// Width in pixels of `text` (UTF-8) at `fontSize` pixels.
double TextWidth(std::string_view text, double fontSize, bool bold = false);

// The words of `text` filled into lines no wider than `width`; a word wider
// than that stands on a line of its own.
std::vector<std::string> WrapToWidth(const std::string& text, double width, double fontSize, bool bold = false);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_TEXT_METRICS_H
