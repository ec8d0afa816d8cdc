// Stand-in for the public plugin interface of the AviSynth+ frame server.
//
// It declares what a class-based filter plugin uses, under the interface's own
// names and signatures, so that a plugin compiles unchanged against this file
// or against the real SDK header. Like the real interface, the value and
// handle types (AVSValue, PClip, PVideoFrame, VideoInfo's helpers) are inline
// wrappers that reach the host through the linkage table the plugin stores in
// AVS_linkage when the host calls AvisynthPluginInit3: a plugin that forgets
// to store it crashes here as it would in the real host. The minimal host in
// host/ provides the table.
#ifndef VELOCITOR_STANDIN_AVISYNTH_H
#define VELOCITOR_STANDIN_AVISYNTH_H

#include <cstdint>

#if !defined(_WIN32)
#  ifndef __stdcall
#    define __stdcall
#  endif
#  ifndef __cdecl
#    define __cdecl
#  endif
#  ifndef __declspec
// These keywords are Microsoft extensions, so other compilers need them defined away before a
// declaration such as IClip::GetVersion can parse. The guards leave any definition already in
// force untouched.
#    define __declspec(x)
#  endif
#endif

enum {
    // AVISYNTH_INTERFACE_VERSION is both the default argument of IScriptEnvironment::CheckVersion
    // and the value IClip::GetVersion returns. Raising it therefore also raises the host version
    // demanded by a plugin that calls CheckVersion() without an argument.
    AVISYNTH_CLASSIC_INTERFACE_VERSION = 6,
    // Frame properties and MakePropertyWritable are the newest features declared here.
    AVISYNTH_INTERFACE_VERSION = 9
};

typedef unsigned char BYTE;

// The planes of a frame, for VideoFrame's accessors. Planar RGB keeps G, B
// and R where planar YUV keeps Y, U and V; packed formats have one plane,
// asked for as 0.
enum {
    // These are single-bit flags, not indices, so they can't be used to subscript an array of
    // planes. The aligned variants add bit 3 to the plane's own bit: PLANAR_Y_ALIGNED is 1 | 8 = 9
    // and PLANAR_B_ALIGNED is 128 | 8 = 136.
    DEFAULT_PLANE = 0,
    PLANAR_Y = 1 << 0,
    PLANAR_U = 1 << 1,
    PLANAR_V = 1 << 2,
    PLANAR_ALIGNED = 1 << 3,
    PLANAR_Y_ALIGNED = PLANAR_Y | PLANAR_ALIGNED,
    PLANAR_U_ALIGNED = PLANAR_U | PLANAR_ALIGNED,
    PLANAR_V_ALIGNED = PLANAR_V | PLANAR_ALIGNED,
    PLANAR_A = 1 << 4,
    PLANAR_R = 1 << 5,
    PLANAR_G = 1 << 6,
    PLANAR_B = 1 << 7,
    PLANAR_A_ALIGNED = PLANAR_A | PLANAR_ALIGNED,
    PLANAR_R_ALIGNED = PLANAR_R | PLANAR_ALIGNED,
    PLANAR_G_ALIGNED = PLANAR_G | PLANAR_ALIGNED,
    PLANAR_B_ALIGNED = PLANAR_B | PLANAR_ALIGNED
};

enum {
    // Flags, one bit each, so a set of accepted types can be tested with a mask. They are not byte
    // counts: SAMPLE_INT24 is 4 although such a sample takes three bytes. Use
    // BytesPerChannelSample for sizes.
    SAMPLE_INT8 = 1 << 0,
    SAMPLE_INT16 = 1 << 1,
    SAMPLE_INT24 = 1 << 2,
    SAMPLE_INT32 = 1 << 3,
    SAMPLE_FLOAT = 1 << 4
};

// These values travel as the plain int `cachehints` of IClip::SetCacheHints, and a filter answers
// through the int result. A question is answered with a value from its own group, so
// CACHE_GETCHILD_COST (220) expects one of 221 to 225, while CACHE_GET_MTMODE expects an MtMode.
enum CachePolicyHint {
    CACHE_AUDIO = 50,
    CACHE_GETCHILD_AUDIO_MODE = 202,
    CACHE_GETCHILD_AUDIO_SIZE = 203,
    CACHE_GETCHILD_COST = 220,
    CACHE_COST_ZERO = 221,
    CACHE_COST_UNIT = 222,
    CACHE_COST_LOW = 223,
    CACHE_COST_MED = 224,
    CACHE_COST_HI = 225,
    CACHE_GETCHILD_THREAD_MODE = 240,
    CACHE_THREAD_UNSAFE = 241,
    CACHE_THREAD_CLASS = 242,
    CACHE_THREAD_SAFE = 243,
    CACHE_THREAD_OWN = 244,
    CACHE_GETCHILD_ACCESS_COST = 260,
    CACHE_ACCESS_RAND = 261,
    CACHE_ACCESS_SEQ0 = 262,
    CACHE_ACCESS_SEQ1 = 263,
    CACHE_GET_MTMODE = 509,
    CACHE_IS_CACHE_REQ = 500,
    CACHE_IS_CACHE_ANS = 501,
    CACHE_IS_MTGUARD_REQ = 502,
    CACHE_IS_MTGUARD_ANS = 503
};

// A filter's answer to CACHE_GET_MTMODE. A nice filter has one instance entered by several threads
// at once, so its GetFrame may not change members without synchronisation; multi-instance gives
// each thread its own object; serialized admits one call at a time.
enum MtMode {
    MT_INVALID = 0,
    MT_NICE_FILTER = 1,
    MT_MULTI_INSTANCE = 2,
    MT_SERIALIZED = 3
};

// The values are character codes, so the char from propGetType compares with them directly. The
// letters are not those of AVSValue::IsType: 'v' is a frame here but marks an undefined value
// there.
enum AVSPropTypes {
    PROPTYPE_UNSET = 'u',
    PROPTYPE_INT = 'i',
    PROPTYPE_FLOAT = 'f',
    PROPTYPE_DATA = 's',
    PROPTYPE_CLIP = 'c',
    PROPTYPE_FRAME = 'v'
};

