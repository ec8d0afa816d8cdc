// Several speed ramps on one clip, each landing exactly on its last frame.
//
// A chain of k ramps is k VelocitorCore ramps laid end to end. Ramp i is the
// ramp of the rest of the clip that ramp i - 1 has not played: with a0 = 0,
// ramp i is VelocitorCore on a clip of N - a(i-1) frames, from first - a(i-1)
// to last - a(i-1), starting at the speed the ramp before it ended at (the
// chain's start multiplier for the first ramp), and
// a(i) = a(i-1) + its afterStartIn = last + round(its end multiplier): the
// source frame the rest after ramp i starts at.
//
// The output is ramp 1's output frames 0 to its downEndOut, then ramp 2's
// frames 0 to its downEndOut, ..., then all of ramp k's output frames; each
// piece's source frames are shifted by its a(i-1). A ramp's "before" section
// at speed s continues exactly where the previous ramp's "after" section at
// the same speed would have gone, so the pieces join without a seam; the one
// exception is VelocitorCore's own rule for a ramp that starts on its clip's
// first frame with a ramp up of no frames (its upEndIn is raised to 0): a
// ramp i >= 2 that starts exactly at a(i-1) that way begins its full speed at
// a(i-1) + round(F). One ramp gives exactly VelocitorCore's frames.
//
// Between two ramps the frames are the next ramp's "before" frames (at the
// previous ramp's end multiplier); "after" appears only after the last ramp.
// Ramp numbers count from 1: 0 before the first ramp's ramp up, i inside
// ramp i and between it and ramp i + 1.
//
// The picture's curve of a chain is PictureCurve(chain)
// (velocitor/picture_curve.h); its sound follows it: SyncedAudioTimeline(
// chain, ...) (velocitor/synced_audio.h).
#ifndef VELOCITOR_CHAIN_H
#define VELOCITOR_CHAIN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "velocitor/core.h"
#include "velocitor/export.h"

// One ramp of a chain, in frame numbers of the whole clip. Its start
// multiplier is the end multiplier of the ramp before it.
struct ChainedRamp {
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 0;
    double fullMultiplier = 2.0;
    double upSeconds = 0.0;
    double downSeconds = 0.0;
    double endMultiplier = 1.0;
    RampEase ease = RampEase::Linear;
};

// Ramp i's share of the chain: its VelocitorCore on the rest of the clip,
// and where its piece lies in the chain's output and source.
struct ChainPiece {
    VelocitorCore core;
    std::int32_t inputStart;   // a(i-1): source frame 0 of the core is this frame of the clip
    std::int32_t outputStart;  // the chain's output frame of the core's output frame 0
    std::int32_t outputEnd;    // the piece's last output frame (the chain's last for the last ramp)
};

// A computed chain: a plain value, computed once and then only read; the
// lookups are safe to call from several threads at once.
class VELOCITOR_CORE_API VelocitorChain {
public:
    // No ramp and no frames; every lookup answers frame 0, multiplier 0,
    // section "before", ramp 0.
    VelocitorChain();

    // Computes every ramp's core. Throws std::invalid_argument, the ramp's
    // number counted from 1 first where one is meant ("ramp 2: ..."), with
    // frame numbers of the clip: for no ramp; for a ramp that starts before
    // the previous one has ended (firstFrame < a(i-1)); for what
    // VelocitorCore refuses for a ramp ("ramp 2: Ramps cannot overlap! ...");
    // for a ramp other than the last whose piece would be empty or end before
    // its own ramp up does (downEndOut < upEndOut); and when the chain's
    // output has more frames than a frame number holds.
    VelocitorChain(std::int32_t inputFrameCount, double framesPerSecond, double startMultiplier,
                   const std::vector<ChainedRamp>& ramps, std::int64_t samplesPerFrame);

    VelocitorChain(const VelocitorChain& other);
    VelocitorChain& operator=(const VelocitorChain& other);
    ~VelocitorChain();

    // Source frame (of the whole clip), multiplier in effect and section name
    // of output frame n, as VelocitorCore::GetAdjustedFrameProperties names
    // them. Accepts any n; results beyond the 32-bit range saturate.
    std::tuple<int, double, std::string> GetAdjustedFrameProperties(std::int32_t n) const;

    // The number of the ramp output frame n belongs to: 0 before the first
    // ramp's ramp up, i from ramp i's ramp up up to ramp i + 1's.
    int GetRampNumber(std::int32_t n) const;

    std::int32_t InputFrameCount() const;
    // The sum of the pieces' frames.
    std::int32_t OutputFrameCount() const;
    double StartMultiplier() const;

    // The ramps' pieces in order: Pieces()[i] is ramp i + 1's.
    const std::vector<ChainPiece>& Pieces() const;

    // Index into Pieces() of the piece holding output frame n: the first for
    // n before the output, the last for n after it; 0 for an empty chain.
    std::size_t PieceIndexOf(std::int32_t n) const;

private:
    VELOCITOR_CORE_LOCAL void IndexPieces();

    std::vector<ChainPiece> pieces_;
    // The pieces' output starts, apart from the pieces, for the search;
    // and for each stretch of 2^bucketShift_ output frames from 0 on, the
    // piece its first frame lies in, so that a search covers only the few
    // pieces starting inside one stretch.
    std::vector<std::int32_t> outputStarts_;
    std::vector<std::uint32_t> bucketPieces_;
    int bucketShift_;
    std::int32_t inputFrameCount_;
    std::int32_t outputFrameCount_;
    double startMultiplier_;
};

#endif  // VELOCITOR_CHAIN_H
