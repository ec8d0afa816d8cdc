// Frames, their planes and properties, and the formats the core accepts.
#include <cstdio>
#include <cstring>
#include <string>

#include "vs_objects.h"

namespace minivs::detail {

// Makes, shares, copies and inspects frames, and decides which video and audio formats exist. A
// frame holds its planes through shared pointers, so copying a frame or building one from others'
// planes moves no pixels; GetWritePtr gives a frame its own copy of a shared plane before it is
// written. Each plane's data lies between guard bytes that are checked when the plane is
// destroyed. MakeVideoFormat and MakeAudioFormat hold the format rules, and the creators, queries
// and ID functions all go through them. Queries answer a bad format with 0, while creating a frame
// with one ends in Fatal.
Plane::Plane(std::size_t bytes, std::ptrdiff_t stride, int width, int height)
    : storage_(bytes + 2 * kGuard, kGuardByte), bytes_(bytes), stride_(stride), width_(width), height_(height) {
    // Overwrites the data but leaves the guards as they are, so bytes nobody wrote show up as a
    // fixed pattern instead of stale memory.
    std::memset(Data(), kUnwrittenByte, bytes);
}

// Copies the whole storage, guards included, so damage done to the original's guards is found when
// the copy is destroyed as well.
Plane::Plane(const Plane& other)
    : storage_(other.storage_), bytes_(other.bytes_), stride_(other.stride_), width_(other.width_),
      height_(other.height_) {}

Plane::~Plane() {
    // Checks the kGuard bytes before the data and those right after its last byte. An overrun
    // therefore surfaces when the last frame using the plane goes away, not at the moment of the
    // write.
    for (std::size_t i = 0; i < kGuard; ++i) {
        if (storage_[i] != kGuardByte || storage_[kGuard + bytes_ + i] != kGuardByte)
            Fatal("A frame's plane was written outside its bounds");
    }
}

}  // namespace minivs::detail

// The frame keeps its own hold on the counters, and the destructor counts down through that
// without touching core.
VSFrame::VSFrame(VSCore* core, int type) : core(core), counters(core->counters), type(type) { ++counters->frames; }

// Copies the list of plane pointers, not the pixels, so both frames share planes until one asks
// for a write pointer. The reference count is not taken over, since owners of the original do not
// own the copy. A member added to VSFrame must be added to this list too.
VSFrame::VSFrame(const VSFrame& other)
    : core(other.core), counters(other.counters), type(other.type), videoFormat(other.videoFormat),
      width(other.width), height(other.height), audioFormat(other.audioFormat), length(other.length),
      planes(other.planes), properties(other.properties) {
    ++counters->frames;
}

VSFrame::~VSFrame() { --counters->frames; }