// Written through the `error` argument of the propGet functions. Compare with ==, not with a bit
// test: GETPROPERROR_ERROR is 3, which has the bits of both UNSET (1) and TYPE (2).
enum AVSGetPropErrors {
    GETPROPERROR_SUCCESS = 0,
    GETPROPERROR_UNSET = 1,
    GETPROPERROR_TYPE = 2,
    GETPROPERROR_ERROR = 3,
    GETPROPERROR_INDEX = 4
};

// Passed as the int `append` of the propSet functions. Because replacing is 0 and appending is 1,
// a bare `true` given there grows the property's array instead of overwriting it.
enum AVSPropAppendMode {
    PROPAPPENDMODE_REPLACE = 0,
    PROPAPPENDMODE_APPEND = 1,
    PROPAPPENDMODE_TOUCH = 2
};

// The linkage table comes before these classes are defined, yet its entries are pointers to their
// members. The names are enough for that, even where an entry returns a PClip by value, because
// nothing is called until the classes are complete.
class AVSValue;
class IClip;
class PClip;
class PVideoFrame;
class IScriptEnvironment;
class VideoFrame;
struct VideoInfo;
struct AVSMap;     // defined by the host

// The host's services for the inline wrappers below, one entry per wrapper.
// Member-function pointers, so the host implements them as members with
// access to the private representation.
struct AVS_Linkage {
    // Compiled code reaches an entry by its offset in this struct, so host and plugin must agree
    // on the order and type of the members. Inserting or moving an entry would make an already
    // built plugin call a different function; new ones belong at the end.
    int Size;

    // VideoInfo
    bool (VideoInfo::*VideoInfo_HasVideo)() const;
    bool (VideoInfo::*VideoInfo_HasAudio)() const;
    int (VideoInfo::*VideoInfo_AudioChannels)() const;
    int (VideoInfo::*VideoInfo_SampleType)() const;
    int (VideoInfo::*VideoInfo_BytesPerChannelSample)() const;
    int (VideoInfo::*VideoInfo_BytesPerAudioSample)() const;
    int64_t (VideoInfo::*VideoInfo_AudioSamplesFromFrames)(int frames) const;
    int (VideoInfo::*VideoInfo_FramesFromAudioSamples)(int64_t samples) const;
    bool (VideoInfo::*VideoInfo_IsPlanar)() const;
    bool (VideoInfo::*VideoInfo_IsRGB)() const;
    bool (VideoInfo::*VideoInfo_IsRGB24)() const;
    bool (VideoInfo::*VideoInfo_IsRGB32)() const;
    bool (VideoInfo::*VideoInfo_IsRGB48)() const;
    bool (VideoInfo::*VideoInfo_IsRGB64)() const;
    bool (VideoInfo::*VideoInfo_IsYUY2)() const;
    bool (VideoInfo::*VideoInfo_IsY)() const;
    bool (VideoInfo::*VideoInfo_IsYUVA)() const;
    bool (VideoInfo::*VideoInfo_IsPlanarRGB)() const;
    bool (VideoInfo::*VideoInfo_IsPlanarRGBA)() const;
    int (VideoInfo::*VideoInfo_ComponentSize)() const;
    int (VideoInfo::*VideoInfo_BitsPerComponent)() const;
    int (VideoInfo::*VideoInfo_NumComponents)() const;
    int (VideoInfo::*VideoInfo_GetPlaneWidthSubsampling)(int plane) const;
    int (VideoInfo::*VideoInfo_GetPlaneHeightSubsampling)(int plane) const;

    // VideoFrame
    int (VideoFrame::*VideoFrame_GetPitch)(int plane) const;
    int (VideoFrame::*VideoFrame_GetRowSize)(int plane) const;
    int (VideoFrame::*VideoFrame_GetHeight)(int plane) const;
    const BYTE* (VideoFrame::*VideoFrame_GetReadPtr)(int plane) const;
    BYTE* (VideoFrame::*VideoFrame_GetWritePtr)(int plane) const;
    bool (VideoFrame::*VideoFrame_IsWritable)() const;

    // PClip
    void (PClip::*PClip_InitEmpty)();
    void (PClip::*PClip_InitFromClip)(IClip* clip);
    void (PClip::*PClip_InitCopy)(const PClip& other);
    void (PClip::*PClip_Destroy)();
    void (PClip::*PClip_Assign)(const PClip& other);
    IClip* (PClip::*PClip_Get)() const;

    // PVideoFrame
    void (PVideoFrame::*PVideoFrame_InitEmpty)();
    void (PVideoFrame::*PVideoFrame_InitFromFrame)(VideoFrame* frame);
    void (PVideoFrame::*PVideoFrame_InitCopy)(const PVideoFrame& other);
    void (PVideoFrame::*PVideoFrame_Destroy)();
    void (PVideoFrame::*PVideoFrame_Assign)(const PVideoFrame& other);
    VideoFrame* (PVideoFrame::*PVideoFrame_Get)() const;

    // AVSValue
    void (AVSValue::*AVSValue_InitVoid)();
    void (AVSValue::*AVSValue_InitClip)(IClip* clip);
    void (AVSValue::*AVSValue_InitBool)(bool b);
    void (AVSValue::*AVSValue_InitInt)(int i);
    void (AVSValue::*AVSValue_InitLong)(int64_t l);
    void (AVSValue::*AVSValue_InitFloat)(float f);
    void (AVSValue::*AVSValue_InitDouble)(double d);
    void (AVSValue::*AVSValue_InitString)(const char* s);
    void (AVSValue::*AVSValue_InitArray)(const AVSValue* values, int size);
    void (AVSValue::*AVSValue_InitCopy)(const AVSValue& other);
    void (AVSValue::*AVSValue_Destroy)();
    void (AVSValue::*AVSValue_Assign)(const AVSValue& other);
    // One entry serves all the type tests; the wrappers differ in the letter they pass.
    bool (AVSValue::*AVSValue_IsType)(char type) const;
    PClip (AVSValue::*AVSValue_AsClip)() const;
    bool (AVSValue::*AVSValue_AsBool)(bool def) const;
    int (AVSValue::*AVSValue_AsInt)(int def) const;
    int64_t (AVSValue::*AVSValue_AsLong)(int64_t def) const;
    // Shared by AsFloat, AsDblDef and AsFloatf, which differ in the type of the default and of the
    // result.
    double (AVSValue::*AVSValue_AsDouble)(double def) const;
    const char* (AVSValue::*AVSValue_AsString)(const char* def) const;
    int (AVSValue::*AVSValue_ArraySize)() const;
    const AVSValue& (AVSValue::*AVSValue_Element)(int index) const;
};

