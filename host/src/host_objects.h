// The host's own definitions of the objects the interface only names
// (VideoFrame, AVSMap) and the reference counting shared by the handle types.
#ifndef VELOCITOR_MINIMAL_HOST_OBJECTS_H
#define VELOCITOR_MINIMAL_HOST_OBJECTS_H

#include <velocitor/minimal_host.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

// One frame's properties: each key holds values of a single type.
struct AVSMap {
    std::map<std::string, minihost::PropertyValues> entries;
};

namespace minihost::detail {

// Pixel memory, shared by frame objects that differ only in their properties.
class PixelBuffer {
public:
    explicit PixelBuffer(std::size_t size);
    uint8_t* data() { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct AlignedDelete {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], AlignedDelete> data_;
    std::size_t size_;
};

}  // namespace minihost::detail

class VideoFrame {
public:
    VideoFrame(std::shared_ptr<minihost::detail::PixelBuffer> pixels, int pitch, int row_size, int height,
               std::optional<int> frame_number)
        : pixels(std::move(pixels)), pitch(pitch), row_size(row_size), height(height), frame_number(frame_number) {}

    // Handles (PVideoFrame) holding this object.
    std::atomic<long> refcount{0};
    std::shared_ptr<minihost::detail::PixelBuffer> pixels;
    int pitch;
    int row_size;
    int height;
    // The number a source clip stamped on the frame.
    std::optional<int> frame_number;
    AVSMap properties;
};

namespace minihost::detail {

// A frame of row_size x height bytes with rows `align`-aligned, zeroed.
VideoFrame* NewFrame(int row_size, int height, int align, std::optional<int> frame_number);
// A new frame object with the same properties and frame number, with
// its own copy of the pixels or sharing them.
enum class Pixels { Copy, Share };
VideoFrame* CopyFrame(const VideoFrame& frame, Pixels pixels);

inline void AddRef(IClip* clip) {
    if (clip) __atomic_add_fetch(&clip->refcnt, 1, __ATOMIC_RELAXED);
}
inline void Release(IClip* clip) {
    if (clip && __atomic_sub_fetch(&clip->refcnt, 1, __ATOMIC_ACQ_REL) == 0) delete clip;
}
inline void AddRef(VideoFrame* frame) {
    if (frame) frame->refcount.fetch_add(1, std::memory_order_relaxed);
}
inline void Release(VideoFrame* frame) {
    if (frame && frame->refcount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete frame;
}

// The frame object behind a handle (nullptr for an empty one).
inline VideoFrame* FrameOf(const PVideoFrame& frame) { return frame.operator->(); }

}  // namespace minihost::detail

#endif  // VELOCITOR_MINIMAL_HOST_OBJECTS_H
