// The minimal VapourSynth core's objects behind the API's opaque types, and
// the helpers its parts share.
#ifndef VELOCITOR_MINIMAL_VS_HOST_OBJECTS_H
#define VELOCITOR_MINIMAL_VS_HOST_OBJECTS_H

#include <VapourSynth4.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace minivs::detail {

// Live objects of one core; shared, so that an object freed after its core
// still has somewhere to count itself out.
struct Counters {
    std::atomic<std::int64_t> frames{0};
    std::atomic<std::int64_t> nodes{0};
    std::atomic<std::int64_t> functions{0};
    std::atomic<std::int64_t> planeCopies{0};
};

// Ends the process as the real core does on misuse: the message on
// standard error, then abort.
[[noreturn]] void Fatal(const std::string& message);

// ---- References -------------------------------------------------------------

void AddRef(VSNode* node);
void Release(VSNode* node);
void AddRef(const VSFrame* frame);
void Release(const VSFrame* frame);
void AddRef(VSFunction* function);
void Release(VSFunction* function);

// One counted reference, released when the holder goes.
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller holds.
    static Ref Adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    // Takes a reference of its own.
    static Ref Share(T* object) {
        if (object) AddRef(object);
        return Adopt(object);
    }
    Ref(const Ref& other) : object_(other.object_) {
        if (object_) AddRef(object_);
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_) Release(object_);
    }
    T* get() const { return object_; }
    // Hands the reference to the caller.
    T* release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

using NodeRef = Ref<VSNode>;
using FrameRef = Ref<const VSFrame>;
using FunctionRef = Ref<VSFunction>;

}  // namespace minivs::detail

// ---- Maps -------------------------------------------------------------------

struct VSMap {
    struct Data {
        std::string bytes;
        int hint = dtUnknown;
    };
    struct Entry {
        std::string key;
        int type = ptUnset;
        std::vector<std::int64_t> ints;
        std::vector<double> floats;
        std::vector<Data> data;
        std::vector<minivs::detail::NodeRef> nodes;
        std::vector<minivs::detail::FrameRef> frames;
        std::vector<minivs::detail::FunctionRef> functions;
        int Size() const;
    };

    const Entry* Find(const std::string& key) const;
    Entry* Find(const std::string& key);

    std::vector<Entry> entries;
    std::optional<std::string> error;
};

namespace minivs::detail {

// A valid key: an ASCII letter or '_' first, then letters, digits or '_'.
bool ValidKey(const char* key);

// The media type of a node (mtVideo or mtAudio).
int NodeType(VSNode* node);

}  // namespace minivs::detail

// ---- Frames -----------------------------------------------------------------

namespace minivs::detail {

// One plane's bytes, between guard bytes that are checked when it goes.
class Plane {
public:
    Plane(std::size_t bytes, std::ptrdiff_t stride, int width, int height);
    Plane(const Plane& other);
    Plane& operator=(const Plane&) = delete;
    ~Plane();

    std::uint8_t* Data() { return storage_.data() + kGuard; }
    const std::uint8_t* Data() const { return storage_.data() + kGuard; }
    std::size_t Bytes() const { return bytes_; }
    std::ptrdiff_t Stride() const { return stride_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;
    // What a new plane holds before anyone writes it.
    static constexpr std::uint8_t kUnwrittenByte = 0xCD;

private:
    std::vector<std::uint8_t> storage_;
    std::size_t bytes_;
    std::ptrdiff_t stride_;
    int width_;
    int height_;
};

}  // namespace minivs::detail

struct VSFrame {
    VSFrame(VSCore* core, int type);
    VSFrame(const VSFrame& other);
    ~VSFrame();

    mutable std::atomic<int> refs{1};
    VSCore* core;
    std::shared_ptr<minivs::detail::Counters> counters;
    int type;  // mtVideo or mtAudio
    VSVideoFormat videoFormat{};
    int width = 0;
    int height = 0;
    VSAudioFormat audioFormat{};
    int length = 0;  // audio samples
    std::vector<std::shared_ptr<minivs::detail::Plane>> planes;
    VSMap properties;
};

// ---- Functions ----------------------------------------------------------------

struct VSFunction {
    std::atomic<int> refs{1};
    VSPublicFunction func = nullptr;
    void* userData = nullptr;
    VSFreeFunctionData free = nullptr;
    VSCore* core = nullptr;
    std::shared_ptr<minivs::detail::Counters> counters;
};

// ---- Nodes and frame requests ------------------------------------------------

struct VSNode {
    std::atomic<int> refs{1};
    VSCore* core = nullptr;
    std::shared_ptr<minivs::detail::Counters> counters;
    std::string name;
    int type = mtVideo;
    VSVideoInfo videoInfo{};
    VSAudioInfo audioInfo{};
    VSFilterGetFrame getFrame = nullptr;
    VSFilterFree free = nullptr;
    int filterMode = fmParallel;
    // The core's own references to the sources.
    std::vector<std::pair<minivs::detail::NodeRef, int>> dependencies;
    void* instanceData = nullptr;