// Defined by each plugin (and by the host program), set from the vectors
// passed to AvisynthPluginInit3.
extern const AVS_Linkage* AVS_linkage;

struct VideoInfo {
    // The bits of pixel_type: the family (planar, interleaved, YUV, RGB, with
    // alpha), the chroma subsampling and the sample depth.
    enum {
        // With a 32-bit int, CS_PLANAR is the sign bit, so the pixel_type of a planar format is
        // negative. Test it as (pixel_type & CS_PLANAR) != 0; a test with > 0 would fail for each
        // planar format.
        CS_YUVA = 1 << 27,
        CS_BGR = 1 << 28,
        CS_YUV = 1 << 29,
        CS_INTERLEAVED = 1 << 30,
        CS_PLANAR = 1 << 31,

        // Bit positions of three 3-bit fields: width subsampling in bits 0 to 2, height
        // subsampling in bits 8 to 10 and sample depth in bits 16 to 18. To read one, shift right
        // by its position and mask with 7.
        CS_Shift_Sub_Width = 0,
        CS_Shift_Sub_Height = 8,
        CS_Shift_Sample_Bits = 16,

        // The codes are not the ratios: 3 stands for no subsampling, 0 for a half and 1 for a
        // quarter. A zero field thus means subsampling by 2, not the absence of it. The height
        // field below uses the same codes.
        CS_Sub_Width_Mask = 7 << CS_Shift_Sub_Width,
        CS_Sub_Width_1 = 3 << CS_Shift_Sub_Width,
        CS_Sub_Width_2 = 0 << CS_Shift_Sub_Width,
        CS_Sub_Width_4 = 1 << CS_Shift_Sub_Width,
        CS_Sub_Height_Mask = 7 << CS_Shift_Sub_Height,
        CS_Sub_Height_1 = 3 << CS_Shift_Sub_Height,
        CS_Sub_Height_2 = 0 << CS_Shift_Sub_Height,
        CS_Sub_Height_4 = 1 << CS_Shift_Sub_Height,
        // The depth codes don't rise with the depth: 8, 10, 12, 14, 16 and 32 bits are 0, 5, 6, 7,
        // 1 and 2. Compare them for equality and not for order. For CS_YUV420P10, (pixel_type >>
        // 16) & 7 gives 5.
        CS_Sample_Bits_Mask = 7 << CS_Shift_Sample_Bits,
        CS_Sample_Bits_8 = 0 << CS_Shift_Sample_Bits,
        CS_Sample_Bits_10 = 5 << CS_Shift_Sample_Bits,
        CS_Sample_Bits_12 = 6 << CS_Shift_Sample_Bits,
        CS_Sample_Bits_14 = 7 << CS_Shift_Sample_Bits,
        CS_Sample_Bits_16 = 1 << CS_Shift_Sample_Bits,
        CS_Sample_Bits_32 = 2 << CS_Shift_Sample_Bits,

        // Records which chroma plane is stored first. CS_YV12 and CS_I420 differ in nothing but
        // these two bits, so a plain comparison of pixel_type treats them as different formats
        // although their dimensions and subsampling agree.
        CS_VPlaneFirst = 1 << 3,
        CS_UPlaneFirst = 1 << 4,
        // These bits lie inside CS_Sub_Width_Mask, as does the 1 << 2 of CS_YUY2. The subsampling
        // fields are therefore meaningful for planar YUV types alone: read as a width code, the 1
        // in CS_BGR24 would look like CS_Sub_Width_4.
        CS_RGB_TYPE = 1 << 0,
        CS_RGBA_TYPE = 1 << 1,

        // The generic values leave the depth field at zero, to be filled by OR. As zero is also
        // the code for 8 bits, CS_GENERIC_YUV420 equals CS_YV12. To match the family at any depth,
        // clear CS_Sample_Bits_Mask from pixel_type first, then compare.
        CS_GENERIC_YUV420 = CS_PLANAR | CS_YUV | CS_VPlaneFirst | CS_Sub_Height_2 | CS_Sub_Width_2,
        CS_GENERIC_YUV422 = CS_PLANAR | CS_YUV | CS_VPlaneFirst | CS_Sub_Height_1 | CS_Sub_Width_2,
        CS_GENERIC_YUV444 = CS_PLANAR | CS_YUV | CS_VPlaneFirst | CS_Sub_Height_1 | CS_Sub_Width_1,
        // Greyscale carries both layout bits, so a test of CS_INTERLEAVED alone accepts it
        // together with the packed formats, and a test of CS_PLANAR alone accepts it together with
        // formats that have chroma planes.
        CS_GENERIC_Y = CS_PLANAR | CS_INTERLEAVED | CS_YUV,
        CS_GENERIC_RGBP = CS_PLANAR | CS_BGR | CS_RGB_TYPE,
        CS_GENERIC_RGBAP = CS_PLANAR | CS_BGR | CS_RGBA_TYPE,
        // CS_YUVA replaces CS_YUV here instead of joining it, so code that looks for CS_YUV alone
        // skips the formats with alpha.
        CS_GENERIC_YUVA420 = CS_PLANAR | CS_YUVA | CS_VPlaneFirst | CS_Sub_Height_2 | CS_Sub_Width_2,
        CS_GENERIC_YUVA422 = CS_PLANAR | CS_YUVA | CS_VPlaneFirst | CS_Sub_Height_1 | CS_Sub_Width_2,
        CS_GENERIC_YUVA444 = CS_PLANAR | CS_YUVA | CS_VPlaneFirst | CS_Sub_Height_1 | CS_Sub_Width_1,

