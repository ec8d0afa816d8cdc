// The core: its creation, settings, log, worker threads, and the table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "velocitor/minimal_vs_host.h"
#include "vs_objects.h"

// Runs a core from creation to teardown and builds the function table that plugins call. Post
// queues tasks for a pool of worker threads that starts with the first task; queueLock guards the
// queue, the stopping flag and the start of the pool. The separate core lock guards the log
// messages, the handlers and the cache limit while they are changed. The destructor lets the
// workers finish the queue before it frees handlers and plugins. Api assembles the table once from
// the Fill functions and refuses to hand it out with an empty entry.
VSCore::VSCore(int flags) : flags(flags), threads(static_cast<int>(std::thread::hardware_concurrency())) {
    // hardware_concurrency may return 0 when it cannot tell, and a pool of no threads would never
    // run a task.
    if (threads < 1) threads = 1;
}

// Plugins unload after everything else; nodes a plugin made must be freed
// before the core.
VSCore::~VSCore() {
    {
        // Set under the lock, so a worker that has just found nothing to do cannot miss the change
        // before it sleeps.
        const std::lock_guard<std::mutex> lock(queueLock);
        stopping = true;
    }
    queueReady.notify_all();
    // Workers leave only when the queue is empty, so tasks already posted still run here. Joining
    // comes before the handlers are freed because a task may still log.
    for (std::thread& worker : workers) worker.join();
    for (const auto& handle : logHandlers)
        if (handle->free) handle->free(handle->userData);
    const bool unload = (flags & ccfDisableLibraryUnloading) == 0;
    for (auto& plugin : plugins) {
        // The handle is saved first because reset destroys the plugin that holds it. The library
        // closes afterwards, since what the plugin releases may need code inside it.
        void* library = plugin->library;
        plugin.reset();
        if (unload && library) minivs::detail::CloseLibrary(library);
    }
}

void VSCore::Post(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(queueLock);
        queue.push_back(std::move(task));
        // The pool starts once, under the lock, so two simultaneous first calls cannot both start
        // it. The new threads wait for the lock until this call lets go.
        if (workers.empty()) {
            for (int i = 0; i < threads; ++i) {
                workers.emplace_back([this] {
                    for (;;) {
                        std::function<void()> next;
                        {
                            std::unique_lock<std::mutex> wait(queueLock);
                            queueReady.wait(wait, [this] { return stopping || !queue.empty(); });
                            // The wait ended with nothing queued, so the core is stopping. While
                            // tasks remain, they are run even after stopping is set.
                            if (queue.empty()) return;
                            next = std::move(queue.front());
                            queue.pop_front();
                        }
                        // Runs without the lock, so a task can post further tasks and other
                        // workers can fetch theirs.
                        next();
                    }
                });
            }
        }
    }
    queueReady.notify_one();
}

