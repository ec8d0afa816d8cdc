#include "velocitor/frontend/cache_hints.h"

namespace velocitor {

int AnswerCacheHint(int hint, const CacheTraits& traits) {
    switch (hint) {
        case cache_hint::kGetChildAudioMode:
            return traits.hasReadableAudio ? cache_hint::kAudio : 0;
        case cache_hint::kGetChildCost:
            return cache_hint::kCostLow;
        case cache_hint::kGetChildThreadMode:
            return cache_hint::kThreadSafe;
        case cache_hint::kGetChildAccessCost:
            // The published variable follows the order frames are asked in.
            return traits.publishesVariable ? cache_hint::kAccessSequential : cache_hint::kAccessRandom;
        case cache_hint::kGetMtMode:
            // Every call works on its own stack and the ramp is read-only:
            // the host may call the filter from several threads at once.
            return cache_hint::kMtNice;
        default:
            return 0;
    }
}

}  // namespace velocitor