namespace minivs::detail {

// Relaxed order is enough, because the caller already holds a reference that keeps the frame
// alive.
void AddRef(const VSFrame* frame) { frame->refs.fetch_add(1, std::memory_order_relaxed); }

void Release(const VSFrame* frame) {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire and release order makes other threads' earlier use of the frame visible before
    // the delete.
    if (frame->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete frame;
}

// Clears the output first and fills it only after every check has passed, so a refused request
// leaves a zeroed format, never a half-filled one.
bool MakeVideoFormat(VSVideoFormat* format, int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                     int subSamplingH) {
    *format = VSVideoFormat{};
    // An undefined family succeeds with the zeroed format. Callers that need a real format have to
    // exclude it themselves, as ValidVideoFormat and the two ID functions do.
    if (colorFamily == cfUndefined) return true;
    if (colorFamily != cfGray && colorFamily != cfRGB && colorFamily != cfYUV) return false;
    if (sampleType == stInteger) {
        // Any whole depth in the range passes, including unusual ones such as 9 or 17 bits.
        if (bitsPerSample < 8 || bitsPerSample > 32) return false;
    } else if (sampleType == stFloat) {
        // Only half and single precision are accepted.
        if (bitsPerSample != 16 && bitsPerSample != 32) return false;
    } else {
        return false;
    }
    // These are shifts, not factors: 1 halves a chroma dimension and 4 divides it by 16.
    if (subSamplingW < 0 || subSamplingW > 4 || subSamplingH < 0 || subSamplingH > 4) return false;
    if (colorFamily != cfYUV && (subSamplingW != 0 || subSamplingH != 0)) return false;
    format->colorFamily = colorFamily;
    format->sampleType = sampleType;
    format->bitsPerSample = bitsPerSample;
    // There is no three-byte sample: 10 bits take 2 bytes and 24 bits take 4.
    format->bytesPerSample = bitsPerSample <= 8 ? 1 : bitsPerSample <= 16 ? 2 : 4;
    format->subSamplingW = subSamplingW;
    format->subSamplingH = subSamplingH;
    format->numPlanes = colorFamily == cfGray ? 1 : 3;
    return true;
}

// Follows the same pattern as the video version: the output is cleared first and filled only on
// success. The channel count is not passed in but derived from the layout, which has one bit per
// channel.
bool MakeAudioFormat(VSAudioFormat* format, int sampleType, int bitsPerSample, std::uint64_t channelLayout) {
    *format = VSAudioFormat{};
    if (sampleType == stInteger) {
        // The lower limit is 16 bits here, where video accepts 8.
        if (bitsPerSample < 16 || bitsPerSample > 32) return false;
    } else if (sampleType == stFloat) {
        if (bitsPerSample != 32) return false;
    } else {
        return false;
    }
    if (channelLayout == 0) return false;
    int channels = 0;
    // Each round clears the lowest set bit, so the loop runs once per channel: binary 1011 becomes
    // 1010, then 1000, then 0, which makes three.
    for (std::uint64_t bits = channelLayout; bits; bits &= bits - 1) ++channels;
    format->sampleType = sampleType;
    format->bitsPerSample = bitsPerSample;
    // Samples of 17 to 32 bits, 24 included, take four bytes.
    format->bytesPerSample = bitsPerSample <= 16 ? 2 : 4;
    format->numChannels = channels;
    format->channelLayout = channelLayout;
    return true;
}

bool SameVideoFormat(const VSVideoFormat& a, const VSVideoFormat& b) {
    return a.colorFamily == b.colorFamily && a.sampleType == b.sampleType && a.bitsPerSample == b.bitsPerSample &&
           a.bytesPerSample == b.bytesPerSample && a.subSamplingW == b.subSamplingW &&
           a.subSamplingH == b.subSamplingH && a.numPlanes == b.numPlanes;
}

bool SameAudioFormat(const VSAudioFormat& a, const VSAudioFormat& b) {
    return a.sampleType == b.sampleType && a.bitsPerSample == b.bitsPerSample &&
           a.bytesPerSample == b.bytesPerSample && a.numChannels == b.numChannels &&
           a.channelLayout == b.channelLayout;
}

namespace {

// Rebuilds the format from its basic fields and compares the result, which also catches derived
// fields that do not fit. A 10-bit format claiming 1 byte per sample is refused, because the
// rebuilt one says 2.
bool ValidVideoFormat(const VSVideoFormat& format) {
    VSVideoFormat made;
    return format.colorFamily != cfUndefined &&
           MakeVideoFormat(&made, format.colorFamily, format.sampleType, format.bitsPerSample, format.subSamplingW,
                           format.subSamplingH) &&
           SameVideoFormat(made, format);
}

// Works like the video check; here numChannels must match the number of bits set in the layout.
bool ValidAudioFormat(const VSAudioFormat& format) {
    VSAudioFormat made;
    return MakeAudioFormat(&made, format.sampleType, format.bitsPerSample, format.channelLayout) &&
           SameAudioFormat(made, format);
}

// Rows start on 64-byte boundaries, as in the real core.
std::ptrdiff_t AlignedStride(int width, int bytesPerSample) {
    // Widened before multiplying, so a large width does not overflow int.
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width) * bytesPerSample;
    // Rounds up to a multiple of 64: 100 samples of 2 bytes are 200 bytes and get a stride of 256,
    // while a row of exactly 64 stays 64.
    return (row + 63) / 64 * 64;
}

}  // namespace

VSFrame* NewVideoFrame(const VSVideoFormat& format, int width, int height, VSCore* core) {
    if (!ValidVideoFormat(format) || width <= 0 || height <= 0)
        Fatal("newVideoFrame: invalid format or dimensions (" + std::to_string(width) + "x" + std::to_string(height) +
              ")");
    auto* frame = new VSFrame(core, mtVideo);
    frame->videoFormat = format;
    frame->width = width;
    frame->height = height;
    for (int plane = 0; plane < format.numPlanes; ++plane) {
        // Plane 0 keeps the full size and the others are shifted down: 1920x1080 with shifts of 1
        // and 1 gives 960x540. An odd size rounds down, so a width of 5 becomes 2.
        const int w = plane == 0 ? width : width >> format.subSamplingW;
        const int h = plane == 0 ? height : height >> format.subSamplingH;
        const std::ptrdiff_t stride = AlignedStride(w, format.bytesPerSample);
        frame->planes.push_back(
            std::make_shared<Plane>(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), stride, w, h));
    }
    return frame;
}