    // Held around the calls the filter mode makes exclusive.
    std::mutex exclusive;

    // Frames produced, newest first, while someone declared rpGeneral on
    // this node (or the cache is forced on).
    std::mutex cacheLock;
    bool cacheWanted = false;
    int cacheMode = cmAuto;
    std::size_t cacheSize = 32;
    std::list<std::pair<int, minivs::detail::FrameRef>> cache;

    std::mutex recordLock;
    std::vector<int> requests;
    std::int64_t activations = 0;

    int NumFrames() const { return type == mtVideo ? videoInfo.numFrames : audioInfo.numFrames; }
};

struct VSFrameContext {
    VSNode* node = nullptr;  // the filter being asked
    int n = 0;
    std::vector<std::pair<VSNode*, int>> requested;  // frame numbers clamped
    struct Ready {
        VSNode* node;
        int n;
        minivs::detail::FrameRef frame;
    };
    std::vector<Ready> ready;
    std::optional<std::string> error;
};

// ---- Plugins ------------------------------------------------------------------

struct VSPluginFunction {
    struct Argument {
        std::string name;
        int type = ptUnset;
        bool array = false;
        bool optional = false;
        bool empty = false;
    };
    std::string name;
    std::string arguments;
    std::string returnType;
    std::vector<Argument> parsed;
    bool anyMore = false;  // a trailing "any"
    VSPublicFunction func = nullptr;
    void* data = nullptr;
    VSPlugin* plugin = nullptr;
};

struct VSPlugin {
    VSCore* core = nullptr;
    std::string identifier;
    std::string pluginNamespace;
    std::string name;
    std::string path;
    int version = 0;
    int apiVersion = 0;
    int flags = 0;
    bool configured = false;
    bool readOnly = false;
    // Why the plugin cannot be kept, found while its entry point ran.
    std::optional<std::string> refusal;
    void* library = nullptr;
    std::vector<std::unique_ptr<VSPluginFunction>> functions;
};

struct VSLogHandle {
    VSLogHandler handler = nullptr;
    VSLogHandlerFree free = nullptr;
    void* userData = nullptr;
};

struct VSCore {
    explicit VSCore(int flags);
    ~VSCore();

    int flags;
    std::shared_ptr<minivs::detail::Counters> counters = std::make_shared<minivs::detail::Counters>();
    std::mutex lock;  // plugins, log handlers, messages, settings
    std::vector<std::unique_ptr<VSPlugin>> plugins;
    std::vector<std::unique_ptr<VSLogHandle>> logHandlers;
    std::vector<std::string> messages;
    int threads;
    std::int64_t maxCacheBytes = std::int64_t{1} << 30;

    // Workers for getFrameAsync, started on first use.
    void Post(std::function<void()> task);
    std::mutex queueLock;
    std::condition_variable queueReady;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> workers;
    bool stopping = false;
};

namespace minivs::detail {

// The frame n of `node` (clamped by the caller to the node's frames), or
// the error that stopped it.
struct Produced {
    FrameRef frame;
    std::string error;
};
Produced Produce(VSNode* node, int n);

void Log(VSCore* core, int type, const std::string& message);

// The system's loader, as the core uses it for plugins.
void* OpenLibrary(const std::string& path, std::string& error);
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);

// The table entries of each part, filled into the one table by Api().
void FillMapEntries(VSAPI& api);
void FillFrameEntries(VSAPI& api);
void FillNodeEntries(VSAPI& api);
void FillPluginEntries(VSAPI& api);
void FillCoreEntries(VSAPI& api);

// The formats the core accepts.
bool MakeVideoFormat(VSVideoFormat* format, int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                     int subSamplingH);
bool MakeAudioFormat(VSAudioFormat* format, int sampleType, int bitsPerSample, std::uint64_t channelLayout);
bool SameVideoFormat(const VSVideoFormat& a, const VSVideoFormat& b);
bool SameAudioFormat(const VSAudioFormat& a, const VSAudioFormat& b);

VSFrame* NewVideoFrame(const VSVideoFormat& format, int width, int height, VSCore* core);
VSFrame* NewAudioFrame(const VSAudioFormat& format, int numSamples, VSCore* core);

}  // namespace minivs::detail

#endif  // VELOCITOR_MINIMAL_VS_HOST_OBJECTS_H
