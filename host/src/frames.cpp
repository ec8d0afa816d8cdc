// Frame objects: the planes of the clip's format in one buffer, rows
// aligned, pixel memory shared between frame objects that
// MakePropertyWritable split apart.
#include "host_objects.h"

#include <cstring>
#include <new>

namespace minihost::detail {

namespace {
// Serves as the alignment of the buffer, the step for plane offsets and the fallback for a row
// alignment NewFrame cannot use.
constexpr std::size_t kPixelAlignment = 64;
// A test host, often fed absurd clip sizes by fuzzers: refuse rather than
// exhaust memory.
constexpr int64_t kMaxFrameBytes = int64_t{256} << 20;

// Rounds up to a multiple of align, which must be positive: 100 with 64 gives 163 / 64 = 2, so
// 128.
int64_t AlignUp(int64_t v, int64_t align) { return (v + align - 1) / align * align; }

PlaneLayout Plane(int64_t row_size, int64_t height) {
    // Must come before the narrowing to int below. Bounding both factors here also keeps
    // NewFrame's pitch times height far inside 64 bits.
    if (row_size < 0 || height < 0 || row_size > kMaxFrameBytes || height > kMaxFrameBytes)
        throw AvisynthError("NewVideoFrame: frame larger than this host's 256 MiB limit");
    PlaneLayout plane;
    plane.row_size = static_cast<int>(row_size);
    plane.height = static_cast<int>(height);
    return plane;
}

// Bytes a pixel of a packed format takes in its one plane.
int PackedPixelBytes(const VideoInfo& vi) {
    if (vi.HostIsYUY2()) return 2;
    if (vi.HostIsRGB24()) return 3;
    if (vi.HostIsRGB32()) return 4;
    if (vi.HostIsRGB48()) return 6;
    if (vi.HostIsRGB64()) return 8;
    // A packed format that none of the tests above matches counts as one byte per pixel.
    return 1;
}

}  // namespace

PixelBuffer::PixelBuffer(std::size_t size)
    : data_(static_cast<uint8_t*>(::operator new(size > 0 ? size : 1, std::align_val_t(kPixelAlignment)))),
      size_(size) {
    // Zeroing gives a new frame the same content each time. For size 0 one byte is still
    // allocated, so data() is not null although size() reports 0.
    std::memset(data_.get(), 0, size > 0 ? size : 1);
}

// Memory from the aligned operator new must go back through the aligned delete with the same
// alignment; the default array delete would not match.
void PixelBuffer::AlignedDelete::operator()(uint8_t* p) const {
    ::operator delete(p, std::align_val_t(kPixelAlignment));
}

int PlaneIndexOf(int plane) {
    // The flag is masked off first, so PLANAR_U | PLANAR_ALIGNED gives 1 like PLANAR_U. The index
    // may exceed what a format has; HostFrame::Plane checks it against the count.
    switch (plane & ~PLANAR_ALIGNED) {
        case DEFAULT_PLANE:
        case PLANAR_Y:
        case PLANAR_G: return 0;
        case PLANAR_U:
        case PLANAR_B: return 1;
        case PLANAR_V:
        case PLANAR_R: return 2;
        case PLANAR_A: return 3;
        default: return -1;
    }
}

// Fills in only row sizes, heights and the count. Offsets and pitches stay 0 until NewFrame places
// the planes.
FrameShape ShapeOf(const VideoInfo& vi) {
    if (vi.width < 0 || vi.height < 0) throw AvisynthError("NewVideoFrame: negative frame size");
    FrameShape shape;
    const int64_t width = vi.width;
    const int64_t height = vi.height;
    if (vi.pixel_type == VideoInfo::CS_UNKNOWN) {
        shape.planes[0] = Plane(width, height);
        return shape;
    }
    if (!vi.HostIsPlanar()) {
        shape.planes[0] = Plane(width * PackedPixelBytes(vi), height);
        return shape;
    }
    // Example with 2-byte components at 640x480 and subsampling shifts of 1: the first plane has
    // rows of 1280 bytes and 480 lines, the next two (640 >> 1) * 2 = 640 bytes and 240 lines.
    const int64_t bytes = vi.HostComponentSize();
    const int components = vi.HostNumComponents();
    shape.count = components;
    shape.planes[0] = Plane(width * bytes, height);
    if (components >= 3) {
        const int w = vi.HostGetPlaneWidthSubsampling(PLANAR_U);
        const int h = vi.HostGetPlaneHeightSubsampling(PLANAR_U);
        // Shift before multiplying, so that a row holds whole samples: width 5 with 2-byte samples
        // gives (5 >> 1) * 2 = 4 bytes, whereas 10 >> 1 would give 5.
        shape.planes[1] = Plane((width >> w) * bytes, height >> h);
        shape.planes[2] = shape.planes[1];
    }
    if (components == 4) shape.planes[3] = shape.planes[0];
    return shape;
}

HostFrame* NewFrame(const FrameShape& shape, int align, std::optional<int> frame_number) {
    // Anything but a positive power of two falls back to 64: 12 & 11 is 8, so 12 is replaced,
    // while 16 & 15 is 0, so 16 stays.
    if (align <= 0 || (align & (align - 1)) != 0) align = static_cast<int>(kPixelAlignment);
    FrameShape placed = shape;
    int64_t size = 0;
    for (int i = 0; i < placed.count; ++i) {
        PlaneLayout& plane = placed.planes[i];
        if (plane.row_size < 0 || plane.height < 0) throw AvisynthError("NewVideoFrame: negative frame size");
        // Example with align 16 and a first plane of 100 bytes by 10 rows: the pitch is 112 and
        // the plane takes 1120 bytes, so the next plane starts at 1152, the next multiple of 64.
        const int64_t pitch = AlignUp(plane.row_size, align);
        size = AlignUp(size, static_cast<int64_t>(kPixelAlignment));
        // The limit covers the planes together: size already holds the earlier ones, so each plane
        // is measured against what is left.
        if (pitch * plane.height > kMaxFrameBytes - size)
            throw AvisynthError("NewVideoFrame: frame larger than this host's 256 MiB limit");
        plane.offset = static_cast<std::size_t>(size);
        plane.pitch = static_cast<int>(pitch);
        size += pitch * plane.height;
    }
    // The object starts with a refcount of 0 and belongs to nobody until the caller puts it in a
    // handle, whose release later deletes it.
    return new HostFrame(std::make_shared<PixelBuffer>(static_cast<std::size_t>(size)), placed, frame_number);
}

HostFrame* CopyFrame(const HostFrame& frame, Pixels pixels) {
    // Holding the same buffer raises its use_count, which is how MakeWritable and HostIsWritable
    // notice the sharing.
    std::shared_ptr<PixelBuffer> buffer = frame.pixels;
    if (pixels == Pixels::Copy) {
        buffer = std::make_shared<PixelBuffer>(frame.pixels->size());
        // Copies the padding too. Both buffers have the same size, so the offsets in the shape
        // hold for the copy unchanged.
        std::memcpy(buffer->data(), frame.pixels->data(), frame.pixels->size());
    }
    auto* copy = new HostFrame(std::move(buffer), frame.shape, frame.frame_number);
    // Not a constructor argument, and true by default. Without this line FrameNumberOf would read
    // ordinary pixels of the copy as a frame number.
    copy->number_in_pixels = frame.number_in_pixels;
    copy->properties = frame.properties;
    return copy;
}

}  // namespace minihost::detail

