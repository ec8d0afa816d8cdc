// Frame objects: one 8-bit plane, rows aligned, pixel memory shared between
// frame objects that MakePropertyWritable split apart.
#include "host_objects.h"

#include <cstring>
#include <new>

namespace minihost::detail {

namespace {
constexpr std::size_t kPixelAlignment = 64;
// A test host, often fed absurd clip sizes by fuzzers: refuse rather than
// exhaust memory.
constexpr int64_t kMaxFrameBytes = int64_t{256} << 20;
}

PixelBuffer::PixelBuffer(std::size_t size)
    : data_(static_cast<uint8_t*>(::operator new(size > 0 ? size : 1, std::align_val_t(kPixelAlignment)))),
      size_(size) {
    std::memset(data_.get(), 0, size > 0 ? size : 1);
}

void PixelBuffer::AlignedDelete::operator()(uint8_t* p) const {
    ::operator delete(p, std::align_val_t(kPixelAlignment));
}

VideoFrame* NewFrame(int row_size, int height, int align, std::optional<int> frame_number) {
    if (row_size < 0 || height < 0) throw AvisynthError("NewVideoFrame: negative frame size");
    if (align <= 0 || (align & (align - 1)) != 0) align = static_cast<int>(kPixelAlignment);
    const int64_t pitch = (static_cast<int64_t>(row_size) + align - 1) / align * align;
    const int64_t size = pitch * height;
    if (size > kMaxFrameBytes) throw AvisynthError("NewVideoFrame: frame larger than this host's 256 MiB limit");
    return new VideoFrame(std::make_shared<PixelBuffer>(static_cast<std::size_t>(size)), static_cast<int>(pitch),
                          row_size, height, frame_number);
}

VideoFrame* CopyFrame(const VideoFrame& frame, Pixels pixels) {
    std::shared_ptr<PixelBuffer> buffer = frame.pixels;
    if (pixels == Pixels::Copy) {
        buffer = std::make_shared<PixelBuffer>(frame.pixels->size());
        std::memcpy(buffer->data(), frame.pixels->data(), frame.pixels->size());
    }
    auto* copy = new VideoFrame(std::move(buffer), frame.pitch, frame.row_size, frame.height, frame.frame_number);
    copy->properties = frame.properties;
    return copy;
}

}  // namespace minihost::detail

namespace minihost {

using detail::FrameOf;

PixelView PixelsOf(const PVideoFrame& frame) {
    const VideoFrame* f = FrameOf(frame);
    if (!f) return {};
    return PixelView{f->pixels->data(), f->pitch, f->row_size, f->height};
}

uint8_t* WritablePixelsOf(const PVideoFrame& frame) {
    VideoFrame* f = FrameOf(frame);
    return f ? f->pixels->data() : nullptr;
}

bool SharePixels(const PVideoFrame& a, const PVideoFrame& b) {
    const VideoFrame* fa = FrameOf(a);
    const VideoFrame* fb = FrameOf(b);
    return fa && fb && fa->pixels == fb->pixels;
}

bool SameFrame(const PVideoFrame& a, const PVideoFrame& b) { return FrameOf(a) == FrameOf(b); }

std::map<std::string, PropertyValues> PropertiesOf(const PVideoFrame& frame) {
    const VideoFrame* f = FrameOf(frame);
    if (!f) return {};
    return f->properties.entries;
}

int FrameNumberOf(const PVideoFrame& frame) {
    const VideoFrame* f = FrameOf(frame);
    if (!f) throw AvisynthError("FrameNumberOf: empty frame handle");
    if (!f->frame_number) throw AvisynthError("FrameNumberOf: the frame comes from no source clip");
    if (f->row_size < 4 || f->height < 1) return *f->frame_number;
    const uint8_t* p = f->pixels->data();
    return static_cast<int>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace minihost
