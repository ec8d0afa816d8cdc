// An SVG picture rendered to PNG in this process, with librsvg and cairo.
#ifndef VELOCITOR_PLAN_PNG_RENDER_H
#define VELOCITOR_PLAN_PNG_RENDER_H

#include <string>

namespace velocitor::plan {

// The PNG file's bytes for `svg`, drawn at its own size in pixels. Throws
// std::runtime_error saying why when the SVG cannot be read or drawn.
std::string RenderPng(const std::string& svg);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_PNG_RENDER_H