namespace minivs::detail {

// Does not return: abort ends the process without running destructors, so the message is flushed
// first.
void Fatal(const std::string& message) {
    std::fprintf(stderr, "VapourSynth encountered a fatal error: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

void Log(VSCore* core, int type, const std::string& message) {
    // Handlers are copied under the lock and called after it is released, so a handler may itself
    // log or change the handler list without a deadlock.
    std::vector<VSLogHandle> handlers;
    {
        const std::lock_guard<std::mutex> lock(core->lock);
        core->messages.push_back(std::to_string(type) + ": " + message);
        for (const auto& handle : core->logHandlers) handlers.push_back(*handle);
    }
    for (const VSLogHandle& handle : handlers) handle.handler(type, message.c_str(), handle.userData);
    // Comes last, so the message is stored and the handlers have seen it before the process ends.
    if (type == mtFatal) Fatal(message);
}

namespace {

VSCore* VS_CC CreateCore(int flags) noexcept { return new VSCore(flags); }

void VS_CC FreeCore(VSCore* core) noexcept { delete core; }

std::int64_t VS_CC SetMaxCacheSize(std::int64_t bytes, VSCore* core) noexcept {
    const std::lock_guard<std::mutex> lock(core->lock);
    // Zero or a negative size changes nothing, so such a call just reads the current limit.
    if (bytes > 0) core->maxCacheBytes = bytes;
    return core->maxCacheBytes;
}

int VS_CC SetThreadCount(int threads, VSCore* core) noexcept {
    const std::lock_guard<std::mutex> lock(core->queueLock);
    // Workers already started keep running; the count is what later
    // starts use.
    core->threads = threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return core->threads;
}

constexpr char kVersionText[] = "Velocitor minimal VapourSynth host\nCore R65\nAPI R4.0\n";

void VS_CC GetCoreInfo(VSCore* core, VSCoreInfo* info) noexcept {
    info->versionString = kVersionText;
    info->core = 65;
    info->api = VS_MAKE_VERSION(4, 0);
    info->numThreads = core->threads;
    info->maxFramebufferSize = core->maxCacheBytes;
    // Cache use is not measured here, so the figure is a constant.
    info->usedFramebufferSize = 0;
}

int VS_CC GetAPIVersion() noexcept { return VS_MAKE_VERSION(4, 0); }

void VS_CC LogMessage(int type, const char* message, VSCore* core) noexcept { Log(core, type, message); }

VSLogHandle* VS_CC AddLogHandler(VSLogHandler handler, VSLogHandlerFree free, void* userData, VSCore* core) noexcept {
    auto handle = std::make_unique<VSLogHandle>();
    handle->handler = handler;
    handle->free = free;
    handle->userData = userData;
    const std::lock_guard<std::mutex> lock(core->lock);
    core->logHandlers.push_back(std::move(handle));
    // The vector holds pointers, so this address stays valid as the list grows. It is the key that
    // RemoveLogHandler looks for.
    return core->logHandlers.back().get();
}

int VS_CC RemoveLogHandler(VSLogHandle* handle, VSCore* core) noexcept {
    // Declared outside the locked block, so the handler's free callback runs after the lock is
    // released and may call back into the core.
    std::unique_ptr<VSLogHandle> removed;
    {
        const std::lock_guard<std::mutex> lock(core->lock);
        auto& handlers = core->logHandlers;
        for (auto it = handlers.begin(); it != handlers.end(); ++it) {
            if (it->get() != handle) continue;
            removed = std::move(*it);
            handlers.erase(it);
            break;
        }
    }
    if (!removed) return 0;
    if (removed->free) removed->free(removed->userData);
    return 1;
}

}  // namespace

void FillCoreEntries(VSAPI& api) {
    api.createCore = CreateCore;
    api.freeCore = FreeCore;
    api.setMaxCacheSize = SetMaxCacheSize;
    api.setThreadCount = SetThreadCount;
    api.getCoreInfo = GetCoreInfo;
    api.getAPIVersion = GetAPIVersion;
    api.logMessage = LogMessage;
    api.addLogHandler = AddLogHandler;
    api.removeLogHandler = RemoveLogHandler;
}

}  // namespace minivs::detail

namespace minivs {

const VSAPI* Api() {
    // A static local is initialised once, even when several threads make the first call together.
    static const VSAPI api = [] {
        // Zeroing the table makes an entry that no Fill function sets read as null, which the
        // check below relies on.
        VSAPI table{};
        detail::FillNodeEntries(table);
        detail::FillFrameEntries(table);
        detail::FillMapEntries(table);
        detail::FillPluginEntries(table);
        detail::FillCoreEntries(table);
        // Every entry is filled: a hole would crash a plugin far from here.
        const auto* entries = reinterpret_cast<const unsigned char*>(&table);
        // Steps one pointer at a time, which works because the table holds nothing but function
        // pointers.
        for (std::size_t offset = 0; offset < sizeof table; offset += sizeof(void*)) {
            void* entry = nullptr;
            std::memcpy(&entry, entries + offset, sizeof entry);
            if (!entry) detail::Fatal("the minimal host's VSAPI entry at byte " + std::to_string(offset) + " is empty");
        }
        return table;
    }();
    return &api;
}

std::vector<std::string> Messages(VSCore* core) {
    const std::lock_guard<std::mutex> lock(core->lock);
    return core->messages;
}

Census CensusOf(VSCore* core) {
    Census census;
    // The counters are read one after another, so the figures belong together only while no other
    // thread is making or freeing objects.
    census.frames = core->counters->frames;
    census.nodes = core->counters->nodes;
    census.functions = core->counters->functions;
    census.planeCopies = core->counters->planeCopies;
    return census;
}

}  // namespace minivs
