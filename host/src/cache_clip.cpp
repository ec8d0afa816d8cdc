// A clip standing in front of a filter the way the real host's cache does
// (what it clamps, serves itself and never passes on).
#include "host_objects.h"

#include <algorithm>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace minihost {

// What the real cache starts its explicit audio cache with.
constexpr int64_t kAudioCacheStartBytes = 256 * 1024;

struct CacheClip::State {
    std::mutex mutex;
    std::map<int, PVideoFrame> frames;
    std::vector<std::pair<int, int>> child_answers;
    bool child_wants_audio_cache = false;
    std::once_flag audio_cache_sized;
    int64_t audio_cache_samples = 0;
};

std::vector<int> CacheClip::HostQueries() {
    return {CACHE_GET_MTMODE, 1000, 602, 601, CACHE_GETCHILD_AUDIO_MODE, CACHE_GETCHILD_AUDIO_SIZE};
}

CacheClip::CacheClip(PClip child) : child_(child), state_(std::make_unique<State>()) {
    for (int hint : HostQueries()) {
        const int answer = child_->SetCacheHints(hint, 0);
        state_->child_answers.emplace_back(hint, answer);
        if (hint == CACHE_GETCHILD_AUDIO_MODE && answer == CACHE_AUDIO) state_->child_wants_audio_cache = true;
    }
}

// Deliberately without a guard, as in the real cache: a child that asks for
// an audio cache while its samples have no bytes divides by zero here, and
// the process dies (SIGFPE) on its first request, as the real host does.
void CacheClip::SizeAudioCache() {
    std::call_once(state_->audio_cache_sized, [this] {
        if (!state_->child_wants_audio_cache) return;
        const int bytes_per_sample = child_->GetVideoInfo().BytesPerAudioSample();
        state_->audio_cache_samples = kAudioCacheStartBytes / bytes_per_sample;
    });
}

int64_t CacheClip::AudioCacheSamples() {
    SizeAudioCache();
    return state_->audio_cache_samples;
}

std::vector<std::pair<int, int>> CacheClip::ChildAnswers() const { return state_->child_answers; }

CacheClip::~CacheClip() = default;

PVideoFrame __stdcall CacheClip::GetFrame(int n, IScriptEnvironment* env) {
    SizeAudioCache();
    const int last = child_->GetVideoInfo().num_frames - 1;
    n = std::max(std::min(n, last), 0);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto it = state_->frames.find(n);
        if (it != state_->frames.end()) return it->second;
    }
    PVideoFrame frame = child_->GetFrame(n, env);
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Another thread may have filled the slot meanwhile: all callers get one frame.
    return state_->frames.emplace(n, frame).first->second;
}

bool __stdcall CacheClip::GetParity(int n) { return child_->GetParity(n); }

namespace {

#if defined(__x86_64__)
// The processor's time-stamp counter: a few nanoseconds to read, even under
// a hypervisor, where a reading of the clock costs some 30 ns and would make
// the cost coarse. It counts at a fixed rate on the processors this runs on.
std::uint64_t Ticks() { return __rdtsc(); }

// Counter ticks per nanosecond, measured once against the clock over a few
// milliseconds.
double TicksPerNanosecond();

// Ticks one reading of the counter takes (the median of a few hundred).
std::uint64_t TicksPerReading() {
    static const std::uint64_t ticks = [] {
        constexpr int kReads = 301;
        std::uint64_t costs[kReads];
        for (std::uint64_t& cost : costs) {
            const std::uint64_t first = Ticks();
            cost = Ticks() - first;
        }
        std::nth_element(costs, costs + kReads / 2, costs + kReads);
        return costs[kReads / 2];
    }();
    return ticks;
}

double TicksPerNanosecond() {
    static const double rate = [] {
        const auto begin = std::chrono::steady_clock::now();
        const std::uint64_t first = Ticks();
        while (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(5)) {
        }
        const std::uint64_t last = Ticks();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
        return static_cast<double>(last - first) / ns;
    }();
    return rate;
}

// Spends `cost` from `begin` (a reading of Ticks), busy: the real cache's
// bookkeeping of a request (its lock, the search of its cached span, the
// widening of the request) without reproducing it. The last reading ends a
// reading after the time it compares; that reading is part of the cost.
void SpendRequestCost(std::uint64_t begin, std::chrono::nanoseconds cost) {
    const auto total = static_cast<std::uint64_t>(static_cast<double>(cost.count()) * TicksPerNanosecond());
    const std::uint64_t reading = TicksPerReading();
    const std::uint64_t ticks = total > reading ? total - reading : 0;
    while (Ticks() - begin < ticks) {
    }
}
#else
std::uint64_t Ticks() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void SpendRequestCost(std::uint64_t begin, std::chrono::nanoseconds cost) {
    const auto end = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(begin)) + cost;
    while (std::chrono::steady_clock::now() < end) {
    }
}
#endif

}  // namespace

void __stdcall CacheClip::GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) {
    const std::uint64_t begin = Ticks();
    SizeAudioCache();
    if (count <= 0) return;
    const VideoInfo& vi = child_->GetVideoInfo();
    const int64_t bytes_per_sample = vi.BytesPerAudioSample();
    if (bytes_per_sample <= 0) return SpendRequestCost(begin, kCacheAudioRequestCost);
    auto* out = static_cast<uint8_t*>(buf);
    std::memset(out, 0, static_cast<std::size_t>(count) * static_cast<std::size_t>(bytes_per_sample));
    // The part of [start, start + count) inside 0 .. num_audio_samples - 1,
    // in 128-bit arithmetic so no position near the ends of int64 overflows.
    const __int128 first = std::max<__int128>(start, 0);
    const __int128 end = std::min<__int128>(static_cast<__int128>(start) + count, vi.num_audio_samples);
    // The request's cost includes the work above, up to asking the child.
    SpendRequestCost(begin, kCacheAudioRequestCost);
    if (first >= end) return;
    child_->GetAudio(out + static_cast<std::size_t>((first - start) * bytes_per_sample), static_cast<int64_t>(first),
                     static_cast<int64_t>(end - first), env);
}

int __stdcall CacheClip::SetCacheHints(int cachehints, int frame_range) {
    switch (cachehints) {
        case CACHE_GETCHILD_COST:
        case CACHE_GETCHILD_THREAD_MODE:
        case CACHE_GETCHILD_ACCESS_COST:
            return 0;
        case CACHE_IS_CACHE_REQ:
            return CACHE_IS_CACHE_ANS;
        default:
            return child_->SetCacheHints(cachehints, frame_range);
    }
}

const VideoInfo& __stdcall CacheClip::GetVideoInfo() { return child_->GetVideoInfo(); }

PClip Cache(PClip child) { return PClip(new CacheClip(child)); }

}  // namespace minihost
