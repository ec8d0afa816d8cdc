// How a Velocitor filter answers the host's cache-hint queries. The host's
// C++ and C interfaces number the queries and answers alike, so both glues
// hand the query on and return what this says.
#ifndef VELOCITOR_FRONTEND_CACHE_HINTS_H
#define VELOCITOR_FRONTEND_CACHE_HINTS_H

namespace velocitor {

// The host's hint codes this filter answers, and its answers.
namespace cache_hint {
inline constexpr int kGetChildAudioMode = 202;
inline constexpr int kAudio = 50;
inline constexpr int kGetChildCost = 220;
inline constexpr int kCostLow = 223;
inline constexpr int kGetChildThreadMode = 240;
inline constexpr int kThreadSafe = 243;
inline constexpr int kGetChildAccessCost = 260;
inline constexpr int kAccessRandom = 261;
inline constexpr int kAccessSequential = 263;
inline constexpr int kGetMtMode = 509;
inline constexpr int kMtNice = 1;
}  // namespace cache_hint

// What the filter is, as far as the host's caches care.
struct CacheTraits {
    // The filter sets a script variable for every frame it delivers.
    bool publishesVariable = false;
    // The filter's own clip has audio that can be read (HasReadableAudio of
    // its rate and bytes per sample). Only then is an audio cache asked for:
    // the host's divides by the bytes per sample.
    bool hasReadableAudio = false;
};

// The answer to `hint`; 0 for every query the filter has no answer to.
int AnswerCacheHint(int hint, const CacheTraits& traits);

}  // namespace velocitor

#endif  // VELOCITOR_FRONTEND_CACHE_HINTS_H
