/*
 * Prints a rate over 1 as a plain integer, any other as its fraction and rounded value.
 */
#include "rate_text.h"

#include "number_text.h"

namespace velocitor::retime_tool {

std::string RateText(AVRational rate) {
    if (rate.den == 1) return std::to_string(rate.num) + " fps";
    return std::to_string(rate.num) + "/" + std::to_string(rate.den) + " fps (" + plan::Fixed(av_q2d(rate), 3) + ")";
}

}  // namespace velocitor::retime_tool