        CS_UNKNOWN = 0,
        CS_BGR24 = CS_RGB_TYPE | CS_BGR | CS_INTERLEAVED,
        CS_BGR32 = CS_RGBA_TYPE | CS_BGR | CS_INTERLEAVED,
        // The shift binds tighter than |, so this is (1 << 2) | CS_YUV | CS_INTERLEAVED.
        CS_YUY2 = 1 << 2 | CS_YUV | CS_INTERLEAVED,
        // The depth field counts bits per component, not per pixel: three components of 16 bits
        // make the 48 in the name.
        CS_BGR48 = CS_BGR24 | CS_Sample_Bits_16,
        CS_BGR64 = CS_BGR32 | CS_Sample_Bits_16,

        CS_YV24 = CS_GENERIC_YUV444 | CS_Sample_Bits_8,
        CS_YV16 = CS_GENERIC_YUV422 | CS_Sample_Bits_8,
        CS_YV12 = CS_GENERIC_YUV420 | CS_Sample_Bits_8,
        CS_I420 = CS_PLANAR | CS_YUV | CS_Sample_Bits_8 | CS_UPlaneFirst | CS_Sub_Height_2 | CS_Sub_Width_2,
        // The same value as CS_I420, so a switch can't list both as cases.
        CS_IYUV = CS_I420,
        CS_YV411 = CS_PLANAR | CS_YUV | CS_Sample_Bits_8 | CS_VPlaneFirst | CS_Sub_Height_1 | CS_Sub_Width_4,
        CS_Y8 = CS_GENERIC_Y | CS_Sample_Bits_8,

        CS_YUV444P10 = CS_GENERIC_YUV444 | CS_Sample_Bits_10,
        CS_YUV444P12 = CS_GENERIC_YUV444 | CS_Sample_Bits_12,
        CS_YUV444P14 = CS_GENERIC_YUV444 | CS_Sample_Bits_14,
        CS_YUV444P16 = CS_GENERIC_YUV444 | CS_Sample_Bits_16,
        CS_YUV444PS = CS_GENERIC_YUV444 | CS_Sample_Bits_32,
        CS_YUV422P10 = CS_GENERIC_YUV422 | CS_Sample_Bits_10,
        CS_YUV422P12 = CS_GENERIC_YUV422 | CS_Sample_Bits_12,
        CS_YUV422P14 = CS_GENERIC_YUV422 | CS_Sample_Bits_14,
        CS_YUV422P16 = CS_GENERIC_YUV422 | CS_Sample_Bits_16,
        CS_YUV422PS = CS_GENERIC_YUV422 | CS_Sample_Bits_32,
        CS_YUV420P10 = CS_GENERIC_YUV420 | CS_Sample_Bits_10,
        CS_YUV420P12 = CS_GENERIC_YUV420 | CS_Sample_Bits_12,
        CS_YUV420P14 = CS_GENERIC_YUV420 | CS_Sample_Bits_14,
        CS_YUV420P16 = CS_GENERIC_YUV420 | CS_Sample_Bits_16,
        CS_YUV420PS = CS_GENERIC_YUV420 | CS_Sample_Bits_32,
        CS_Y10 = CS_GENERIC_Y | CS_Sample_Bits_10,
        CS_Y12 = CS_GENERIC_Y | CS_Sample_Bits_12,
        CS_Y14 = CS_GENERIC_Y | CS_Sample_Bits_14,
        CS_Y16 = CS_GENERIC_Y | CS_Sample_Bits_16,
        CS_Y32 = CS_GENERIC_Y | CS_Sample_Bits_32,

        CS_RGBP = CS_GENERIC_RGBP | CS_Sample_Bits_8,
        CS_RGBP10 = CS_GENERIC_RGBP | CS_Sample_Bits_10,
        CS_RGBP12 = CS_GENERIC_RGBP | CS_Sample_Bits_12,
        CS_RGBP14 = CS_GENERIC_RGBP | CS_Sample_Bits_14,
        CS_RGBP16 = CS_GENERIC_RGBP | CS_Sample_Bits_16,
        CS_RGBPS = CS_GENERIC_RGBP | CS_Sample_Bits_32,
        CS_RGBAP = CS_GENERIC_RGBAP | CS_Sample_Bits_8,
        CS_RGBAP10 = CS_GENERIC_RGBAP | CS_Sample_Bits_10,
        CS_RGBAP12 = CS_GENERIC_RGBAP | CS_Sample_Bits_12,
        CS_RGBAP14 = CS_GENERIC_RGBAP | CS_Sample_Bits_14,
        CS_RGBAP16 = CS_GENERIC_RGBAP | CS_Sample_Bits_16,
        CS_RGBAPS = CS_GENERIC_RGBAP | CS_Sample_Bits_32,

        CS_YUVA444 = CS_GENERIC_YUVA444 | CS_Sample_Bits_8,
        CS_YUVA422 = CS_GENERIC_YUVA422 | CS_Sample_Bits_8,
        CS_YUVA420 = CS_GENERIC_YUVA420 | CS_Sample_Bits_8,
        CS_YUVA444P10 = CS_GENERIC_YUVA444 | CS_Sample_Bits_10,
        CS_YUVA444P16 = CS_GENERIC_YUVA444 | CS_Sample_Bits_16,
        CS_YUVA444PS = CS_GENERIC_YUVA444 | CS_Sample_Bits_32,
        CS_YUVA422P10 = CS_GENERIC_YUVA422 | CS_Sample_Bits_10,
        CS_YUVA422P16 = CS_GENERIC_YUVA422 | CS_Sample_Bits_16,
        CS_YUVA422PS = CS_GENERIC_YUVA422 | CS_Sample_Bits_32,
        CS_YUVA420P10 = CS_GENERIC_YUVA420 | CS_Sample_Bits_10,
        CS_YUVA420P16 = CS_GENERIC_YUVA420 | CS_Sample_Bits_16,
        CS_YUVA420PS = CS_GENERIC_YUVA420 | CS_Sample_Bits_32
    };

