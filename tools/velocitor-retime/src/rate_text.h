// Frame rates in messages.
#ifndef VELOCITOR_RETIME_TOOL_RATE_TEXT_H
#define VELOCITOR_RETIME_TOOL_RATE_TEXT_H

#include <string>

#include "libav.h"

namespace velocitor::retime_tool {

// "24 fps", "30000/1001 fps (29.970)".
std::string RateText(AVRational rate);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_RATE_TEXT_H