// VideoFrame's accessors, for the plugins' inline wrappers.
int VideoFrame::HostGetPitch(int plane) const {
    const auto* p = minihost::detail::HostFrameOf(this)->Plane(plane);
    return p ? p->pitch : 0;
}

int VideoFrame::HostGetRowSize(int plane) const {
    const auto* p = minihost::detail::HostFrameOf(this)->Plane(plane);
    return p ? p->row_size : 0;
}

int VideoFrame::HostGetHeight(int plane) const {
    const auto* p = minihost::detail::HostFrameOf(this)->Plane(plane);
    return p ? p->height : 0;
}

const BYTE* VideoFrame::HostGetReadPtr(int plane) const {
    const HostFrame* frame = minihost::detail::HostFrameOf(this);
    const auto* p = frame->Plane(plane);
    return p ? frame->pixels->data() + p->offset : nullptr;
}

bool VideoFrame::HostIsWritable() const {
    const HostFrame* frame = minihost::detail::HostFrameOf(this);
    // The same test as in MakeWritable; keep the two in step, or a plugin could be told a frame is
    // writable and still get a copy, or the reverse.
    return frame->refcount.load() == 1 && frame->pixels.use_count() == 1;
}

BYTE* VideoFrame::HostGetWritePtr(int plane) const {
    const HostFrame* frame = minihost::detail::HostFrameOf(this);
    const auto* p = frame->Plane(plane);
    // Null for a shared frame as well as for a missing plane, so a plugin has to call MakeWritable
    // before asking for the pointer.
    return p && HostIsWritable() ? frame->pixels->data() + p->offset : nullptr;
}

