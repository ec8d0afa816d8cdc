// Audio that stays with the picture: a sample timeline that follows the frame
// timeline of a computed VelocitorCore.
//
// The core's own sample timeline is built independently of its frames, from
// the host's samples per frame rounded down and with its own rounding of each
// section. Where a frame does not hold a whole number of samples (48 kHz at
// 30000/1001 fps is 1601.6 samples a frame) its boundaries fall a little
// earlier every frame, and after a long ramp the sound is audibly off the
// picture. SyncedAudioTimeline instead places the sound at the source
// position the picture is at, on the picture's curve C
// (velocitor/picture_curve.h, which P below is), at the exact samples per
// frame spf = rate * fps_denominator / fps_numerator:
//
//  - P(n), for an integer output frame n, is the frame lookup's source
//    position before its final rounding: the section's source start plus its
//    steps times its speed (the anchor itself for a one-frame ramp; the ramp
//    down's average speed is never used when the ramp down has one frame).
//  - For output sample s, x = s / spf and k = floor(x). Where frames k and
//    k + 1 lie in the same section, P(x) is that section's formula at x;
//    otherwise (the frame before a section starts) P(x) runs on a straight
//    line from P(k) to P(k + 1).
//  - Where P(k + 1) <= P(k) (the picture stands still or steps back, as at
//    end_multiplier 0.4 or full_multiplier 0.25), the sound runs on a straight
//    line from P(k) at frame k to P(j), j the first later frame with
//    P(j) > P(k) (a bridge): it never plays backward and never stops. Up to
//    frame j - 1 the picture shows round(P(k)); where the line would pass
//    round(P(k)) + 0.5 before j (leading the picture by more than half a
//    frame), it is bent there: straight to round(P(k)) + 0.5 at frame j - 1,
//    then straight on to P(j).
//  - Where a section's formula itself would fall between two frames (a ramp
//    down so short against its snapped full-speed end that its speed starts
//    below zero), the frames there are joined by straight lines and bridges
//    as above, so that the sound never plays backward inside a frame either.
//  - The source sample is spf * P(x), rounded to the nearest sample, halves
//    away from zero; results beyond the 64-bit range saturate.
//
//  - On a smooth ramp (RampEase::Smooth) the section's formula is the frame
//    lookup's smooth formula at the fractional step x - upStartOut (or
//    downEndOut - x). Where its speed comes so close to zero that rounding
//    could make it fall between two samples (or its numbers grow beyond the
//    range in which that can be ruled out), the frames of a ramp of up to
//    65536 frames are joined by straight lines and bridges instead: there
//    alone the sound leaves the picture's curve between frames. (A longer
//    ramp follows its formula all the same; it fails the test only at speeds
//    or lengths far beyond any real clip's.)
//
// Evaluation order. The line of output samples is cut into pieces (sections,
// the frames between them, bridges). On a piece of the kind Polynomial,
// spf * P(s / spf) is one polynomial of degree at most 2 in s, stored as a
// SyncedAudioPiece with doubles a, b, c >= 0 and b >= 0, and evaluated
// exactly as
//     ascending:  w = (double)(s - reference), value = a + w * (b + w * c)
//     descending: w = (double)(reference - s), value = a - w * (b + w * c)
// (products and sums each rounded, no fused multiply-add), then
// source = round(value) with halves away from zero, saturated to 64 bits.
// The difference s - reference is formed in 64 bits where it fits. Both forms
// never fall as s rises, so the source position never decreases. Callers
// that evaluate many samples at once (the batched audio routine) may use the
// pieces directly and must follow this order to get the same samples.
//
// A piece of a smooth kind follows its ramp's formula (SyncedAudioSmoothRamp,
// R = endOut - startOut, rd = rate * fps_denominator as a double):
//     n = s * fps_numerator - startOut * rate * fps_denominator, formed
//         exactly and rounded to a double (on any real clip an integer
//         below 2^52, which it holds exactly)
//     d = n / rd                          (output frames since startOut)
//     ramp up:   P = anchorIn + d * ((average - from) * w + from),
//                p = d / R, w = ((2 - p) * p) * p
//     ramp down: P = anchorIn - r * ((from + (to - from) * g) + bump * h),
//                r = (R * rd - n) / rd, q = d / R,
//                bump = average - 0.5 * (from + to),
//                g = 0.5 * (1 + q * (1 + q * (1 - q))),
//                h = 1 + q * (1 + q * (1 + q * (6 * q - 9)))
//     value = spf * P, rounded as above.
// Its samples are never below those before it, as with every piece, here
// because the speed stays far enough above zero for the rounding not to
// matter. SourceSamples gives a run of samples in one go.
//
// Guarantees, for a ramp the core accepted: at the start of every output
// frame m (output sample AudioSamplesFromFrames(m)) the source sample lies
// within spf / 2 + ceil(G) + 2 samples of f * spf, f the furthest source
// frame the picture has shown up to m; from one output sample to the next the
// source sample never decreases and moves by at most ceil(G) + 1, G being
// SteepestSlope().
#ifndef VELOCITOR_SYNCED_AUDIO_H
#define VELOCITOR_SYNCED_AUDIO_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velocitor/core.h"
#include "velocitor/export.h"