    // The struct has no constructor, so a local VideoInfo starts with indeterminate fields; copy
    // one from a clip or set each field before use. Host and plugin both access the fields
    // directly, which makes their order and types part of the binary interface.
    int width;
    int height;
    // The frame rate is kept as a fraction so that rates such as 30000/1001 (about 29.97) stay
    // exact. Code that changes the rate should scale these two numbers and not go through a float.
    unsigned fps_numerator;
    unsigned fps_denominator;
    int num_frames;
    // Holds one of the CS_ values above.
    int pixel_type;
    int audio_samples_per_second;
    // Holds one of the SAMPLE_ flags.
    int sample_type;
    // 64 bits wide because long audio overflows an int: at 48000 samples per second, 2^31 samples
    // are reached after about 12.4 hours.
    int64_t num_audio_samples;
    int nchannels;
    int image_type;

    // The outer parentheses are required, since a call binds tighter than ->*. Each wrapper reads
    // AVS_linkage at the moment of the call, so none of them works before the plugin has stored
    // the table.
    bool HasVideo() const { return (this->*(AVS_linkage->VideoInfo_HasVideo))(); }
    bool HasAudio() const { return (this->*(AVS_linkage->VideoInfo_HasAudio))(); }
    int AudioChannels() const { return (this->*(AVS_linkage->VideoInfo_AudioChannels))(); }
    int SampleType() const { return (this->*(AVS_linkage->VideoInfo_SampleType))(); }
    int BytesPerChannelSample() const { return (this->*(AVS_linkage->VideoInfo_BytesPerChannelSample))(); }
    int BytesPerAudioSample() const { return (this->*(AVS_linkage->VideoInfo_BytesPerAudioSample))(); }
    // Convert a whole frame count and not a rounded length per frame. At 48000 Hz and 30000/1001
    // fps a frame lasts 1601.6 samples, so ten frames are 16016 samples, while ten times 1601
    // loses 6 of them.
    int64_t AudioSamplesFromFrames(int frames) const {
        return (this->*(AVS_linkage->VideoInfo_AudioSamplesFromFrames))(frames);
    }
    int FramesFromAudioSamples(int64_t samples) const {
        return (this->*(AVS_linkage->VideoInfo_FramesFromAudioSamples))(samples);
    }
    bool IsPlanar() const { return (this->*(AVS_linkage->VideoInfo_IsPlanar))(); }
    bool IsRGB() const { return (this->*(AVS_linkage->VideoInfo_IsRGB))(); }
    bool IsRGB24() const { return (this->*(AVS_linkage->VideoInfo_IsRGB24))(); }
    bool IsRGB32() const { return (this->*(AVS_linkage->VideoInfo_IsRGB32))(); }
    bool IsRGB48() const { return (this->*(AVS_linkage->VideoInfo_IsRGB48))(); }
    bool IsRGB64() const { return (this->*(AVS_linkage->VideoInfo_IsRGB64))(); }
    bool IsYUY2() const { return (this->*(AVS_linkage->VideoInfo_IsYUY2))(); }
    bool IsY() const { return (this->*(AVS_linkage->VideoInfo_IsY))(); }
    bool IsYUVA() const { return (this->*(AVS_linkage->VideoInfo_IsYUVA))(); }
    bool IsPlanarRGB() const { return (this->*(AVS_linkage->VideoInfo_IsPlanarRGB))(); }
    bool IsPlanarRGBA() const { return (this->*(AVS_linkage->VideoInfo_IsPlanarRGBA))(); }
    // Bytes of one sample: 1, 2 (10 to 16 bits) or 4 (float).
    int ComponentSize() const { return (this->*(AVS_linkage->VideoInfo_ComponentSize))(); }
    int BitsPerComponent() const { return (this->*(AVS_linkage->VideoInfo_BitsPerComponent))(); }
    // 1 for Y, 4 with alpha (and RGB32/RGB64), 3 otherwise.
    int NumComponents() const { return (this->*(AVS_linkage->VideoInfo_NumComponents))(); }
    // The plane's width and height are the frame's shifted right by these.
    int GetPlaneWidthSubsampling(int plane) const {
        return (this->*(AVS_linkage->VideoInfo_GetPlaneWidthSubsampling))(plane);
    }
    int GetPlaneHeightSubsampling(int plane) const {
        return (this->*(AVS_linkage->VideoInfo_GetPlaneHeightSubsampling))(plane);
    }

    // Implementations, provided by the host.
    bool HostHasVideo() const;
    bool HostHasAudio() const;
    int HostAudioChannels() const;
    int HostSampleType() const;
    int HostBytesPerChannelSample() const;
    int HostBytesPerAudioSample() const;
    int64_t HostAudioSamplesFromFrames(int frames) const;
    int HostFramesFromAudioSamples(int64_t samples) const;
    bool HostIsPlanar() const;
    bool HostIsRGB() const;
    bool HostIsRGB24() const;
    bool HostIsRGB32() const;
    bool HostIsRGB48() const;
    bool HostIsRGB64() const;
    bool HostIsYUY2() const;
    bool HostIsY() const;
    bool HostIsYUVA() const;
    bool HostIsPlanarRGB() const;
    bool HostIsPlanarRGBA() const;
    int HostComponentSize() const;
    int HostBitsPerComponent() const;
    int HostNumComponents() const;
    int HostGetPlaneWidthSubsampling(int plane) const;
    int HostGetPlaneHeightSubsampling(int plane) const;
};

// A frame's pixels, plane by plane (PLANAR_Y ... or 0 for the first plane).
// Made only by the host; a plane the format lacks has size 0 and no pointer.
class VideoFrame {
public:
    // The distance in bytes from one row to the next, which can exceed GetRowSize because of
    // alignment padding. With a row size of 1910 and a pitch of 1920, row 2 starts at byte 3840.
    // Step by the pitch, but process only the row size.
    int GetPitch(int plane = 0) const { return (this->*(AVS_linkage->VideoFrame_GetPitch))(plane); }
    int GetRowSize(int plane = 0) const { return (this->*(AVS_linkage->VideoFrame_GetRowSize))(plane); }
    int GetHeight(int plane = 0) const { return (this->*(AVS_linkage->VideoFrame_GetHeight))(plane); }
    const BYTE* GetReadPtr(int plane = 0) const { return (this->*(AVS_linkage->VideoFrame_GetReadPtr))(plane); }
    // Null unless the frame is writable (its one handle, pixels not shared).
    BYTE* GetWritePtr(int plane = 0) const { return (this->*(AVS_linkage->VideoFrame_GetWritePtr))(plane); }
    // Copying the PVideoFrame is enough to turn this false, so fetch the write pointer before
    // handing out further handles.
    bool IsWritable() const { return (this->*(AVS_linkage->VideoFrame_IsWritable))(); }

