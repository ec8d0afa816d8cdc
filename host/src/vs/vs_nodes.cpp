// Filter nodes and how their frames are produced.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

#include "velocitor/minimal_vs_host.h"
#include "vs_objects.h"

namespace minivs::detail {

// Creates filter nodes, checks what they declare, and drives them to produce frames. A request
// reaches Produce, which tries the node's cache, then activates the filter's getFrame repeatedly:
// the filter queues source frames in its VSFrameContext, Produce makes them by calling itself, and
// the next activation picks them up, until a frame or an error comes out. A returned frame is
// checked against the declared format and size before it is cached and handed on. Each node also
// records its activations and the frame numbers asked of it, which the functions at the end
// report.
void AddRef(VSNode* node) { node->refs.fetch_add(1, std::memory_order_relaxed); }

// The filter frees its own references in its free callback; the core's
// references to the sources go after it.
void Release(VSNode* node) {
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes the other holders' writes visible before the node is torn down.
    if (node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (node->free) node->free(node->instanceData, node->core, Api());
    // The node owns a share of the counters, so a copy must outlive it. The count drops after the
    // delete, which also releases the sources and may free them in turn.
    auto counters = node->counters;
    delete node;
    --counters->nodes;
}

int NodeType(VSNode* node) { return node->type; }

namespace {

bool ValidVideoInfo(const VSVideoInfo& vi) {
    const VSVideoFormat& f = vi.format;
    VSVideoFormat made;
    // An all-zero format is how a clip declares that its format varies; cfUndefined with some
    // other field set is refused.
    const bool undefined = f.colorFamily == cfUndefined && f.sampleType == 0 && f.bitsPerSample == 0 &&
                           f.bytesPerSample == 0 && f.subSamplingW == 0 && f.subSamplingH == 0 && f.numPlanes == 0;
    // A defined format is rebuilt from its basic fields and must equal the declared one, so an
    // inconsistent structure is refused.
    const bool format = undefined || (MakeVideoFormat(&made, f.colorFamily, f.sampleType, f.bitsPerSample,
                                                      f.subSamplingW, f.subSamplingH) &&
                                      f.colorFamily != cfUndefined && SameVideoFormat(made, f));
    // Width and height are both zero, for a varying size, or both positive; 640x0 is refused.
    const bool size = (vi.width == 0 && vi.height == 0) || (vi.width > 0 && vi.height > 0);
    // An unknown rate is 0/0 or 0/1. A known one must be in lowest terms: 24000/1001 passes, 50/2
    // does not.
    const bool rate = vi.fpsNum >= 0 && vi.fpsDen >= 0 &&
                      ((vi.fpsNum == 0 && vi.fpsDen <= 1) ||
                       (vi.fpsNum > 0 && vi.fpsDen > 0 && std::gcd(vi.fpsNum, vi.fpsDen) == 1));
    return format && size && rate && vi.numFrames >= 1;
}

// The upper bound on numSamples is the largest for which the frame count that CreateAudioFilter2
// rounds up still fits an int.
bool ValidAudioInfo(const VSAudioInfo& ai) {
    VSAudioFormat made;
    return MakeAudioFormat(&made, ai.format.sampleType, ai.format.bitsPerSample, ai.format.channelLayout) &&
           SameAudioFormat(made, ai.format) && ai.numSamples >= 1 &&
           ai.numSamples <= std::int64_t{2147483647} * VS_AUDIO_FRAME_SAMPLES && ai.sampleRate >= 1;
}

// Builds the part common to video and audio. The new node's count starts at 1, and that reference
// belongs to the caller, who still has to fill in the media info.
VSNode* MakeNode(const char* name, int type, VSFilterGetFrame getFrame, VSFilterFree free, int filterMode,
                 const VSFilterDependency* dependencies, int numDeps, void* instanceData, VSCore* core) {
    if (filterMode < fmParallel || filterMode > fmFrameState) Fatal(std::string("Invalid filter mode for ") + name);
    auto* node = new VSNode();
    node->core = core;
    node->counters = core->counters;
    ++node->counters->nodes;
    node->name = name ? name : "";
    node->type = type;
    node->getFrame = getFrame;
    node->free = free;
    node->filterMode = filterMode;
    node->instanceData = instanceData;
    for (int i = 0; i < numDeps; ++i) {
        VSNode* source = dependencies[i].source;
        const int pattern = dependencies[i].requestPattern;
        if (pattern < rpGeneral || pattern > rpStrictSpatial)
            Fatal("Invalid request pattern " + std::to_string(pattern) + " given by " + node->name);
        // A general pattern may ask for the same source frame more than once, so it turns on the
        // source's automatic cache. The lock is needed because the source may already be serving
        // frames on another thread.
        if (pattern == rpGeneral) {
            const std::lock_guard<std::mutex> lock(source->cacheLock);
            source->cacheWanted = true;
        }
        // This reference is separate from the one the filter holds in its instance data, so
        // freeing that one does not end the source.
        node->dependencies.emplace_back(NodeRef::Share(source), pattern);
    }
    return node;
}

VSNode* VS_CC CreateVideoFilter2(const char* name, const VSVideoInfo* vi, VSFilterGetFrame getFrame,
                                 VSFilterFree free, int filterMode, const VSFilterDependency* dependencies,
                                 int numDeps, void* instanceData, VSCore* core) noexcept {
    // Checked before a node exists, so a refusal neither counts a node nor calls `free`;
    // instanceData remains the caller's.
    if (!ValidVideoInfo(*vi)) return nullptr;
    VSNode* node = MakeNode(name, mtVideo, getFrame, free, filterMode, dependencies, numDeps, instanceData, core);
    node->videoInfo = *vi;
    return node;
}

void VS_CC CreateVideoFilter(VSMap* out, const char* name, const VSVideoInfo* vi, VSFilterGetFrame getFrame,
                             VSFilterFree free, int filterMode, const VSFilterDependency* dependencies, int numDeps,
                             void* instanceData, VSCore* core) noexcept {
    VSNode* node =
        CreateVideoFilter2(name, vi, getFrame, free, filterMode, dependencies, numDeps, instanceData, core);
    if (!node) {
        Api()->mapSetError(out, (std::string("The VSVideoInfo structure passed by ") + name + " is invalid.").c_str());
        return;
    }
    // Hands over the creation reference. Appending lets a filter that creates several outputs
    // collect them all under one key.
    Api()->mapConsumeNode(out, "clip", node, maAppend);
}

VSNode* VS_CC CreateAudioFilter2(const char* name, const VSAudioInfo* ai, VSFilterGetFrame getFrame,
                                 VSFilterFree free, int filterMode, const VSFilterDependency* dependencies,
                                 int numDeps, void* instanceData, VSCore* core) noexcept {
    if (!ValidAudioInfo(*ai)) return nullptr;
    VSNode* node = MakeNode(name, mtAudio, getFrame, free, filterMode, dependencies, numDeps, instanceData, core);
    node->audioInfo = *ai;
    // Replaces the caller's numFrames with the sample count divided by the frame size, rounded up.
    // With 3072 samples to a frame, 3073 samples give 6144 / 3072 = 2 frames.
    node->audioInfo.numFrames =
        static_cast<int>((ai->numSamples + VS_AUDIO_FRAME_SAMPLES - 1) / VS_AUDIO_FRAME_SAMPLES);
    return node;
}

void VS_CC CreateAudioFilter(VSMap* out, const char* name, const VSAudioInfo* ai, VSFilterGetFrame getFrame,
                             VSFilterFree free, int filterMode, const VSFilterDependency* dependencies, int numDeps,
                             void* instanceData, VSCore* core) noexcept {
    VSNode* node =
        CreateAudioFilter2(name, ai, getFrame, free, filterMode, dependencies, numDeps, instanceData, core);
    if (!node) {
        Api()->mapSetError(out, (std::string("The VSAudioInfo structure passed by ") + name + " is invalid.").c_str());
        return;
    }
    // Audio nodes go under the same key as video; the entry's type tells them apart, and a key
    // already holding video refuses them.
    Api()->mapConsumeNode(out, "clip", node, maAppend);
}

// Changes nothing about the node and reports 0.
int VS_CC SetLinearFilter(VSNode*) noexcept { return 0; }

void VS_CC SetCacheMode(VSNode* node, int mode) noexcept {
    const std::lock_guard<std::mutex> lock(node->cacheLock);
    node->cacheMode = mode;
    // Only forced disabling empties the cache. If cmAuto turns it off, the frames stay in the list
    // but are not served.
    if (mode == cmForceDisable) node->cache.clear();
}

void VS_CC SetCacheOptions(VSNode* node, int fixedSize, int maxSize, int) noexcept {
    const std::lock_guard<std::mutex> lock(node->cacheLock);
    // Unless both values qualify, the former limit stays. A lower limit takes effect at the next
    // Keep, not here.
    if (fixedSize >= 0 && maxSize > 0) node->cacheSize = static_cast<std::size_t>(maxSize);
}

void VS_CC FreeNode(VSNode* node) noexcept {
    if (node) Release(node);
}

VSNode* VS_CC AddNodeRef(VSNode* node) noexcept {
    AddRef(node);
    return node;
}

int VS_CC GetNodeType(VSNode* node) noexcept { return node->type; }

// Points into the node, so it is valid only while the caller holds a reference. A node of the
// other media type gives null.
const VSVideoInfo* VS_CC GetVideoInfo(VSNode* node) noexcept {
    return node->type == mtVideo ? &node->videoInfo : nullptr;
}

const VSAudioInfo* VS_CC GetAudioInfo(VSNode* node) noexcept {
    return node->type == mtAudio ? &node->audioInfo : nullptr;
}

// ---- Producing frames -------------------------------------------------------

bool CacheOn(const VSNode* node) {
    return node->cacheMode == cmForceEnable || (node->cacheMode == cmAuto && node->cacheWanted);
}

FrameRef Cached(VSNode* node, int n) {
    const std::lock_guard<std::mutex> lock(node->cacheLock);
    if (!CacheOn(node)) return {};
    for (auto it = node->cache.begin(); it != node->cache.end(); ++it) {
        if (it->first != n) continue;
        // Moving a hit to the front makes the back the least recently used frame, which Keep
        // evicts first. splice relinks the element without copying it, and the function returns
        // before the loop goes on from the moved iterator.
        node->cache.splice(node->cache.begin(), node->cache, it);
        return node->cache.front().second;
    }
    return {};
}

void Keep(VSNode* node, int n, const FrameRef& frame) {
    const std::lock_guard<std::mutex> lock(node->cacheLock);
    if (!CacheOn(node)) return;
    // No check for an existing n: if two threads produced the same frame, both copies are kept,
    // Cached finds the newer, and the older drifts to the back. The limit is at least 1, so the
    // frame just added survives the trimming.
    node->cache.emplace_front(n, frame);
    while (node->cache.size() > node->cacheSize) node->cache.pop_back();
}

// What the real core checks of a returned frame before anyone sees it.
void CheckReturned(const VSNode* node, int n, const VSFrame* frame) {
    if (frame->type != node->type)
        Fatal("Filter " + node->name + " returned a frame of the wrong media type");
    if (node->type == mtVideo) {
        const VSVideoInfo& vi = node->videoInfo;
        // A varying format or size is not compared; the declaration promised nothing about it.
        if (vi.format.colorFamily != cfUndefined && !SameVideoFormat(vi.format, frame->videoFormat))
            Fatal("Filter " + node->name + " returned a frame of another format than declared");
        if (vi.width != 0 && (frame->width != vi.width || frame->height != vi.height))
            Fatal("Filter " + node->name + " returned a frame of another size than declared");
        return;
    }
    const VSAudioInfo& ai = node->audioInfo;
    if (!SameAudioFormat(ai.format, frame->audioFormat))
        Fatal("Filter " + node->name + " returned an audio frame of another format than declared");
    // Frames before the last must be full and the last holds the remainder. With 3072 samples to a
    // frame, 7000 samples make 3 frames, the last with 7000 - 6144 = 856.
    const std::int64_t expected =
        n < ai.numFrames - 1 ? VS_AUDIO_FRAME_SAMPLES
                             : ai.numSamples - std::int64_t{VS_AUDIO_FRAME_SAMPLES} * (ai.numFrames - 1);
    if (frame->length != expected)
        Fatal("Filter " + node->name + " returned audio frame with " + std::to_string(frame->length) +
              " samples but " + std::to_string(expected) + " expected from declared length");
}

// Holds the node's lock for the calls its filter mode makes exclusive.
class ModeLock {
public:
    ModeLock(VSNode* node, bool wholeFrame) : node_(node) {
        // fmFrameState keeps the lock for the object's whole life, which in Produce includes the
        // time spent making source frames.
        if (wholeFrame ? node->filterMode == fmFrameState : false) lock_ = std::unique_lock<std::mutex>(node->exclusive);
    }
    // Around one call of the filter with `reason`.
    std::unique_lock<std::mutex> ForCall(int reason) const {
        const int mode = node_->filterMode;
        // fmUnordered serialises every call; fmParallelRequests lets initial calls overlap and
        // serialises the rest. fmFrameState must not lock here: the constructor already holds this
        // mutex, which is not recursive.
        if (mode == fmUnordered || (mode == fmParallelRequests && reason != arInitial))
            return std::unique_lock<std::mutex>(node_->exclusive);
        return {};
    }

private:
    VSNode* node_;
    std::unique_lock<std::mutex> lock_;
};

const VSFrame* Call(VSNode* node, const ModeLock& mode, int n, int reason, void** frameData, VSFrameContext* ctx) {
    {
        // Released before the filter runs, so reading the count does not wait for a long
        // activation.
        const std::lock_guard<std::mutex> lock(node->recordLock);
        ++node->activations;
    }
    const auto lock = mode.ForCall(reason);
    return node->getFrame(n, reason, node->instanceData, frameData, ctx, node->core, Api());
}

}  // namespace

Produced Produce(VSNode* node, int n) {
    // A cache hit skips the filter, so it adds no activation.
    if (FrameRef cached = Cached(node, n)) return {std::move(cached), {}};
    const ModeLock mode(node, true);
    VSFrameContext ctx;
    ctx.node = node;
    ctx.n = n;
    // The filter's own storage for this one frame; the same variable is passed to each activation,
    // so what the first stores the later ones can read.
    void* frameData = nullptr;
    int reason = arInitial;
    for (;;) {
        const VSFrame* frame = Call(node, mode, n, reason, &frameData, &ctx);
        // Source frames are on offer for one activation only. A filter that needs one longer holds
        // the reference it got from GetFrameFilter.
        ctx.ready.clear();
        if (ctx.error) {
            if (frame) Fatal("Filter " + node->name + " returned a frame and set an error");
            return {{}, *ctx.error};
        }
        if (frame) {
            if (!ctx.requested.empty())
                Fatal("Filter " + node->name + " returned a frame while its requests were outstanding");
            // Ownership passes from the filter here; Keep then takes a second reference, so cache
            // and caller each hold their own.
            FrameRef ref = FrameRef::Adopt(frame);
            CheckReturned(node, n, frame);
            Keep(node, n, ref);
            return {std::move(ref), {}};
        }
        // With neither frame, error nor request, nothing could change on the next round and the
        // loop would not end.
        if (ctx.requested.empty()) Fatal("No frame returned at the end of processing by " + node->name);
        // Moved out because the next activation queues its requests in the same vector. The clear
        // is needed as a moved-from vector has unspecified contents.
        const std::vector<std::pair<VSNode*, int>> requested = std::move(ctx.requested);
        ctx.requested.clear();
        // Sources are made one after another on this thread, in the order requested.
        for (const auto& [source, m] : requested) {
            Produced produced = Produce(source, m);
            if (!produced.frame) {
                // When a source fails, the frames already made are withdrawn and the filter gets
                // one last activation with arError, in which it can free its frameData. The
                // source's message is what travels up.
                ctx.ready.clear();
                const VSFrame* none = Call(node, mode, n, arError, &frameData, &ctx);
                if (none) Fatal("Filter " + node->name + " returned a frame in its error activation");
                return {{}, produced.error};
            }
            ctx.ready.push_back({source, m, std::move(produced.frame)});
        }
        // The filter may request more frames in this activation too, which simply starts another
        // round.
        reason = arAllFramesReady;
    }
}

namespace {

// Requests past the end get the last frame: with 100 frames, 150 becomes 99.
int Clamped(VSNode* node, int n) { return std::min(n, node->NumFrames() - 1); }

void VS_CC RequestFrameFilter(int n, VSNode* node, VSFrameContext* ctx) noexcept {
    if (n < 0) Fatal("Negative frame request by: " + ctx->node->name);
    {
        const std::lock_guard<std::mutex> lock(node->recordLock);
        // Records the number as asked, before clamping, so reading past the end stays visible in
        // RequestsOf.
        node->requests.push_back(n);
    }
    ctx->requested.emplace_back(node, Clamped(node, n));
}

const VSFrame* VS_CC GetFrameFilter(int n, VSNode* node, VSFrameContext* ctx) noexcept {
    if (n < 0) return nullptr;
    // Clamped as the request was, so a filter that asked for 150 can fetch it by 150 again.
    const int m = Clamped(node, n);
    for (const VSFrameContext::Ready& ready : ctx->ready) {
        if (ready.node == node && ready.n == m) {
            // The filter owns this reference and must free it, apart from the one the context
            // holds.
            AddRef(ready.frame.get());
            return ready.frame.get();
        }
    }
    return nullptr;
}

// Drops the context's reference, after which GetFrameFilter returns null for that frame.
// References the filter already fetched stay valid.
void VS_CC ReleaseFrameEarly(VSNode* node, int n, VSFrameContext* ctx) noexcept {
    const int m = Clamped(node, n);
    auto& ready = ctx->ready;
    ready.erase(std::remove_if(ready.begin(), ready.end(),
                               [&](const VSFrameContext::Ready& r) { return r.node == node && r.n == m; }),
                ready.end());
}

// Lets a filter store additional frames of its own node. The caller keeps its reference, and
// nothing is stored while the cache is off.
void VS_CC CacheFrame(const VSFrame* frame, int n, VSFrameContext* ctx) noexcept {
    Keep(ctx->node, n, FrameRef::Share(frame));
}

void VS_CC SetFilterError(const char* message, VSFrameContext* ctx) noexcept {
    // Only noted here; Produce acts on it once the activation returns. A null message still counts
    // as an error, because Produce tests whether one is set, not its text.
    ctx->error = message ? message : "";
}

// A program's request from outside any filter.
Produced Request(int n, VSNode* node) {
    // Unlike requests between filters, these are not clamped: a clip of 100 frames accepts 0 to 99
    // and anything else is an error.
    if (n < 0 || n >= node->NumFrames())
        return {{}, "Invalid frame number " + std::to_string(n) + " requested, clip only has " +
                        std::to_string(node->NumFrames()) + " frames"};
    return Produce(node, n);
}

const VSFrame* VS_CC GetFrame(int n, VSNode* node, char* errorMsg, int bufSize) noexcept {
    Produced produced = Request(n, node);
    if (!produced.frame && errorMsg && bufSize > 0) {
        std::strncpy(errorMsg, produced.error.c_str(), static_cast<std::size_t>(bufSize) - 1);
        // strncpy writes no terminator when it cuts the text short. With bufSize 4, "abcdef"
        // becomes "abc".
        errorMsg[bufSize - 1] = '\0';
    }
    return produced.frame.release();
}

void VS_CC GetFrameAsync(int n, VSNode* node, VSFrameDoneCallback callback, void* userData) noexcept {
    // Keeps the node alive until the task has run, even if the caller frees it right after this
    // call.
    AddRef(node);
    node->core->Post([=] {
        Produced produced = Request(n, node);
        const VSFrame* frame = produced.frame.release();
        // The callback takes over the frame's reference, but the error text dies with `produced`,
        // so it must be copied to be kept.
        callback(userData, frame, n, node, frame ? nullptr : produced.error.c_str());
        Release(node);
    });
}

}  // namespace

void FillNodeEntries(VSAPI& api) {
    api.createVideoFilter = CreateVideoFilter;
    api.createVideoFilter2 = CreateVideoFilter2;
    api.createAudioFilter = CreateAudioFilter;
    api.createAudioFilter2 = CreateAudioFilter2;
    api.setLinearFilter = SetLinearFilter;
    api.setCacheMode = SetCacheMode;
    api.setCacheOptions = SetCacheOptions;
    api.freeNode = FreeNode;
    api.addNodeRef = AddNodeRef;
    api.getNodeType = GetNodeType;
    api.getVideoInfo = GetVideoInfo;
    api.getAudioInfo = GetAudioInfo;
    api.getFrame = GetFrame;
    api.getFrameAsync = GetFrameAsync;
    api.getFrameFilter = GetFrameFilter;
    api.requestFrameFilter = RequestFrameFilter;
    api.releaseFrameEarly = ReleaseFrameEarly;
    api.cacheFrame = CacheFrame;
    api.setFilterError = SetFilterError;
}

}  // namespace minivs::detail

namespace minivs {

// Returns copies, so the facts outlast the node. Sources appear by name in the order they were
// declared.
NodeFacts FactsOf(VSNode* node) {
    NodeFacts facts;
    facts.name = node->name;
    facts.filterMode = node->filterMode;
    for (const auto& [source, pattern] : node->dependencies) facts.dependencies.emplace_back(source.get()->name, pattern);
    return facts;
}

// A copy taken under the lock, in the order the requests came. Frames fetched by GetFrame or
// GetFrameAsync are not listed for the node itself; only filters' requests are recorded.
std::vector<int> RequestsOf(VSNode* node) {
    const std::lock_guard<std::mutex> lock(node->recordLock);
    return node->requests;
}

std::int64_t ActivationsOf(VSNode* node) {
    const std::lock_guard<std::mutex> lock(node->recordLock);
    return node->activations;
}

// The cache is left alone, so a frame still held there can be served later without an activation
// being counted.
void ClearRecords(VSNode* node) {
    const std::lock_guard<std::mutex> lock(node->recordLock);
    node->requests.clear();
    node->activations = 0;
}

}  // namespace minivs
