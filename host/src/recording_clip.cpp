// A pass-through clip that records every request it gets, from any thread.
#include "host_objects.h"

#include <mutex>

namespace minihost {

// The request log and the mutex that guards it. Everything that touches `requests` takes the lock
// first, so recording and reading may overlap between threads.
struct RecordingClip::State {
    mutable std::mutex mutex;
    std::vector<Request> requests;

    void Add(Kind kind, int64_t first, int64_t second) {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back({kind, first, second});
    }
    // Copies out the requests of one kind in the order they were logged. `make` runs while the
    // lock is held, so it must not call back into this clip: the mutex is not recursive.
    template <class T, class Make>
    std::vector<T> Select(Kind kind, Make make) const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<T> out;
        for (const Request& r : requests)
            if (r.kind == kind) out.push_back(make(r));
        return out;
    }
};

RecordingClip::RecordingClip(PClip child) : child_(child), state_(std::make_unique<State>()) {}

// Defined here, where State is complete, because destroying the unique_ptr needs the full type.
RecordingClip::~RecordingClip() = default;

std::vector<int> RecordingClip::FrameRequests() const {
    return state_->Select<int>(Kind::Frame, [](const Request& r) { return static_cast<int>(r.first); });
}

std::vector<AudioRequest> RecordingClip::AudioRequests() const {
    return state_->Select<AudioRequest>(Kind::Audio, [](const Request& r) { return AudioRequest{r.first, r.second}; });
}

std::vector<int> RecordingClip::ParityRequests() const {
    return state_->Select<int>(Kind::Parity, [](const Request& r) { return static_cast<int>(r.first); });
}

std::vector<CacheHintRequest> RecordingClip::CacheHintRequests() const {
    return state_->Select<CacheHintRequest>(Kind::CacheHints, [](const Request& r) {
        return CacheHintRequest{static_cast<int>(r.first), static_cast<int>(r.second)};
    });
}

// Returns a copy across all kinds, which keeps their relative order; the per-kind getters lose it.
std::vector<RecordingClip::Request> RecordingClip::Requests() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

void RecordingClip::Clear() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->requests.clear();
}

PVideoFrame __stdcall RecordingClip::GetFrame(int n, IScriptEnvironment* env) {
    // Logged before the child is asked, so the request stays on record even if the child throws.
    // Add releases the lock on return, so slow child calls do not block other threads.
    state_->Add(Kind::Frame, n, 0);
    return child_->GetFrame(n, env);
}

bool __stdcall RecordingClip::GetParity(int n) {
    state_->Add(Kind::Parity, n, 0);
    return child_->GetParity(n);
}

void __stdcall RecordingClip::GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) {
    state_->Add(Kind::Audio, start, count);
    child_->GetAudio(buf, start, count, env);
}

int __stdcall RecordingClip::SetCacheHints(int cachehints, int frame_range) {
    state_->Add(Kind::CacheHints, cachehints, frame_range);
    return child_->SetCacheHints(cachehints, frame_range);
}

// Passed straight on and not logged.
const VideoInfo& __stdcall RecordingClip::GetVideoInfo() { return child_->GetVideoInfo(); }

// The PClip holds the reference that keeps the recorder alive. The raw pointer beside it owns
// nothing and is valid only while some PClip still refers to the clip.
Recorded Record(PClip child) {
    auto* recorder = new RecordingClip(child);
    return Recorded{PClip(recorder), recorder};
}

}  // namespace minihost