    // Implementations, provided by the host.
    int HostGetPitch(int plane) const;
    int HostGetRowSize(int plane) const;
    int HostGetHeight(int plane) const;
    const BYTE* HostGetReadPtr(int plane) const;
    BYTE* HostGetWritePtr(int plane) const;
    bool HostIsWritable() const;

protected:
    // Protected, so plugin code can neither create nor delete a frame and has to go through
    // PVideoFrame. The destructor isn't virtual: the host must destroy a frame as its own derived
    // type.
    VideoFrame() = default;
    ~VideoFrame() = default;
};

// Reference-counted handle to a video frame.
class PVideoFrame {
public:
    // Even an empty handle calls through the table. A PVideoFrame, PClip or AVSValue at namespace
    // scope would be constructed while the plugin loads, before AvisynthPluginInit3 can set
    // AVS_linkage, so don't declare such globals.
    PVideoFrame() { (this->*(AVS_linkage->PVideoFrame_InitEmpty))(); }
    PVideoFrame(VideoFrame* frame) { (this->*(AVS_linkage->PVideoFrame_InitFromFrame))(frame); }
    PVideoFrame(const PVideoFrame& other) { (this->*(AVS_linkage->PVideoFrame_InitCopy))(other); }
    // No test for self-assignment is made here; the host's Assign has to cope with `other` being
    // this handle.
    PVideoFrame& operator=(const PVideoFrame& other) {
        (this->*(AVS_linkage->PVideoFrame_Assign))(other);
        return *this;
    }
    ~PVideoFrame() { (this->*(AVS_linkage->PVideoFrame_Destroy))(); }
    // Gives a borrowed pointer without a null check. It adds no reference, so it must not be kept
    // beyond the life of the handle.
    VideoFrame* operator->() const { return (this->*(AVS_linkage->PVideoFrame_Get))(); }
    // Lets a handle be tested as `if (frame)` and compared by address.
    operator void*() const { return (this->*(AVS_linkage->PVideoFrame_Get))(); }
    bool operator!() const { return (this->*(AVS_linkage->PVideoFrame_Get))() == nullptr; }

    // Implementations, provided by the host.
    void HostInitEmpty();
    void HostInitFromFrame(VideoFrame* frame);
    void HostInitCopy(const PVideoFrame& other);
    void HostDestroy();
    void HostAssign(const PVideoFrame& other);
    VideoFrame* HostGet() const;

private:
    // Has no initialiser because each constructor sets it through an Init entry.
    VideoFrame* frame_;
};

// The clip interface that the host calls and that a filter implements.
class IClip {
    friend class PClip;
    friend class AVSValue;

public:
    // The count starts at zero: the creator holds no reference, and the first PClip or AVSValue
    // made from the pointer takes the first one. Create filters with new and wrap them at once,
    // because the last handle to go deletes the object; one on the stack must not be wrapped.
    IClip() : refcnt(0) {}
    // The host calls these methods by their position in the virtual table, so their order and
    // signatures are fixed. This body is compiled into the plugin and so reports the interface the
    // plugin was built with, not the host's.
    virtual int __stdcall GetVersion() { return AVISYNTH_INTERFACE_VERSION; }
    virtual PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) = 0;
    virtual bool __stdcall GetParity(int n) = 0;
    // `start` and `count` are in samples over all channels, not in bytes, so `buf` must hold count
    // * BytesPerAudioSample() bytes. For 16-bit stereo that is 4 bytes each: 1601 samples need
    // 6404 bytes.
    virtual void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) = 0;
    virtual int __stdcall SetCacheHints(int cachehints, int frame_range) = 0;
    // Returns a reference, so an implementation must return something that outlives the call, such
    // as a member, and not a local.
    virtual const VideoInfo& __stdcall GetVideoInfo() = 0;
    // Virtual so that deleting through an IClip pointer runs the filter's own destructor and
    // releases its child clips.
    virtual __stdcall ~IClip() {}

    // Reference count, maintained by the host through PClip and AVSValue.
    long refcnt;
};

// Reference-counted handle to a clip.
class PClip {
public:
    PClip() { (this->*(AVS_linkage->PClip_InitEmpty))(); }
    // Not explicit, so a function returning PClip can simply return `new SomeFilter(...)` and the
    // handle takes ownership.
    PClip(IClip* clip) { (this->*(AVS_linkage->PClip_InitFromClip))(clip); }
    PClip(const PClip& other) { (this->*(AVS_linkage->PClip_InitCopy))(other); }
    PClip& operator=(const PClip& other) {
        (this->*(AVS_linkage->PClip_Assign))(other);
        return *this;
    }
    ~PClip() { (this->*(AVS_linkage->PClip_Destroy))(); }
    IClip* operator->() const { return (this->*(AVS_linkage->PClip_Get))(); }
    operator void*() const { return (this->*(AVS_linkage->PClip_Get))(); }
    bool operator!() const { return (this->*(AVS_linkage->PClip_Get))() == nullptr; }

    // Implementations, provided by the host.
    void HostInitEmpty();
    void HostInitFromClip(IClip* clip);
    void HostInitCopy(const PClip& other);
    void HostDestroy();
    void HostAssign(const PClip& other);
    IClip* HostGet() const;

private:
    IClip* clip_;
};

