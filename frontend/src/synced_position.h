// The synced timeline's exact position and local speed at an output sample:
// the value spf * P(s / spf) of the piece holding s, in source samples,
// evaluated in the order synced_audio.h gives, before any rounding; and its
// slope there, source samples per output sample.
#ifndef VELOCITOR_SYNCED_POSITION_H
#define VELOCITOR_SYNCED_POSITION_H

#include <cstdint>

#include "velocitor/synced_audio.h"

namespace velocitor::detail {

struct ExactPosition {
    double position;  // source samples, not rounded
    double speed;     // dP/ds
};

// s - reference as a double, also where the difference does not fit 64 bits.
// (The timeline's own lookup forms it the same way.) Named apart from the
// core's StepsFrom(start, x) in this namespace, which takes its arguments the
// other way round: two inline functions of one signature are one function to
// the linker, and an unoptimised build would call the wrong one.
inline double SamplesPastReference(std::int64_t s, std::int64_t reference) {
    const bool overflows = (reference < 0 && s > INT64_MAX + reference) || (reference > 0 && s < INT64_MIN + reference);
    if (!overflows) return static_cast<double>(s - reference);
    return static_cast<double>(s) - static_cast<double>(reference);
}

// A piece of a smooth ramp is evaluated by the timeline itself.
inline ExactPosition PositionOnPiece(const SyncedAudioTimeline& timeline, const SyncedAudioPiece& p,
                                     std::int64_t s) {
    if (p.kind != SyncedAudioPieceKind::Polynomial) {
        const SyncedAudioPosition exact = timeline.ExactPositionAt(s);
        return {exact.position, exact.speed};
    }
    const double w = p.descending ? SamplesPastReference(p.reference, s) : SamplesPastReference(s, p.reference);
    const double inner = p.b + w * p.c;
    const double value = p.descending ? p.a - w * inner : p.a + w * inner;
    // d/ds of a + w (b + w c) with dw/ds = 1, and of a - w (b + w c) with
    // dw/ds = -1: both b + 2 w c.
    return {value, p.b + 2.0 * w * p.c};
}

}  // namespace velocitor::detail

#endif  // VELOCITOR_SYNCED_POSITION_H