namespace minihost {

using detail::FrameOf;

PixelView PixelsOf(const PVideoFrame& frame, int plane) {
    const HostFrame* f = FrameOf(frame);
    if (!f) return {};
    const detail::PlaneLayout* p = f->Plane(plane);
    if (!p) return {};
    // The view takes no reference, so the caller must keep a handle on the frame while using it.
    return PixelView{f->pixels->data() + p->offset, p->pitch, p->row_size, p->height};
}

// Skips the sharing test of HostGetWritePtr: a write shows in each frame object that uses the
// buffer.
uint8_t* WritablePixelsOf(const PVideoFrame& frame, int plane) {
    const HostFrame* f = FrameOf(frame);
    if (!f) return nullptr;
    const detail::PlaneLayout* p = f->Plane(plane);
    return p ? f->pixels->data() + p->offset : nullptr;
}

bool SharePixels(const PVideoFrame& a, const PVideoFrame& b) {
    const HostFrame* fa = FrameOf(a);
    const HostFrame* fb = FrameOf(b);
    // Compares buffers, not frame objects, so frames split by MakePropertyWritable still match.
    // Two empty handles give false here but true in SameFrame.
    return fa && fb && fa->pixels == fb->pixels;
}

bool SameFrame(const PVideoFrame& a, const PVideoFrame& b) { return FrameOf(a) == FrameOf(b); }

std::map<std::string, PropertyValues> PropertiesOf(const PVideoFrame& frame) {
    const HostFrame* f = FrameOf(frame);
    if (!f) return {};
    return f->properties.entries;
}

int FrameNumberOf(const PVideoFrame& frame) {
    const HostFrame* f = FrameOf(frame);
    if (!f) throw AvisynthError("FrameNumberOf: empty frame handle");
    if (!f->frame_number) throw AvisynthError("FrameNumberOf: the frame comes from no source clip");
    const detail::PlaneLayout& plane = f->shape.planes[0];
    // The number in the pixels wins over the stamped one when present. The stamp is used if the
    // pixels carry none or the first row is too short for four bytes.
    if (!f->number_in_pixels || plane.row_size < 4 || plane.height < 1) return *f->frame_number;
    const uint8_t* p = f->pixels->data() + plane.offset;
    // Lowest byte first: 44, 1, 0, 0 reads as 44 + 256 = 300. The casts to unsigned come before
    // the shifts because a byte of 128 or more shifted by 24 would not fit a signed int.
    return static_cast<int>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace minihost