// A script value: void, clip, bool, int, long, float, double, string or array.
class AVSValue {
public:
    AVSValue() { (this->*(AVS_linkage->AVSValue_InitVoid))(); }
    AVSValue(IClip* c) { (this->*(AVS_linkage->AVSValue_InitClip))(c); }
    // Unwraps the handle and passes the raw pointer, so both clip constructors share one table
    // entry and the new value takes its own reference.
    AVSValue(const PClip& c) { (this->*(AVS_linkage->AVSValue_InitClip))(c.operator->()); }
    AVSValue(bool b) { (this->*(AVS_linkage->AVSValue_InitBool))(b); }
    AVSValue(int i) { (this->*(AVS_linkage->AVSValue_InitInt))(i); }
    // An integer type that is neither int nor int64_t, such as whichever of long and long long
    // int64_t isn't, fits several overloads equally well and won't compile. Cast it to int64_t.
    AVSValue(int64_t l) { (this->*(AVS_linkage->AVSValue_InitLong))(l); }
    AVSValue(float f) { (this->*(AVS_linkage->AVSValue_InitFloat))(f); }
    AVSValue(double d) { (this->*(AVS_linkage->AVSValue_InitDouble))(d); }
    // Without this overload a string literal would silently become a bool, as pointers of other
    // types, such as BYTE*, still do. AviSynth keeps the pointer and doesn't copy the text, so a
    // string built in a local buffer must go through SaveString first.
    AVSValue(const char* s) { (this->*(AVS_linkage->AVSValue_InitString))(s); }
    AVSValue(const AVSValue* values, int size) { (this->*(AVS_linkage->AVSValue_InitArray))(values, size); }
    AVSValue(const AVSValue& other) { (this->*(AVS_linkage->AVSValue_InitCopy))(other); }
    ~AVSValue() { (this->*(AVS_linkage->AVSValue_Destroy))(); }
    AVSValue& operator=(const AVSValue& other) {
        (this->*(AVS_linkage->AVSValue_Assign))(other);
        return *this;
    }

    // The ! applies to the result of the call, not to the member pointer. 'v' marks a void value,
    // which is how an omitted optional argument arrives.
    bool Defined() const { return !(this->*(AVS_linkage->AVSValue_IsType))('v'); }
    bool IsClip() const { return (this->*(AVS_linkage->AVSValue_IsType))('c'); }
    bool IsBool() const { return (this->*(AVS_linkage->AVSValue_IsType))('b'); }
    bool IsInt() const { return (this->*(AVS_linkage->AVSValue_IsType))('i'); }
    bool IsLongStrict() const { return (this->*(AVS_linkage->AVSValue_IsType))('l'); }
    bool IsFloat() const { return (this->*(AVS_linkage->AVSValue_IsType))('f'); }
    bool IsString() const { return (this->*(AVS_linkage->AVSValue_IsType))('s'); }
    bool IsArray() const { return (this->*(AVS_linkage->AVSValue_IsType))('a'); }

    // Takes no default, unlike the other conversions, so check IsClip first where the argument may
    // be something else.
    PClip AsClip() const { return (this->*(AVS_linkage->AVSValue_AsClip))(); }
    bool AsBool(bool def) const { return (this->*(AVS_linkage->AVSValue_AsBool))(def); }
    int AsInt(int def) const { return (this->*(AVS_linkage->AVSValue_AsInt))(def); }
    int64_t AsLong(int64_t def) const { return (this->*(AVS_linkage->AVSValue_AsLong))(def); }
    // The default is a float widened to double, so AsFloat(0.1f) on an undefined value gives about
    // 0.100000001490, which isn't equal to the double 0.1. Use AsDblDef where the default must be
    // exact.
    double AsFloat(float def) const { return (this->*(AVS_linkage->AVSValue_AsDouble))(def); }
    double AsDblDef(double def) const { return (this->*(AVS_linkage->AVSValue_AsDouble))(def); }
    // Narrowing loses integers above 2^24: 16777217 comes back as 16777216.
    float AsFloatf(float def) const { return static_cast<float>((this->*(AVS_linkage->AVSValue_AsDouble))(def)); }
    const char* AsString(const char* def) const { return (this->*(AVS_linkage->AVSValue_AsString))(def); }
    int ArraySize() const { return (this->*(AVS_linkage->AVSValue_ArraySize))(); }
    // The reference points into the array, so it must not be used after the array is gone. This
    // wrapper checks no bounds; compare with ArraySize first.
    const AVSValue& operator[](int index) const { return (this->*(AVS_linkage->AVSValue_Element))(index); }

    // Implementations, provided by the host.
    void HostInitVoid();
    void HostInitClip(IClip* clip);
    void HostInitBool(bool b);
    void HostInitInt(int i);
    void HostInitLong(int64_t l);
    void HostInitFloat(float f);
    void HostInitDouble(double d);
    void HostInitString(const char* s);
    void HostInitArray(const AVSValue* values, int size);
    void HostInitCopy(const AVSValue& other);
    void HostDestroy();
    void HostAssign(const AVSValue& other);
    bool HostIsType(char type) const;
    PClip HostAsClip() const;
    bool HostAsBool(bool def) const;
    int HostAsInt(int def) const;
    int64_t HostAsLong(int64_t def) const;
    double HostAsDouble(double def) const;
    const char* HostAsString(const char* def) const;
    int HostArraySize() const;
    const AVSValue& HostElement(int index) const;

private:
    // Tells which member of the union below is valid, so the two must change together.
    short type_;
    // A short, although the array constructor takes an int: sizes above 32767 don't fit.
    short array_size_;
    union {
        // A raw pointer and not a PClip, so no reference is counted automatically: the Init, Copy,
        // Assign and Destroy functions must add and release it for clip values.
        IClip* clip_;
        bool boolean_;
        int integer_;
        int64_t longlong_;
        float floating_pt_;
        double double_pt_;
        const char* string_;
        const AVSValue* array_;
    };
};

// The error a script sees. The host keeps `msg` alive.
class AvisynthError {
public:
    // Keeps the pointer alone. Text owned by a local std::string would be gone once the stack
    // unwinds to the handler, so use a literal, SaveString or ThrowError.
    AvisynthError(const char* message) : msg(message) {}
    const char* const msg;
};

// The host's services to a plugin.
class IScriptEnvironment {
public:
    // Plugins call these methods by their position in the virtual table, so the declaration order
    // below must match the host's and existing entries can't be moved.
    virtual __stdcall ~IScriptEnvironment() {}

