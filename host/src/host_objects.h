// The host's own definitions of the objects the interface only names (the
// frame behind VideoFrame, AVSMap) and the reference counting shared by the
// handle types.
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

namespace minihost::detail {

// Where one plane lies in a frame's pixel buffer.
struct PlaneLayout {
    std::size_t offset = 0;
    int pitch = 0;
    int row_size = 0;
    int height = 0;
};

// The planes of a frame in the host's order: Y (or G, or the one plane of a
// packed format), U (B), V (R), A; as many as the format has.
struct FrameShape {
    int count = 1;
    PlaneLayout planes[4];
};

// The row sizes and heights of a frame of `vi`'s format and size. A
// pixel_type of 0 is one 8-bit plane of width x height bytes.
FrameShape ShapeOf(const VideoInfo& vi);

// The index into FrameShape::planes of a plane name (PLANAR_Y ..., with or
// without PLANAR_ALIGNED; 0 for the first plane); -1 for another name.
int PlaneIndexOf(int plane);

}  // namespace minihost::detail

class HostFrame final : public VideoFrame {
public:
    HostFrame(std::shared_ptr<minihost::detail::PixelBuffer> pixels, const minihost::detail::FrameShape& shape,
              std::optional<int> frame_number)
        : pixels(std::move(pixels)), shape(shape), frame_number(frame_number) {}

    // The plane of a plane name, or null where the frame has none.
    const minihost::detail::PlaneLayout* Plane(int plane) const {
        const int index = minihost::detail::PlaneIndexOf(plane);
        return index >= 0 && index < shape.count ? &shape.planes[index] : nullptr;
    }

    // Handles (PVideoFrame) holding this object.
    std::atomic<long> refcount{0};
    std::shared_ptr<minihost::detail::PixelBuffer> pixels;
    minihost::detail::FrameShape shape;
    // The number a source clip stamped on the frame, and whether its pixels
    // carry it too.
    std::optional<int> frame_number;
    bool number_in_pixels = true;
    AVSMap properties;
};

namespace minihost::detail {

// A frame of the given planes with rows `align`-aligned (pitches and plane
// starts), zeroed.
HostFrame* NewFrame(const FrameShape& shape, int align, std::optional<int> frame_number);
// A new frame object with the same properties and frame number, with
// its own copy of the pixels or sharing them.
enum class Pixels { Copy, Share };
HostFrame* CopyFrame(const HostFrame& frame, Pixels pixels);

inline void AddRef(IClip* clip) {
    if (clip) __atomic_add_fetch(&clip->refcnt, 1, __ATOMIC_RELAXED);
}
inline void Release(IClip* clip) {
    if (clip && __atomic_sub_fetch(&clip->refcnt, 1, __ATOMIC_ACQ_REL) == 0) delete clip;
}
// Every VideoFrame of this host is a HostFrame.
inline HostFrame* HostFrameOf(VideoFrame* frame) { return static_cast<HostFrame*>(frame); }
inline const HostFrame* HostFrameOf(const VideoFrame* frame) { return static_cast<const HostFrame*>(frame); }

inline void AddRef(VideoFrame* frame) {
    if (frame) HostFrameOf(frame)->refcount.fetch_add(1, std::memory_order_relaxed);
}
inline void Release(VideoFrame* frame) {
    HostFrame* f = HostFrameOf(frame);
    if (f && f->refcount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete f;
}

// The frame object behind a handle (nullptr for an empty one).
inline HostFrame* FrameOf(const PVideoFrame& frame) { return HostFrameOf(frame.operator->()); }

}  // namespace minihost::detail

#endif  // VELOCITOR_MINIMAL_HOST_OBJECTS_H