VSFrame* NewAudioFrame(const VSAudioFormat& format, int numSamples, VSCore* core) {
    // The length is checked before anything is allocated. A frame may be shorter than the maximum
    // but not empty.
    if (numSamples <= 0 || numSamples > VS_AUDIO_FRAME_SAMPLES)
        Fatal("newAudioFrame: " + std::to_string(numSamples) + " samples requested, 1 to 3072 allowed");
    if (!ValidAudioFormat(format)) Fatal("newAudioFrame: invalid audio format");
    auto* frame = new VSFrame(core, mtAudio);
    frame->audioFormat = format;
    frame->length = numSamples;
    // A plane of its own per channel, each with room for a full frame: a
    // glue that assumes the channels sit side by side reads guard bytes.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(VS_AUDIO_FRAME_SAMPLES) * format.bytesPerSample;
    // The plane's width is the real sample count, while its size and stride cover a full frame.
    // With 16-bit samples the stride is 3072 * 2 = 6144 bytes, however short the frame is.
    for (int channel = 0; channel < format.numChannels; ++channel)
        frame->planes.push_back(std::make_shared<Plane>(static_cast<std::size_t>(stride), stride, numSamples, 1));
    return frame;
}

namespace {

void CopyProperties(VSFrame* frame, const VSFrame* propSrc) {
    // Without a source the new frame keeps the empty properties it was made with.
    if (propSrc) frame->properties = propSrc->properties;
}

VSFrame* VS_CC NewVideoFrameEntry(const VSVideoFormat* format, int width, int height, const VSFrame* propSrc,
                                  VSCore* core) noexcept {
    VSFrame* frame = NewVideoFrame(*format, width, height, core);
    CopyProperties(frame, propSrc);
    return frame;
}

// First makes a complete frame with planes of its own, then swaps in the source planes the caller
// named. A swap copies only the pointer, so the pixels stay shared with the source frame.
VSFrame* VS_CC NewVideoFrame2(const VSVideoFormat* format, int width, int height, const VSFrame** planeSrc,
                              const int* planes, const VSFrame* propSrc, VSCore* core) noexcept {
    VSFrame* frame = NewVideoFrameEntry(format, width, height, propSrc, core);
    for (int plane = 0; plane < format->numPlanes; ++plane) {
        // A missing array or a null entry means the fresh, unwritten plane stays; the matching
        // index in planes is then not read.
        if (!planeSrc || !planeSrc[plane]) continue;
        const VSFrame* source = planeSrc[plane];
        const int from = planes[plane];
        if (from < 0 || from >= static_cast<int>(source->planes.size())) Fatal("newVideoFrame2: invalid plane");
        // The fresh plane is freed by this assignment. The source frame may be released
        // afterwards, because the plane lives as long as some frame holds it.
        frame->planes[static_cast<std::size_t>(plane)] = source->planes[static_cast<std::size_t>(from)];
    }
    return frame;
}

VSFrame* VS_CC NewAudioFrameEntry(const VSAudioFormat* format, int numSamples, const VSFrame* propSrc,
                                  VSCore* core) noexcept {
    VSFrame* frame = NewAudioFrame(*format, numSamples, core);
    CopyProperties(frame, propSrc);
    return frame;
}

// Does for channels what NewVideoFrame2 does for planes. A null channel source keeps the new,
// unwritten channel.
VSFrame* VS_CC NewAudioFrame2(const VSAudioFormat* format, int numSamples, const VSFrame** channelSrc,
                              const int* channels, const VSFrame* propSrc, VSCore* core) noexcept {
    VSFrame* frame = NewAudioFrameEntry(format, numSamples, propSrc, core);
    for (int channel = 0; channel < format->numChannels; ++channel) {
        if (!channelSrc || !channelSrc[channel]) continue;
        const VSFrame* source = channelSrc[channel];
        const int from = channels[channel];
        // The source must have the same length as the new frame, because its plane is taken over
        // whole, together with the sample count stored as its width.
        if (from < 0 || from >= static_cast<int>(source->planes.size()) || source->length != numSamples)
            Fatal("newAudioFrame2: invalid channel");
        frame->planes[static_cast<std::size_t>(channel)] = source->planes[static_cast<std::size_t>(from)];
    }
    return frame;
}

void VS_CC FreeFrame(const VSFrame* frame) noexcept {
    // Null is accepted and ignored. Otherwise one reference is given up, and the frame is deleted
    // only if it was the last.
    if (frame) Release(frame);
}

// Hands back the same frame, not a copy, and the extra reference needs a FreeFrame of its own.
const VSFrame* VS_CC AddFrameRef(const VSFrame* frame) noexcept {
    AddRef(frame);
    return frame;
}

// The new frame has its own properties and reference count but shares its planes with the
// original, so the call stays cheap until something is written.
VSFrame* VS_CC CopyFrame(const VSFrame* frame, VSCore*) noexcept { return new VSFrame(*frame); }

// Both property getters return an address inside the frame, so the map must not be used after the
// frame's last reference is gone.
const VSMap* VS_CC GetFramePropertiesRO(const VSFrame* frame) noexcept { return &frame->properties; }
VSMap* VS_CC GetFramePropertiesRW(VSFrame* frame) noexcept { return &frame->properties; }

// Gives bounds-checked access for the functions that hand out pointers or sizes. A bad index stops
// the process here, before it can become a stray pointer.
const Plane& PlaneOf(const VSFrame* frame, int plane) {
    if (plane < 0 || plane >= static_cast<int>(frame->planes.size()))
        Fatal("Requested plane " + std::to_string(plane) + " of a frame with " +
              std::to_string(frame->planes.size()));
    return *frame->planes[static_cast<std::size_t>(plane)];
}

std::ptrdiff_t VS_CC GetStride(const VSFrame* frame, int plane) noexcept {
    // Unlike the pointer getters, this answers a bad index with 0, so a caller can probe for
    // planes.
    if (plane < 0 || plane >= static_cast<int>(frame->planes.size())) return 0;
    return frame->planes[static_cast<std::size_t>(plane)]->Stride();
}

const std::uint8_t* VS_CC GetReadPtr(const VSFrame* frame, int plane) noexcept {
    return PlaneOf(frame, plane).Data();
}

// A plane shared with another frame is copied before anyone writes it.
std::uint8_t* VS_CC GetWritePtr(VSFrame* frame, int plane) noexcept {
    // Called for its bounds check alone; the result is dropped because the shared pointer itself
    // is needed below.
    PlaneOf(frame, plane);
    std::shared_ptr<Plane>& shared = frame->planes[static_cast<std::size_t>(plane)];
    // A count above 1 means another frame holds this plane too. After the copy, a read pointer
    // taken earlier from this frame still points at the old plane, so fetch pointers again after
    // asking for a write pointer.
    if (shared.use_count() > 1) {
        shared = std::make_shared<Plane>(*shared);
        // Counts only real copies, which CensusOf reports so that a test can see when writing
        // forced one.
        ++frame->counters->planeCopies;
    }
    return shared->Data();
}

// The address lies inside the frame and is valid only as long as the frame. An audio frame yields
// null, just as a video frame does in the audio getter below.
const VSVideoFormat* VS_CC GetVideoFrameFormat(const VSFrame* frame) noexcept {
    return frame->type == mtVideo ? &frame->videoFormat : nullptr;
}
const VSAudioFormat* VS_CC GetAudioFrameFormat(const VSFrame* frame) noexcept {
    return frame->type == mtAudio ? &frame->audioFormat : nullptr;
}
int VS_CC GetFrameType(const VSFrame* frame) noexcept { return frame->type; }
// An audio frame answers 0 for any plane number, while a bad plane of a video frame is fatal
// through PlaneOf.
int VS_CC GetFrameWidth(const VSFrame* frame, int plane) noexcept {
    return frame->type == mtVideo ? PlaneOf(frame, plane).Width() : 0;
}
int VS_CC GetFrameHeight(const VSFrame* frame, int plane) noexcept {
    return frame->type == mtVideo ? PlaneOf(frame, plane).Height() : 0;
}
int VS_CC GetFrameLength(const VSFrame* frame) noexcept { return frame->type == mtAudio ? frame->length : 0; }

int VS_CC GetVideoFormatName(const VSVideoFormat* format, char* buffer) noexcept {
    const char* family = format->colorFamily == cfGray  ? "Gray"
                         : format->colorFamily == cfRGB ? "RGB"
                         : format->colorFamily == cfYUV ? "YUV"
                                                        : nullptr;
    // An undefined or unknown family has no name: the result is 0 and the buffer is left
    // untouched.
    if (!family) return 0;
    // The caller's buffer must hold 32 bytes; longer text would be cut and still terminated.
    // Typical results are YUV8(1,1) and GrayF32(0,0).
    std::snprintf(buffer, 32, "%s%s%d(%d,%d)", family, format->sampleType == stFloat ? "F" : "",
                  format->bitsPerSample, format->subSamplingW, format->subSamplingH);
    return 1;
}

int VS_CC GetAudioFormatName(const VSAudioFormat* format, char* buffer) noexcept {
    // Also needs a 32-byte buffer. Stereo gives "Audio16 (2 CH)" for 16-bit integers and "Audio32F
    // (2 CH)" for floats.
    std::snprintf(buffer, 32, "Audio%d%s (%d CH)", format->bitsPerSample, format->sampleType == stFloat ? "F" : "",
                  format->numChannels);
    return 1;
}

int VS_CC QueryVideoFormat(VSVideoFormat* format, int colorFamily, int sampleType, int bitsPerSample,
                           int subSamplingW, int subSamplingH, VSCore*) noexcept {
    // An undefined family counts as success here and yields a zeroed format; other refused
    // combinations return 0 and leave the output zeroed too.
    return MakeVideoFormat(format, colorFamily, sampleType, bitsPerSample, subSamplingW, subSamplingH) ? 1 : 0;
}

int VS_CC QueryAudioFormat(VSAudioFormat* format, int sampleType, int bitsPerSample, std::uint64_t channelLayout,
                           VSCore*) noexcept {
    return MakeAudioFormat(format, sampleType, bitsPerSample, channelLayout) ? 1 : 0;
}

std::uint32_t VS_CC QueryVideoFormatID(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                                       int subSamplingH, VSCore*) noexcept {
    VSVideoFormat format;
    // 0 stands for no format, so the undefined family is excluded before MakeVideoFormat could
    // accept it.
    if (colorFamily == cfUndefined ||
        !MakeVideoFormat(&format, colorFamily, sampleType, bitsPerSample, subSamplingW, subSamplingH))
        return 0;
    // Packs the fields into fixed positions: family from bit 28, sample type from 24, depth from
    // 16, then one byte for each shift. 8-bit integer YUV with shifts of 1 and 1 is 0x30080101.
    return (static_cast<std::uint32_t>(colorFamily) << 28) | (static_cast<std::uint32_t>(sampleType) << 24) |
           (static_cast<std::uint32_t>(bitsPerSample) << 16) | (static_cast<std::uint32_t>(subSamplingW) << 8) |
           static_cast<std::uint32_t>(subSamplingH);
}

// Reverses the packing of QueryVideoFormatID and runs the parts through MakeVideoFormat, so an ID
// that was never handed out is checked like any other request.
int VS_CC GetVideoFormatByID(VSVideoFormat* format, std::uint32_t id, VSCore*) noexcept {
    const int colorFamily = static_cast<int>(id >> 28);
    return MakeVideoFormat(format, colorFamily, static_cast<int>((id >> 24) & 0xF), static_cast<int>((id >> 16) & 0xFF),
                           static_cast<int>((id >> 8) & 0xFF), static_cast<int>(id & 0xFF)) &&
                   colorFamily != cfUndefined
               ? 1
               : 0;
}

}  // namespace