    // The signature of a function registered with AddFunction. `args` is an array value with one
    // element per declared parameter, and `user_data` is the pointer given at registration, which
    // lets one function serve several names.
    typedef AVSValue(__cdecl* ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);

    // Thrown by Invoke when no function has the name, and by GetVar when no
    // variable has it.
    class NotFound {};

    // Throws AvisynthError when the host's interface is older than `version`.
    virtual void __stdcall CheckVersion(int version = AVISYNTH_INTERFACE_VERSION) = 0;
    virtual int __stdcall GetCPUFlags() = 0;
    // Copies text into memory that lasts as long as the environment, so the caller doesn't free
    // it. A length of -1 means up to the terminating zero.
    virtual char* __stdcall SaveString(const char* s, int length = -1) = 0;
    // Has no __stdcall, unlike its neighbours: with a variable argument list, the caller has to
    // clean up the stack.
    virtual char* Sprintf(const char* fmt, ...) = 0;
    // Raises AvisynthError with the formatted text; does not return.
    virtual void ThrowError(const char* fmt, ...) = 0;
    // `params` describes the arguments. With "c[radius]i" the function takes a clip and an
    // optional named int: args[0] is the clip, and args[1].AsInt(3) gives 3 when the script leaves
    // radius out.
    virtual void __stdcall AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) = 0;
    virtual bool __stdcall FunctionExists(const char* name) = 0;
    // Pass several arguments as one array value. `arg_names` runs parallel to it, with null for a
    // positional argument: for {clip, 640} the names {0, "width"} pass 640 as width. NotFound
    // doesn't derive from AvisynthError, so it needs its own catch.
    virtual AVSValue __stdcall Invoke(const char* name, const AVSValue args, const char* const* arg_names = 0) = 0;
    virtual AVSValue __stdcall GetVar(const char* name) = 0;
    virtual bool __stdcall SetVar(const char* name, const AVSValue& val) = 0;
    virtual bool __stdcall SetGlobalVar(const char* name, const AVSValue& val) = 0;
    // A frame of the clip's format and size, writable, without properties.
    virtual PVideoFrame __stdcall NewVideoFrame(const VideoInfo& vi, int align = 64) = 0;
    // Takes the handle's address because it may replace a shared frame with a copy. Pointers and
    // pitches fetched earlier may then describe the old frame, so read them again afterwards.
    virtual bool __stdcall MakeWritable(PVideoFrame* pvf) = 0;

    // Frame properties (interface version 8 and later).
    virtual const AVSMap* __stdcall getFramePropsRO(const PVideoFrame& frame) = 0;
    // Call MakePropertyWritable or MakeWritable on the handle first, so that changes don't reach a
    // property set shared with other frames.
    virtual AVSMap* __stdcall getFramePropsRW(PVideoFrame& frame) = 0;
    // To walk the properties, pass 0 up to this count minus one to propGetKey, then use the key
    // with the other calls. Deleting a key on the way changes the numbering.
    virtual int __stdcall propNumKeys(const AVSMap* map) = 0;
    virtual const char* __stdcall propGetKey(const AVSMap* map, int index) = 0;
    virtual int __stdcall propNumElements(const AVSMap* map, const char* key) = 0;
    virtual char __stdcall propGetType(const AVSMap* map, const char* key) = 0;
    // `index` picks one element of the key's array. A result of 0 may be a real value or a
    // failure; the code stored in `error` tells them apart.
    virtual int64_t __stdcall propGetInt(const AVSMap* map, const char* key, int index, int* error) = 0;
    virtual double __stdcall propGetFloat(const AVSMap* map, const char* key, int index, int* error) = 0;
    // The data may be binary and contain zero bytes, so take its length from propGetDataSize and
    // not from strlen.
    virtual const char* __stdcall propGetData(const AVSMap* map, const char* key, int index, int* error) = 0;
    virtual int __stdcall propGetDataSize(const AVSMap* map, const char* key, int index, int* error) = 0;
    virtual int __stdcall propDeleteKey(AVSMap* map, const char* key) = 0;
    virtual int __stdcall propSetInt(AVSMap* map, const char* key, int64_t i, int append) = 0;
    virtual int __stdcall propSetFloat(AVSMap* map, const char* key, double d, int append) = 0;
    virtual int __stdcall propSetData(AVSMap* map, const char* key, const char* d, int length, int append) = 0;

    // Interface version 9 and later: gives the handle its own property set,
    // sharing the pixels.
    virtual bool __stdcall MakePropertyWritable(PVideoFrame* pvf) = 0;

    // Interface version 8 and later: a new frame carrying a copy of
    // prop_src's properties (none for a null prop_src).
    virtual PVideoFrame __stdcall NewVideoFrameP(const VideoInfo& vi, const PVideoFrame* prop_src, int align = 64) = 0;
};

// A filter with one child clip: keeps `child` and a copy `vi` of its
// properties and passes every operation through unless overridden.
class GenericVideoFilter : public IClip {
protected:
    PClip child;
    VideoInfo vi;

public:
    // `child` is initialised before the body runs, so the clip must not be null here. A derived
    // constructor then edits `vi` to announce a new size, length or format; as `vi` is a copy, the
    // child's own properties stay as they were.
    GenericVideoFilter(PClip _child) : child(_child) { vi = child->GetVideoInfo(); }
    // Passes the frame number on unchanged. A filter that reorders or drops frames has to override
    // this and GetParity alike, or the parity would describe a different frame.
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override { return child->GetFrame(n, env); }
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
        child->GetAudio(buf, start, count, env);
    }
    // Returns this filter's copy and not the child's, which is how changes made to `vi` reach the
    // next filter.
    const VideoInfo& __stdcall GetVideoInfo() override { return vi; }
    bool __stdcall GetParity(int n) override { return child->GetParity(n); }
    // Hints stop here and aren't forwarded to the child. The 0 returned equals MT_INVALID, so a
    // filter that wants to declare its threading mode must override this and answer
    // CACHE_GET_MTMODE.
    int __stdcall SetCacheHints(int cachehints, int frame_range) override {
        (void)cachehints;
        (void)frame_range;
        return 0;
    }
};

#endif  // VELOCITOR_STANDIN_AVISYNTH_H
