// The linkage table handed to plugins, and the host program's own AVS_linkage.
// Both are constant-initialised, so values made during static initialisation
// of any translation unit of the host program already find the table.
#include "host_objects.h"

namespace {

// The entries are matched to the members of AVS_Linkage by position alone, so their order here
// must follow the struct's declaration. Two neighbours with the same function signature can be
// swapped without a compile error, and callers would then run the wrong function. Members left
// without an initialiser at the end would be null pointers. The leading size tells a reader of the
// table how many bytes of entries it has.
constexpr AVS_Linkage kLinkage = {
    sizeof(AVS_Linkage),

    &VideoInfo::HostHasVideo,
    &VideoInfo::HostHasAudio,
    &VideoInfo::HostAudioChannels,
    &VideoInfo::HostSampleType,
    &VideoInfo::HostBytesPerChannelSample,
    &VideoInfo::HostBytesPerAudioSample,
    &VideoInfo::HostAudioSamplesFromFrames,
    &VideoInfo::HostFramesFromAudioSamples,
    &VideoInfo::HostIsPlanar,
    &VideoInfo::HostIsRGB,
    &VideoInfo::HostIsRGB24,
    &VideoInfo::HostIsRGB32,
    &VideoInfo::HostIsRGB48,
    &VideoInfo::HostIsRGB64,
    &VideoInfo::HostIsYUY2,
    &VideoInfo::HostIsY,
    &VideoInfo::HostIsYUVA,
    &VideoInfo::HostIsPlanarRGB,
    &VideoInfo::HostIsPlanarRGBA,
    &VideoInfo::HostComponentSize,
    &VideoInfo::HostBitsPerComponent,
    &VideoInfo::HostNumComponents,
    &VideoInfo::HostGetPlaneWidthSubsampling,
    &VideoInfo::HostGetPlaneHeightSubsampling,

    &VideoFrame::HostGetPitch,
    &VideoFrame::HostGetRowSize,
    &VideoFrame::HostGetHeight,
    &VideoFrame::HostGetReadPtr,
    &VideoFrame::HostGetWritePtr,
    &VideoFrame::HostIsWritable,

    &PClip::HostInitEmpty,
    &PClip::HostInitFromClip,
    &PClip::HostInitCopy,
    &PClip::HostDestroy,
    &PClip::HostAssign,
    &PClip::HostGet,

    &PVideoFrame::HostInitEmpty,
    &PVideoFrame::HostInitFromFrame,
    &PVideoFrame::HostInitCopy,
    &PVideoFrame::HostDestroy,
    &PVideoFrame::HostAssign,
    &PVideoFrame::HostGet,

    &AVSValue::HostInitVoid,
    &AVSValue::HostInitClip,
    &AVSValue::HostInitBool,
    &AVSValue::HostInitInt,
    &AVSValue::HostInitLong,
    &AVSValue::HostInitFloat,
    &AVSValue::HostInitDouble,
    &AVSValue::HostInitString,
    &AVSValue::HostInitArray,
    &AVSValue::HostInitCopy,
    &AVSValue::HostDestroy,
    &AVSValue::HostAssign,
    &AVSValue::HostIsType,
    &AVSValue::HostAsClip,
    &AVSValue::HostAsBool,
    &AVSValue::HostAsInt,
    &AVSValue::HostAsLong,
    &AVSValue::HostAsDouble,
    &AVSValue::HostAsString,
    &AVSValue::HostArraySize,
    &AVSValue::HostElement,
};

}  // namespace

// The table has internal linkage, so other translation units reach it only through this pointer or
// through Linkage().
const AVS_Linkage* AVS_linkage = &kLinkage;

// Takes the table's address directly rather than reading AVS_linkage, so the result stays the same
// even if that variable is pointed elsewhere. The table has static storage, so callers may keep
// the pointer and must not free it.
const AVS_Linkage* minihost::Linkage() { return &kLinkage; }