class VelocitorChain;
struct ChainPiece;

// What gives a piece's source positions (see the evaluation order above).
enum class SyncedAudioPieceKind : std::uint8_t {
    Polynomial,      // a + w * (b + w * c)
    SmoothRampUp,    // the smooth ramp up's formula
    SmoothRampDown,  // the smooth ramp down's formula
};

// The smooth ramp a piece of a smooth kind follows, in output frames and
// source frames.
struct SyncedAudioSmoothRamp {
    std::int64_t startOut;  // first output frame of the ramp (upStartOut or downStartOut)
    std::int64_t endOut;    // last output frame of the ramp (upEndOut or downEndOut), above startOut
    double anchorIn;        // source frame at startOut going up (upStartIn), at endOut going down (downEndIn)
    double from;            // multiplier at startOut: S going up, F going down
    double to;              // multiplier at endOut: F going up, E going down
    double average;         // the ramp's average multiplier (up, or the frame lookup's landing-adjusted down)
};

// One stretch of output samples over which a single formula gives the
// source position (see the evaluation order above). The smooth ramps added
// `kind` and `smooth`: programs built against the earlier header, which
// knew only the polynomial fields, must be rebuilt (the shared library's
// soname changed with it); their source compiles unchanged.
struct SyncedAudioPiece {
    std::int64_t firstSample;  // first output sample of the piece
    std::int64_t lastSample;   // last output sample of the piece (inclusive)
    std::int64_t reference;    // Polynomial: the output sample at which w is 0
    bool descending;           // Polynomial: w counts back from `reference` and is subtracted
    double a;                  // Polynomial: spf * P at `reference`, in samples
    double b;                  // Polynomial: slope at `reference`, source samples per output sample (>= 0)
    double c;                  // Polynomial: curvature term (>= 0)
    SyncedAudioPieceKind kind;  // the formula; the smooth kinds leave the fields above 0
    SyncedAudioSmoothRamp smooth;  // the smooth kinds' ramp; 0 for Polynomial
};

// The source position of an output sample before its rounding, and the
// speed there.
struct SyncedAudioPosition {
    double position;  // in source samples: the value the lookup rounds
    double speed;     // its slope, source samples per output sample
};

// The synced sample timeline of one ramp: a plain value, computed once and
// then only read; the lookups are safe to call from several threads at once.
class VELOCITOR_CORE_API SyncedAudioTimeline {
public:
    // An empty timeline: no samples, every lookup answers 0.
    SyncedAudioTimeline();

    // Builds the timeline of `core` (a ramp computed by one of its
    // computing constructors, with either ease) for audio at `audioRate` samples per second under a clip
    // of fpsNumerator / fpsDenominator frames per second. A rate of 0 gives
    // an empty timeline. Throws std::invalid_argument for a zero
    // fpsNumerator or fpsDenominator, a negative rate, a core whose
    // multipliers are not finite and greater than 0 (a default-constructed
    // one), and when the output's length, outputFrameCount * audioRate *
    // fpsDenominator / fpsNumerator, has a product that does not fit 64 bits.
    SyncedAudioTimeline(const VelocitorCore& core, std::int32_t audioRate, std::uint32_t fpsNumerator,
                        std::uint32_t fpsDenominator);

