/*
 * Blends decoded frames plane by plane without converting their pixel format. SampleTypeOf reduces
 * a format to the one sample type that its components share, or to nothing. WhyNotBlendable must
 * have accepted the format before BlendFrames runs, because BlendFrames dereferences the
 * descriptor and the sample type without testing them.
 */
#include "frame_blender.h"

#include <array>
#include <cstdint>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace velocitor::retime_tool {
namespace {

std::optional<SampleType> SampleTypeOf(const AVPixFmtDescriptor& d) {
    std::optional<SampleType> type;
    for (int c = 0; c < d.nb_components; ++c) {
        const AVComponentDescriptor& component = d.comp[c];
        // A shifted sample does not start at the lowest bit of its word: P010 keeps its 10 bits 6
        // places up, so it is turned down.
        if (component.shift != 0) return std::nullopt;
        SampleType mine;
        if (d.flags & AV_PIX_FMT_FLAG_FLOAT) {
            if (component.depth != 32) return std::nullopt;
            mine = SampleType::Float32;
        } else if (component.depth == 8) {
            mine = SampleType::Integer8;
        } else if (component.depth > 8 && component.depth <= 16) {
            mine = SampleType::Integer16;
        } else {
            return std::nullopt;
        }
        // Packed components must each fill their own bytes or words.
        const int bytes = static_cast<int>(BytesPerSample(mine));
        // In RGB48 green has offset 2 and step 6, both multiples of its 2-byte word, so it passes.
        if (component.offset % bytes != 0 || component.step % bytes != 0) return std::nullopt;
        // BlendPlanes gets a single type for a whole plane, so mixed components cannot be
        // described to it.
        if (type && *type != mine) return std::nullopt;
        type = mine;
    }
    return type;
}

}  // namespace

std::optional<std::string> WhyNotBlendable(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const std::string name = d ? d->name : "unknown";
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return "--blend-frames cannot blend " + name + " video";
    // Needs its own test, since palette indices are plain 8-bit samples that SampleTypeOf would
    // accept.
    if (d->flags & AV_PIX_FMT_FLAG_PAL) return "--blend-frames cannot blend " + name + " video (palette indices)";
    if (!SampleTypeOf(*d))
        return "--blend-frames cannot blend " + name +
               " video (its samples are not whole bytes, 16-bit words or 32-bit floats)";
    // Byte order is irrelevant to single-byte samples. The dereference relies on the check just
    // before.
    if ((d->flags & AV_PIX_FMT_FLAG_BE) && *SampleTypeOf(*d) != SampleType::Integer8)
        return "--blend-frames cannot blend " + name + " video (big-endian samples)";
    return std::nullopt;
}

FramePtr BlendFrames(const AVFrame* const* sources, const BlendWeights& weights) {
    const AVFrame& first = *sources[0];
    const auto format = static_cast<AVPixelFormat>(first.format);
    const AVPixFmtDescriptor& d = *av_pix_fmt_desc_get(format);
    const SampleType type = *SampleTypeOf(d);

    FramePtr out = NewFrame();
    out->format = first.format;
    out->width = first.width;
    out->height = first.height;
    // The format and size must be set before this call, which sizes the planes from them.
    if (av_frame_get_buffer(out.get(), 0) < 0) throw std::bad_alloc();
    // Properties such as the timestamp cannot be summed, so they come whole from one source.
    av_frame_copy_props(out.get(), sources[weights.largest]);

    std::array<std::int32_t, kMaxBlendFrames> q{};
    for (std::size_t k = 0; k < weights.count; ++k) q[k] = weights.frames[k].weight;
    std::array<PlaneDescription, kMaxBlendFrames> planes;
    for (int p = 0; p < av_pix_fmt_count_planes(format); ++p) {
        // Bytes of picture in a row, without the padding that linesize may include: 3840 for 1920
        // luma samples of 10 bits. The chroma height below rounds up, so 1081 rows in 4:2:0 give
        // 541.
        const int rowSize = av_image_get_linesize(format, first.width, p);
        // The chroma planes (1 and 2) are subsampled, the others full height.
        const int height = p == 1 || p == 2 ? AV_CEIL_RSHIFT(first.height, d.log2_chroma_h) : first.height;
        for (std::size_t k = 0; k < weights.count; ++k)
            planes[k] = {sources[k]->data[p], sources[k]->linesize[p], rowSize, height, type};
        BlendPlanes({out->data[p], out->linesize[p], rowSize, height, type}, planes.data(), q.data(), weights.count);
    }
    return out;
}

}  // namespace velocitor::retime_tool
