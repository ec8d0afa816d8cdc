/*
 * Lists a frame format's planes in order, with their sample type; a packed format has a single
 * plane, and a planar one gains planes with its component count.
 */
#include "velocitor/frontend/frame_planes.h"

namespace velocitor {

FramePlanes PlanesOf(const FrameFormat& format) {
    FramePlanes planes;
    // Component sizes other than 4 and 2 are treated as 8-bit.
    planes.type = format.componentSize == 4   ? SampleType::Float32
                  : format.componentSize == 2 ? SampleType::Integer16
                                              : SampleType::Integer8;
    const auto add = [&](PlaneRole role) { planes.roles[planes.count++] = role; };
    if (!format.planar) {
        add(PlaneRole::Packed);
        return planes;
    }
    add(format.rgb ? PlaneRole::G : PlaneRole::Y);
    if (format.components >= 3) {
        add(format.rgb ? PlaneRole::B : PlaneRole::U);
        add(format.rgb ? PlaneRole::R : PlaneRole::V);
    }
    if (format.components >= 4) add(PlaneRole::A);
    return planes;
}

}  // namespace velocitor