    // The same for a chain of ramps (velocitor/chain.h), on the chained
    // picture: at every whole output frame n of ramp i's piece, P(n) is
    // a(i-1) plus ramp i's P at n minus the piece's output start. Between
    // frames the rules above hold for the chained P: a section's formula
    // inside one section of one piece; otherwise, from a piece's last frame
    // to the next piece's first too, the straight line; a bridge that looks
    // for the first later frame passing the current one across joins as
    // well. G includes the lines across the joins, and the output's length
    // is AudioSamplesFromFrames(chain.OutputFrameCount()). A chain of one
    // ramp gives exactly the samples of that ramp's timeline. Throws as that
    // constructor does, and for a chain without ramps under an audio rate.
    SyncedAudioTimeline(const VelocitorChain& chain, std::int32_t audioRate, std::uint32_t fpsNumerator,
                        std::uint32_t fpsDenominator);

    SyncedAudioTimeline(const SyncedAudioTimeline& other);
    SyncedAudioTimeline& operator=(const SyncedAudioTimeline& other);
    ~SyncedAudioTimeline();

    // Source sample of output sample s. Accepts any s (negative ones and ones
    // past the end too); results beyond the 64-bit range saturate.
    std::int64_t GetAdjustedSampleNumber(std::int64_t s) const;

    // The value GetAdjustedSampleNumber(s) rounds, evaluated in the order
    // stated above, and the slope of its piece's formula at s (for a
    // polynomial b + 2 * w * c, on a smooth piece the smooth speed at d).
    SyncedAudioPosition ExactPositionAt(std::int64_t s) const;

    // positions[i] = GetAdjustedSampleNumber(first + i) for i in [0, count),
    // without a search for each sample's piece. The output positions first
    // .. first + count - 1 must not overflow; a count of 0 or less writes
    // nothing.
    void SourceSamples(std::int64_t first, std::int64_t count, std::int64_t* positions) const;

    // The host's AudioSamplesFromFrames: frames * rate * fps_denominator /
    // fps_numerator, truncated toward zero, computed without overflow and
    // saturated to 64 bits. The first output sample of output frame m is
    // AudioSamplesFromFrames(m).
    std::int64_t AudioSamplesFromFrames(std::int64_t frames) const;

    // Output audio length: AudioSamplesFromFrames of the output frames, so
    // the audio lasts exactly as long as the video. 0 for an empty timeline.
    std::int64_t OutputSampleCount() const;

    // G: the steepest slope of the sound's position over the output clip
    // (output frames 0 to outputFrameCount), in source frames per output
    // frame (equally source samples per output sample), the straight lines
    // between sections and the bridges included. 0 for an empty timeline.
    // Every ramp and chain the core accepts has its frame positions within
    // 32 bits, and each stretch G is taken over spans at least one output
    // frame, so G stays below 2^34 (about 2^31 at most in practice, an end
    // multiplier that just fits): ceil(G) + 1, the bound on one sample's
    // step, is far inside the 64-bit range.
    double SteepestSlope() const;

    // The exact samples per frame as a double; 0 for an empty timeline.
    double SamplesPerFrame() const;

    // The pieces in output order. They tile every 64-bit output position:
    // the first starts at INT64_MIN, the last ends at INT64_MAX, each starts
    // one after the previous one's last sample. Empty for an empty timeline.
    const std::vector<SyncedAudioPiece>& Pieces() const;

    // Index into Pieces() of the piece holding output sample s; 0 for an
    // empty timeline.
    std::size_t PieceIndexOf(std::int64_t s) const;

private:
    VELOCITOR_CORE_LOCAL void Build(const std::vector<ChainPiece>& ramps, std::int32_t outputFrameCount,
                                    std::int32_t audioRate, std::uint32_t fpsNumerator,
                                    std::uint32_t fpsDenominator);

    std::vector<SyncedAudioPiece> pieces_;
    std::int64_t rate_;
    std::uint32_t fpsNumerator_;
    std::uint32_t fpsDenominator_;
    std::int64_t outputSampleCount_;
    double steepestSlope_;
    double samplesPerFrame_;
};

#endif  // VELOCITOR_SYNCED_AUDIO_H