// Api stops the process if an entry is left null, so a frame function added to VSAPI needs its
// line here. The entries point at the noexcept wrappers, not at the internal creators, which take
// references and no property source.
void FillFrameEntries(VSAPI& api) {
    api.newVideoFrame = NewVideoFrameEntry;
    api.newVideoFrame2 = NewVideoFrame2;
    api.newAudioFrame = NewAudioFrameEntry;
    api.newAudioFrame2 = NewAudioFrame2;
    api.freeFrame = FreeFrame;
    api.addFrameRef = AddFrameRef;
    api.copyFrame = CopyFrame;
    api.getFramePropertiesRO = GetFramePropertiesRO;
    api.getFramePropertiesRW = GetFramePropertiesRW;
    api.getStride = GetStride;
    api.getReadPtr = GetReadPtr;
    api.getWritePtr = GetWritePtr;
    api.getVideoFrameFormat = GetVideoFrameFormat;
    api.getAudioFrameFormat = GetAudioFrameFormat;
    api.getFrameType = GetFrameType;
    api.getFrameWidth = GetFrameWidth;
    api.getFrameHeight = GetFrameHeight;
    api.getFrameLength = GetFrameLength;
    api.getVideoFormatName = GetVideoFormatName;
    api.getAudioFormatName = GetAudioFormatName;
    api.queryVideoFormat = QueryVideoFormat;
    api.queryAudioFormat = QueryAudioFormat;
    api.queryVideoFormatID = QueryVideoFormatID;
    api.getVideoFormatByID = GetVideoFormatByID;
}

}  // namespace minivs::detail
