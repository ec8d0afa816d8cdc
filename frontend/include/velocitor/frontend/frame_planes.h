// Which planes of a frame a blend goes over, and how their samples are
// stored, from what every host says of a clip's format: planar or packed,
// RGB or not, its number of components and the bytes of a component.
// Packed formats (RGB24/32/48/64, YUY2) are one plane blended component by
// component: their alpha and RGB32's fourth byte blend like any other.
#ifndef VELOCITOR_FRONTEND_FRAME_PLANES_H
#define VELOCITOR_FRONTEND_FRAME_PLANES_H

#include <array>
#include <cstddef>

#include "velocitor/frontend/frame_blend.h"

namespace velocitor {

// A plane by what it holds; each glue names it with its host's constant.
enum class PlaneRole { Packed, Y, U, V, G, B, R, A };

struct FrameFormat {
    bool planar = false;
    bool rgb = false;
    int components = 0;     // 1 for Y, 4 with alpha, 3 otherwise
    int componentSize = 1;  // bytes: 1, 2 or 4
};

struct FramePlanes {
    std::array<PlaneRole, 4> roles{};
    std::size_t count = 0;
    SampleType type = SampleType::Integer8;
};

FramePlanes PlanesOf(const FrameFormat& format);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_FRAME_PLANES_H
