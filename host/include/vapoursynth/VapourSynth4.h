/* Stand-in for the plugin interface of the VapourSynth frame server, API
 * version 4.0.
 *
 * It declares what a plugin and a program embedding a core use, under the
 * interface's own names and signatures, so that code compiles unchanged
 * against this file or against the real header. The interface is binary:
 * plugins and cores exchange these structs and the two function tables
 * directly, and a table entry is found by its position, not its name. So
 * every layout here is the real one on x86-64 (Linux and Windows alike),
 * entry for entry, and the sizes and offsets that can be checked are checked
 * at the end of this file.
 *
 * Only API 4.0 is declared: the entries later cores append after the last
 * 4.0 entry of VSAPI, and the graph-inspection block, are left out, so code
 * built against this file calls nothing a 4.0 core lacks.
 *
 * Valid C (C99 with C11 _Static_assert) and C++. */
#ifndef VELOCITOR_STANDIN_VAPOURSYNTH4_H
#define VELOCITOR_STANDIN_VAPOURSYNTH4_H

#include <stddef.h>
#include <stdint.h>

/* ---- Versions ----------------------------------------------------------- */

#define VS_MAKE_VERSION(major, minor) (((major) << 16) | (minor))
#define VAPOURSYNTH_API_MAJOR 4
#define VAPOURSYNTH_API_MINOR 0
/* The major number sits in the high 16 bits: 4.0 gives (4 << 16) | 0 = 0x40000, and a 4.1 would
   give 0x40001. Versions therefore compare as plain integers as long as the minor number stays
   below 65536. */
#define VAPOURSYNTH_API_VERSION VS_MAKE_VERSION(VAPOURSYNTH_API_MAJOR, VAPOURSYNTH_API_MINOR)

/* Samples in every audio frame but a clip's last. */
#define VS_AUDIO_FRAME_SAMPLES 3072

/* ---- Linkage ------------------------------------------------------------ */

#ifdef __cplusplus
#  define VS_EXTERN_C extern "C"
#  if __cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L)
/* MSVC by default reports a pre-C++11 `__cplusplus`, so `_MSVC_LANG` is tested as well. From C++17
   on, noexcept is part of a function's type: C++ code that fills one of these tables itself must
   then assign noexcept functions, while code that merely calls through a table is unaffected. */
#    define VS_NOEXCEPT noexcept
#  else
#    define VS_NOEXCEPT
#  endif
#else
#  define VS_EXTERN_C
#  define VS_NOEXCEPT
#endif

/* __stdcall only where it differs from the default: 32-bit Windows. */
#if defined(_WIN32) && !defined(_WIN64)
#  define VS_CC __stdcall
#else
#  define VS_CC
#endif

#if defined(_WIN32)
/* For functions a plugin exports, its entry point above all. C linkage keeps the name unmangled,
   so that it can be found by name in the loaded library. */
#  define VS_EXTERNAL_API(ret) VS_EXTERN_C __declspec(dllexport) ret VS_CC
#elif defined(__GNUC__) && __GNUC__ >= 4
/* Default visibility keeps the symbol exported even when the plugin is built with
   -fvisibility=hidden. */
#  define VS_EXTERNAL_API(ret) VS_EXTERN_C __attribute__((visibility("default"))) ret VS_CC
#else
#  define VS_EXTERNAL_API(ret) VS_EXTERN_C ret VS_CC
#endif

#if defined(_WIN32) && !defined(VS_CORE_EXPORTS)
/* A program that links to the core imports the function; the core's own build defines
   VS_CORE_EXPORTS and takes the exporting branch below instead. */
#  define VS_API(ret) VS_EXTERN_C __declspec(dllimport) ret VS_CC
#else
#  define VS_API(ret) VS_EXTERNAL_API(ret)
#endif

/* ---- Opaque objects ------------------------------------------------------ */

typedef struct VSFrame VSFrame;
typedef struct VSNode VSNode;
typedef struct VSCore VSCore;
typedef struct VSPlugin VSPlugin;
typedef struct VSPluginFunction VSPluginFunction;
typedef struct VSFunction VSFunction;
typedef struct VSMap VSMap;
typedef struct VSLogHandle VSLogHandle;
typedef struct VSFrameContext VSFrameContext;
/* The two tables are named here but defined further down, because the callback types take pointers
   to them before their definitions and the definitions in turn use the callback types. The other
   names in this group stay incomplete, so a plugin can pass pointers to them but not look inside. */
typedef struct VSPLUGINAPI VSPLUGINAPI;
typedef struct VSAPI VSAPI;

/* ---- Enumerations (fields and parameters holding them are plain int) ---- */

typedef enum VSColorFamily { cfUndefined = 0, cfGray = 1, cfRGB = 2, cfYUV = 3 } VSColorFamily;

typedef enum VSSampleType { stInteger = 0, stFloat = 1 } VSSampleType;

/* A video format id from its five properties; undefined again after the
 * preset list, as it is meant for that list only. */
#define VS_MAKE_VIDEO_ID(colorFamily, sampleType, bitsPerSample, subSamplingW, subSamplingH) \
    (((colorFamily) << 28) | ((sampleType) << 24) | ((bitsPerSample) << 16) | ((subSamplingW) << 8) | (subSamplingH))

/* Each id packs the family from bit 28, the sample type from bit 24, the depth from bit 16 and the
   two subsamplings in the low bytes. pfYUV420P10 is 3 << 28 | 0 << 24 | 10 << 16 | 1 << 8 | 1 =
   0x300A0101. The largest family, 3, still leaves the sign bit clear, so the values fit an int. */
typedef enum VSPresetVideoFormat {
    /* No other preset can be 0, since the family of each is at least 1. */
    pfNone = 0,

    pfGray8 = VS_MAKE_VIDEO_ID(cfGray, stInteger, 8, 0, 0),
    pfGray9 = VS_MAKE_VIDEO_ID(cfGray, stInteger, 9, 0, 0),
    pfGray10 = VS_MAKE_VIDEO_ID(cfGray, stInteger, 10, 0, 0),
    pfGray12 = VS_MAKE_VIDEO_ID(cfGray, stInteger, 12, 0, 0),
    pfGray14 = VS_MAKE_VIDEO_ID(cfGray, stInteger, 14, 0, 0),
    pfGray16 = VS_MAKE_VIDEO_ID(cfGray, stInteger, 16, 0, 0),
    pfGray32 = VS_MAKE_VIDEO_ID(cfGray, stInteger, 32, 0, 0),
    /* Half float has the same depth as pfGray16 and differs in the sample type bit alone:
       0x11100000 against 0x10100000. Testing the depth is therefore not enough to tell integer
       from float. */
    pfGrayH = VS_MAKE_VIDEO_ID(cfGray, stFloat, 16, 0, 0),
    pfGrayS = VS_MAKE_VIDEO_ID(cfGray, stFloat, 32, 0, 0),

    /* Subsampling is given as a power of two, not as a divisor: 2, 2 means chroma planes a quarter
       as wide and a quarter as high as the luma plane. */
    pfYUV410P8 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 8, 2, 2),
    pfYUV411P8 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 8, 2, 0),
    /* Width shift 0 and height shift 1: chroma has full width and half height, the reverse of
       4:2:2. */
    pfYUV440P8 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 8, 0, 1),
    pfYUV420P8 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 8, 1, 1),
    pfYUV422P8 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 8, 1, 0),
    pfYUV444P8 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 8, 0, 0),
    pfYUV420P9 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 9, 1, 1),
    pfYUV422P9 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 9, 1, 0),
    pfYUV444P9 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 9, 0, 0),
    pfYUV420P10 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 10, 1, 1),
    pfYUV422P10 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 10, 1, 0),
    pfYUV444P10 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 10, 0, 0),
    pfYUV420P12 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 12, 1, 1),
    pfYUV422P12 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 12, 1, 0),
    pfYUV444P12 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 12, 0, 0),
    pfYUV420P14 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 14, 1, 1),
    pfYUV422P14 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 14, 1, 0),
    pfYUV444P14 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 14, 0, 0),
    pfYUV420P16 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 16, 1, 1),
    pfYUV422P16 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 16, 1, 0),
    pfYUV444P16 = VS_MAKE_VIDEO_ID(cfYUV, stInteger, 16, 0, 0),
    pfYUV444PH = VS_MAKE_VIDEO_ID(cfYUV, stFloat, 16, 0, 0),
    pfYUV444PS = VS_MAKE_VIDEO_ID(cfYUV, stFloat, 32, 0, 0),

    /* The RGB names count the bits of all three components together, unlike the gray and YUV
       names: RGB24 is 3 x 8 bits and RGB30 is 3 x 10. */
    pfRGB24 = VS_MAKE_VIDEO_ID(cfRGB, stInteger, 8, 0, 0),
    pfRGB27 = VS_MAKE_VIDEO_ID(cfRGB, stInteger, 9, 0, 0),
    pfRGB30 = VS_MAKE_VIDEO_ID(cfRGB, stInteger, 10, 0, 0),
    pfRGB36 = VS_MAKE_VIDEO_ID(cfRGB, stInteger, 12, 0, 0),
    pfRGB42 = VS_MAKE_VIDEO_ID(cfRGB, stInteger, 14, 0, 0),
    pfRGB48 = VS_MAKE_VIDEO_ID(cfRGB, stInteger, 16, 0, 0),
    pfRGBH = VS_MAKE_VIDEO_ID(cfRGB, stFloat, 16, 0, 0),
    pfRGBS = VS_MAKE_VIDEO_ID(cfRGB, stFloat, 32, 0, 0)
} VSPresetVideoFormat;

#undef VS_MAKE_VIDEO_ID

/* Passed as `filterMode` when a filter is created, it settles what the get-frame callback may do
   with its instance data. Under fmParallel several threads can be in the callback with the same
   instance at once, so the data must be read-only or locked; the stricter modes trade that freedom
   from locking for less parallelism. */
typedef enum VSFilterMode {
    fmParallel = 0,         /* any number of calls at once */
    fmParallelRequests = 1, /* initial activations at once, the rest one at a time */
    fmUnordered = 2,        /* one call at a time, any order */
    fmFrameState = 3        /* one frame at a time, all its activations first */
} VSFilterMode;

typedef enum VSMediaType { mtVideo = 1, mtAudio = 2 } VSMediaType;

/* These are small numbers, where the AviSynth+ property map uses letters ('i', 'f', 's'), so type
   codes from one interface must be translated before use with the other. */
typedef enum VSPropertyType {
    ptUnset = 0,
    ptInt = 1,
    ptFloat = 2,
    ptData = 3,
    ptFunction = 4,
    ptVideoNode = 5,
    ptAudioNode = 6,
    ptVideoFrame = 7,
    ptAudioFrame = 8
} VSPropertyType;

/* The values are out of numeric order here: peError is 3 and peIndex is 4. The map getters report
   them through their `error` argument. */
typedef enum VSMapPropertyError { peSuccess = 0, peUnset = 1, peType = 2, peIndex = 4, peError = 3 } VSMapPropertyError;

typedef enum VSMapAppendMode { maReplace = 0, maAppend = 1 } VSMapAppendMode;

/* A filter's callback normally runs twice per output frame. On arInitial it requests its source
   frames and returns null; on arAllFramesReady it fetches them and returns the result. arError
   tells it that a requested frame failed, so it should just release what it kept for this frame. */
typedef enum VSActivationReason { arInitial = 0, arAllFramesReady = 1, arError = -1 } VSActivationReason;

/* The mt prefix is shared with VSMediaType, and the values overlap: mtVideo and mtInformation are
   both 1, mtAudio and mtWarning both 2. As parameters are plain int, the compiler may not notice
   one used for the other. */
typedef enum VSMessageType {
    mtDebug = 0,
    mtInformation = 1,
    mtWarning = 2,
    mtCritical = 3,
    mtFatal = 4
} VSMessageType;

/* Bit flags for createCore, combined with |: no auto-loading and no library unloading is 2 | 4 =
   6. */
typedef enum VSCoreCreationFlags {
    ccfEnableGraphInspection = 1,
    ccfDisableAutoLoading = 2,
    ccfDisableLibraryUnloading = 4
} VSCoreCreationFlags;

/* Given to configPlugin, it lets functions be registered after the plugin's initialisation has
   ended. */
typedef enum VSPluginConfigFlags { pcModifiable = 1 } VSPluginConfigFlags;

typedef enum VSDataTypeHint { dtUnknown = -1, dtBinary = 0, dtUtf8 = 1 } VSDataTypeHint;

/* A promise about how a filter uses one source, on which caching decisions can rest.
   rpStrictSpatial means that output frame n requests just frame n of that source; a filter that
   also reads neighbouring frames has to declare rpGeneral. */
typedef enum VSRequestPattern { rpGeneral = 0, rpNoFrameReuse = 1, rpStrictSpatial = 2 } VSRequestPattern;

typedef enum VSCacheMode { cmAuto = -1, cmForceDisable = 0, cmForceEnable = 1 } VSCacheMode;

/* The values are bit positions in VSAudioFormat::channelLayout. Stereo is bits 0 and 1, a mask of
   3; adding centre, low frequency and the two back channels sets bits 0 to 5, a mask of 0x3F. */
typedef enum VSAudioChannels {
    acFrontLeft = 0,
    acFrontRight = 1,
    acFrontCenter = 2,
    acLowFrequency = 3,
    acBackLeft = 4,
    acBackRight = 5,
    acFrontLeftOFCenter = 6,
    acFrontRightOFCenter = 7,
    acBackCenter = 8,
    acSideLeft = 9,
    acSideRight = 10,
    acTopCenter = 11,
    acTopFrontLeft = 12,
    acTopFrontCenter = 13,
    acTopFrontRight = 14,
    acTopBackLeft = 15,
    acTopBackCenter = 16,
    acTopBackRight = 17,
    /* The numbering jumps from 17 to 29, so a loop over channels must test the bits instead of
       assuming that the values are contiguous. */
    acStereoLeft = 29,
    acStereoRight = 30,
    acWideLeft = 31,
    /* From here on the bit lies beyond 32 bits, so a mask must be built with a 64-bit one, as in
       (uint64_t)1 << acWideRight; shifting a plain int that far is undefined. */
    acWideRight = 32,
    acSurroundDirectLeft = 33,
    acSurroundDirectRight = 34,
    acLowFrequency2 = 35
} VSAudioChannels;

/* ---- Plain structures ----------------------------------------------------- */

typedef struct VSVideoFormat {
    int colorFamily;
    int sampleType;
    int bitsPerSample;
    /* The storage size, not the depth rounded up to a byte count by the reader: 8-bit samples take
       1 byte, 9 to 16 bits take 2, and 32 bits take 4. */
    int bytesPerSample;
    /* A shift, as in the format ids: a 1920-wide clip with subSamplingW 1 has chroma planes 1920
       >> 1 = 960 samples wide. */
    int subSamplingW;
    int subSamplingH;
    int numPlanes;
} VSVideoFormat;

typedef struct VSVideoInfo {
    /* Held by value. Its seven ints end at byte 28, so 4 bytes of padding precede the 64-bit rate
       that follows. */
    VSVideoFormat format;
    int64_t fpsNum; /* 0/0 (or 0/1): a variable frame rate */
    int64_t fpsDen;
    int width;      /* 0 with height 0: a size that varies per frame */
    int height;
    int numFrames;
} VSVideoInfo;

typedef struct VSAudioFormat {
    int sampleType;
    int bitsPerSample;
    /* Can be larger than the depth suggests: 24-bit audio is stored in 4 bytes per sample. */
    int bytesPerSample;
    /* Matches the number of bits set in channelLayout. */
    int numChannels;
    uint64_t channelLayout; /* bit k: channel k of VSAudioChannels present */
} VSAudioFormat;

typedef struct VSAudioInfo {
    VSAudioFormat format;
    int sampleRate;
    int64_t numSamples;
    /* Follows from numSamples and VS_AUDIO_FRAME_SAMPLES, rounded up: 48000 samples need 16
       frames, fifteen of 3072 and a last one of 1920. */
    int numFrames; /* filled in by the core */
} VSAudioInfo;

/* Filters pass an array of these with its length in `numDeps`, one entry for each source node they
   request frames from. */
typedef struct VSFilterDependency {
    VSNode *source;
    int requestPattern;
} VSFilterDependency;

typedef struct VSCoreInfo {
    const char *versionString;
    int core;
    int api;
    int numThreads;
    int64_t maxFramebufferSize;
    int64_t usedFramebufferSize;
} VSCoreInfo;

/* ---- Callbacks ------------------------------------------------------------ */

typedef const VSAPI *(VS_CC *VSGetVapourSynthAPI)(int version);
/* There is no return value: results go into `out`, and a failure is reported there too, with
   mapSetError. `userData` is the pointer given when the function was registered or created. */
typedef void (VS_CC *VSPublicFunction)(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi);
typedef void (VS_CC *VSInitPlugin)(VSPlugin *plugin, const VSPLUGINAPI *vspapi);
typedef void (VS_CC *VSFreeFunctionData)(void *userData);
/* `instanceData` belongs to the filter and is shared by all its frames, while `*frameData` belongs
   to one output frame and survives between its activations. What is stored there on arInitial must
   be freed on both arAllFramesReady and arError, or a failed request leaks it. A returned frame
   hands its reference to the core. */
typedef const VSFrame *(VS_CC *VSFilterGetFrame)(int n, int activationReason, void *instanceData, void **frameData,
                                                 VSFrameContext *frameCtx, VSCore *core, const VSAPI *vsapi);
/* Runs when the filter is destroyed: the place to release the source nodes with freeNode and then
   the instance data itself. */
typedef void (VS_CC *VSFilterFree)(void *instanceData, VSCore *core, const VSAPI *vsapi);
/* On failure `f` is null and `errorMsg` holds the reason. On success the callback owns the frame
   reference and must release it with freeFrame. It can run on a worker thread of the core, so
   shared state behind `userData` needs synchronisation. */
typedef void (VS_CC *VSFrameDoneCallback)(void *userData, const VSFrame *f, int n, VSNode *node, const char *errorMsg);
typedef void (VS_CC *VSLogHandler)(int msgType, const char *msg, void *userData);
typedef void (VS_CC *VSLogHandlerFree)(void *userData);

/* ---- The table a plugin's entry point receives ---------------------------- */

struct VSPLUGINAPI {
    int (VS_CC *getAPIVersion)(void) VS_NOEXCEPT;
    /* Called first in the entry point, before any registerFunction. `pluginVersion` and
       `apiVersion` are both packed with VS_MAKE_VERSION. */
    int (VS_CC *configPlugin)(const char *identifier, const char *pluginNamespace, const char *name, int pluginVersion,
                              int apiVersion, int flags, VSPlugin *plugin) VS_NOEXCEPT;
    /* Has the same signature as the entry of that name in VSAPI, but sits at entry 2 here and
       entry 82 there, so the two tables are not interchangeable. */
    int (VS_CC *registerFunction)(const char *name, const char *args, const char *returnType, VSPublicFunction argsFunc,
                                  void *functionData, VSPlugin *plugin) VS_NOEXCEPT;
};

/* ---- The core's table, in its binary order -------------------------------- */

struct VSAPI {
    /* Filters and nodes */
    void (VS_CC *createVideoFilter)(VSMap *out, const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame,
                                    VSFilterFree free, int filterMode, const VSFilterDependency *dependencies,
                                    int numDeps, void *instanceData, VSCore *core) VS_NOEXCEPT;
    /* The variants ending in 2 return the new node to the caller, who then owns the reference,
       instead of appending it to an output map. */
    VSNode *(VS_CC *createVideoFilter2)(const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame,
                                        VSFilterFree free, int filterMode, const VSFilterDependency *dependencies,
                                        int numDeps, void *instanceData, VSCore *core) VS_NOEXCEPT;
    void (VS_CC *createAudioFilter)(VSMap *out, const char *name, const VSAudioInfo *ai, VSFilterGetFrame getFrame,
                                    VSFilterFree free, int filterMode, const VSFilterDependency *dependencies,
                                    int numDeps, void *instanceData, VSCore *core) VS_NOEXCEPT;
    VSNode *(VS_CC *createAudioFilter2)(const char *name, const VSAudioInfo *ai, VSFilterGetFrame getFrame,
                                        VSFilterFree free, int filterMode, const VSFilterDependency *dependencies,
                                        int numDeps, void *instanceData, VSCore *core) VS_NOEXCEPT;
    int (VS_CC *setLinearFilter)(VSNode *node) VS_NOEXCEPT;
    void (VS_CC *setCacheMode)(VSNode *node, int mode) VS_NOEXCEPT;
    /* Goes after setCacheMode, since changing the mode can reset these options. */
    void (VS_CC *setCacheOptions)(VSNode *node, int fixedSize, int maxSize, int maxHistorySize) VS_NOEXCEPT;
    void (VS_CC *freeNode)(VSNode *node) VS_NOEXCEPT;
    /* Each added reference has to be balanced by one freeNode. */
    VSNode *(VS_CC *addNodeRef)(VSNode *node) VS_NOEXCEPT;
    int (VS_CC *getNodeType)(VSNode *node) VS_NOEXCEPT;
    const VSVideoInfo *(VS_CC *getVideoInfo)(VSNode *node) VS_NOEXCEPT;
    const VSAudioInfo *(VS_CC *getAudioInfo)(VSNode *node) VS_NOEXCEPT;

    /* Frames */
    VSFrame *(VS_CC *newVideoFrame)(const VSVideoFormat *format, int width, int height, const VSFrame *propSrc,
                                    VSCore *core) VS_NOEXCEPT;
    /* Plane i of the new frame is taken from plane planes[i] of planeSrc[i]; where planeSrc[i] is
       null the plane is left uninitialised. With the same source three times, planes = {0, 2, 1}
       swaps U and V. The source plane must have the size of the destination plane. */
    VSFrame *(VS_CC *newVideoFrame2)(const VSVideoFormat *format, int width, int height, const VSFrame **planeSrc,
                                     const int *planes, const VSFrame *propSrc, VSCore *core) VS_NOEXCEPT;
    VSFrame *(VS_CC *newAudioFrame)(const VSAudioFormat *format, int numSamples, const VSFrame *propSrc,
                                    VSCore *core) VS_NOEXCEPT;
    VSFrame *(VS_CC *newAudioFrame2)(const VSAudioFormat *format, int numSamples, const VSFrame **channelSrc,
                                     const int *channels, const VSFrame *propSrc, VSCore *core) VS_NOEXCEPT;
    void (VS_CC *freeFrame)(const VSFrame *f) VS_NOEXCEPT;
    const VSFrame *(VS_CC *addFrameRef)(const VSFrame *f) VS_NOEXCEPT;
    /* Turns a read-only frame into one that can be modified. Pixel data is copied on write, so
       planes that are never written cost little. */
    VSFrame *(VS_CC *copyFrame)(const VSFrame *f, VSCore *core) VS_NOEXCEPT;
    /* The map belongs to the frame: it must not be passed to freeMap, nor used after the frame is
       released. */
    const VSMap *(VS_CC *getFramePropertiesRO)(const VSFrame *f) VS_NOEXCEPT;
    VSMap *(VS_CC *getFramePropertiesRW)(VSFrame *f) VS_NOEXCEPT;
    /* In bytes, and possibly more than a row's pixels because of alignment, so rows are reached by
       adding the stride and not the width times the sample size. */
    ptrdiff_t (VS_CC *getStride)(const VSFrame *f, int plane) VS_NOEXCEPT;
    const uint8_t *(VS_CC *getReadPtr)(const VSFrame *f, int plane) VS_NOEXCEPT;
    /* Takes a non-const frame, whereas frames obtained from getFrameFilter are const: a filter
       writes to a new frame or to a copy, never straight into its source. */
    uint8_t *(VS_CC *getWritePtr)(VSFrame *f, int plane) VS_NOEXCEPT;
    const VSVideoFormat *(VS_CC *getVideoFrameFormat)(const VSFrame *f) VS_NOEXCEPT;
    const VSAudioFormat *(VS_CC *getAudioFrameFormat)(const VSFrame *f) VS_NOEXCEPT;
    int (VS_CC *getFrameType)(const VSFrame *f) VS_NOEXCEPT;
    int (VS_CC *getFrameWidth)(const VSFrame *f, int plane) VS_NOEXCEPT;
    int (VS_CC *getFrameHeight)(const VSFrame *f, int plane) VS_NOEXCEPT;
    int (VS_CC *getFrameLength)(const VSFrame *f) VS_NOEXCEPT;

    /* Formats */
    int (VS_CC *getVideoFormatName)(const VSVideoFormat *format, char *buffer) VS_NOEXCEPT;
    /* The caller supplies the buffer, which needs room for 32 characters. */
    int (VS_CC *getAudioFormatName)(const VSAudioFormat *format, char *buffer) VS_NOEXCEPT;
    /* Returns non-zero on success, the opposite of the map setters, which return 0. On success it
       fills in the derived fields too, such as bytesPerSample and numPlanes. */
    int (VS_CC *queryVideoFormat)(VSVideoFormat *format, int colorFamily, int sampleType, int bitsPerSample,
                                  int subSamplingW, int subSamplingH, VSCore *core) VS_NOEXCEPT;
    int (VS_CC *queryAudioFormat)(VSAudioFormat *format, int sampleType, int bitsPerSample, uint64_t channelLayout,
                                  VSCore *core) VS_NOEXCEPT;
    uint32_t (VS_CC *queryVideoFormatID)(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW,
                                         int subSamplingH, VSCore *core) VS_NOEXCEPT;
    /* Rebuilds a full VSVideoFormat from an id, including the pf presets above. */
    int (VS_CC *getVideoFormatByID)(VSVideoFormat *format, uint32_t id, VSCore *core) VS_NOEXCEPT;

    /* Frame requests */
    const VSFrame *(VS_CC *getFrame)(int n, VSNode *node, char *errorMsg, int bufSize) VS_NOEXCEPT;
    /* Returns without waiting; the result arrives through `callback`. The blocking getFrame is for
       programs outside a filter and must not be called from a get-frame callback. */
    void (VS_CC *getFrameAsync)(int n, VSNode *node, VSFrameDoneCallback callback, void *userData) VS_NOEXCEPT;
    /* Valid for frames requested earlier with requestFrameFilter for the same output frame. The
       reference returned is the filter's to free. */
    const VSFrame *(VS_CC *getFrameFilter)(int n, VSNode *node, VSFrameContext *frameCtx) VS_NOEXCEPT;
    void (VS_CC *requestFrameFilter)(int n, VSNode *node, VSFrameContext *frameCtx) VS_NOEXCEPT;
    void (VS_CC *releaseFrameEarly)(VSNode *node, int n, VSFrameContext *frameCtx) VS_NOEXCEPT;
    void (VS_CC *cacheFrame)(const VSFrame *frame, int n, VSFrameContext *frameCtx) VS_NOEXCEPT;
    /* Called before returning null from the get-frame callback, so that the failure carries a
       message. */
    void (VS_CC *setFilterError)(const char *errorMessage, VSFrameContext *frameCtx) VS_NOEXCEPT;

    /* Functions */
    VSFunction *(VS_CC *createFunction)(VSPublicFunction func, void *userData, VSFreeFunctionData free,
                                        VSCore *core) VS_NOEXCEPT;
    void (VS_CC *freeFunction)(VSFunction *f) VS_NOEXCEPT;
    VSFunction *(VS_CC *addFunctionRef)(VSFunction *f) VS_NOEXCEPT;
    void (VS_CC *callFunction)(VSFunction *func, const VSMap *in, VSMap *out) VS_NOEXCEPT;

    /* Maps */
    VSMap *(VS_CC *createMap)(void) VS_NOEXCEPT;
    void (VS_CC *freeMap)(VSMap *map) VS_NOEXCEPT;
    void (VS_CC *clearMap)(VSMap *map) VS_NOEXCEPT;
    void (VS_CC *copyMap)(const VSMap *src, VSMap *dst) VS_NOEXCEPT;
    /* Clears the map's other contents, so results already stored in it are lost. */
    void (VS_CC *mapSetError)(VSMap *map, const char *errorMessage) VS_NOEXCEPT;
    const char *(VS_CC *mapGetError)(const VSMap *map) VS_NOEXCEPT;
    int (VS_CC *mapNumKeys)(const VSMap *map) VS_NOEXCEPT;
    /* Indices run from 0 to mapNumKeys - 1. */
    const char *(VS_CC *mapGetKey)(const VSMap *map, int index) VS_NOEXCEPT;
    int (VS_CC *mapDeleteKey)(VSMap *map, const char *key) VS_NOEXCEPT;
    int (VS_CC *mapNumElements)(const VSMap *map, const char *key) VS_NOEXCEPT;
    int (VS_CC *mapGetType)(const VSMap *map, const char *key) VS_NOEXCEPT;
    int (VS_CC *mapSetEmpty)(VSMap *map, const char *key, int type) VS_NOEXCEPT;
    int64_t (VS_CC *mapGetInt)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    /* Clamps to the range of int instead of truncating: 5000000000 reads as 2147483647, where a
       plain cast of mapGetInt would usually give 705032704. */
    int (VS_CC *mapGetIntSaturated)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    /* The array stays the map's property; its length comes from mapNumElements. */
    const int64_t *(VS_CC *mapGetIntArray)(const VSMap *map, const char *key, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetInt)(VSMap *map, const char *key, int64_t i, int append) VS_NOEXCEPT;
    int (VS_CC *mapSetIntArray)(VSMap *map, const char *key, const int64_t *i, int size) VS_NOEXCEPT;
    double (VS_CC *mapGetFloat)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    float (VS_CC *mapGetFloatSaturated)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    const double *(VS_CC *mapGetFloatArray)(const VSMap *map, const char *key, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetFloat)(VSMap *map, const char *key, double d, int append) VS_NOEXCEPT;
    int (VS_CC *mapSetFloatArray)(VSMap *map, const char *key, const double *d, int size) VS_NOEXCEPT;
    const char *(VS_CC *mapGetData)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapGetDataSize)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapGetDataTypeHint)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    /* A negative `size` makes the core measure the text as a null-terminated string; binary data
       needs its real length, since it may contain zero bytes. */
    int (VS_CC *mapSetData)(VSMap *map, const char *key, const char *data, int size, int type,
                            int append) VS_NOEXCEPT;
    /* Returns a new reference, to be released with freeNode even though the map keeps its own. */
    VSNode *(VS_CC *mapGetNode)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetNode)(VSMap *map, const char *key, VSNode *node, int append) VS_NOEXCEPT;
    /* Takes over the caller's reference, where mapSetNode adds one of its own. After this call the
       caller must not free the node; after mapSetNode it still has to. */
    int (VS_CC *mapConsumeNode)(VSMap *map, const char *key, VSNode *node, int append) VS_NOEXCEPT;
    const VSFrame *(VS_CC *mapGetFrame)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetFrame)(VSMap *map, const char *key, const VSFrame *f, int append) VS_NOEXCEPT;
    int (VS_CC *mapConsumeFrame)(VSMap *map, const char *key, const VSFrame *f, int append) VS_NOEXCEPT;
    VSFunction *(VS_CC *mapGetFunction)(const VSMap *map, const char *key, int index, int *error) VS_NOEXCEPT;
    int (VS_CC *mapSetFunction)(VSMap *map, const char *key, VSFunction *func, int append) VS_NOEXCEPT;
    int (VS_CC *mapConsumeFunction)(VSMap *map, const char *key, VSFunction *func, int append) VS_NOEXCEPT;

    /* Plugins */
    int (VS_CC *registerFunction)(const char *name, const char *args, const char *returnType, VSPublicFunction argsFunc,
                                  void *functionData, VSPlugin *plugin) VS_NOEXCEPT;
    VSPlugin *(VS_CC *getPluginByID)(const char *identifier, VSCore *core) VS_NOEXCEPT;
    VSPlugin *(VS_CC *getPluginByNamespace)(const char *ns, VSCore *core) VS_NOEXCEPT;
    /* Iterates: null asks for the first plugin, and a null result marks the end. */
    VSPlugin *(VS_CC *getNextPlugin)(VSPlugin *plugin, VSCore *core) VS_NOEXCEPT;
    const char *(VS_CC *getPluginName)(VSPlugin *plugin) VS_NOEXCEPT;
    const char *(VS_CC *getPluginID)(VSPlugin *plugin) VS_NOEXCEPT;
    const char *(VS_CC *getPluginNamespace)(VSPlugin *plugin) VS_NOEXCEPT;
    VSPluginFunction *(VS_CC *getNextPluginFunction)(VSPluginFunction *func, VSPlugin *plugin) VS_NOEXCEPT;
    VSPluginFunction *(VS_CC *getPluginFunctionByName)(const char *name, VSPlugin *plugin) VS_NOEXCEPT;
    const char *(VS_CC *getPluginFunctionName)(VSPluginFunction *func) VS_NOEXCEPT;
    const char *(VS_CC *getPluginFunctionArguments)(VSPluginFunction *func) VS_NOEXCEPT;
    const char *(VS_CC *getPluginFunctionReturnType)(VSPluginFunction *func) VS_NOEXCEPT;
    const char *(VS_CC *getPluginPath)(const VSPlugin *plugin) VS_NOEXCEPT;
    int (VS_CC *getPluginVersion)(const VSPlugin *plugin) VS_NOEXCEPT;
    /* The returned map is the caller's to free, on failure as well; check it with mapGetError
       before reading results. */
    VSMap *(VS_CC *invoke)(VSPlugin *plugin, const char *name, const VSMap *args) VS_NOEXCEPT;

    /* The core */
    VSCore *(VS_CC *createCore)(int flags) VS_NOEXCEPT;
    /* Comes last: nodes, frames and functions obtained from the core have to be released before
       it. */
    void (VS_CC *freeCore)(VSCore *core) VS_NOEXCEPT;
    int64_t (VS_CC *setMaxCacheSize)(int64_t bytes, VSCore *core) VS_NOEXCEPT;
    int (VS_CC *setThreadCount)(int threads, VSCore *core) VS_NOEXCEPT;
    void (VS_CC *getCoreInfo)(VSCore *core, VSCoreInfo *info) VS_NOEXCEPT;
    int (VS_CC *getAPIVersion)(void) VS_NOEXCEPT;

    /* Logging */
    void (VS_CC *logMessage)(int msgType, const char *msg, VSCore *core) VS_NOEXCEPT;
    VSLogHandle *(VS_CC *addLogHandler)(VSLogHandler handler, VSLogHandlerFree free, void *userData,
                                        VSCore *core) VS_NOEXCEPT;
    int (VS_CC *removeLogHandler)(VSLogHandle *handle, VSCore *core) VS_NOEXCEPT;
};

/* Exported by the core library, for programs that embed a core. */
VS_API(const VSAPI *) getVapourSynthAPI(int version) VS_NOEXCEPT;

/* ---- The binary layout, checked (x86-64) ---------------------------------- */

#if defined(__x86_64__) || defined(_M_X64)
#  ifdef __cplusplus
#    define VS_STANDIN_ASSERT(condition, message) static_assert(condition, message)
#  else
#    define VS_STANDIN_ASSERT(condition, message) _Static_assert(condition, message)
#  endif
VS_STANDIN_ASSERT(sizeof(VSVideoFormat) == 28, "VSVideoFormat is seven ints");
VS_STANDIN_ASSERT(sizeof(VSVideoInfo) == 64, "VSVideoInfo is 64 bytes");
/* The padding makes the int64_t start on a multiple of 8: 28 rounds up to 32. */
VS_STANDIN_ASSERT(offsetof(VSVideoInfo, fpsNum) == 32, "fpsNum follows the format and 4 bytes of padding");
VS_STANDIN_ASSERT(offsetof(VSVideoInfo, fpsDen) == 40, "fpsDen at 40");
VS_STANDIN_ASSERT(offsetof(VSVideoInfo, width) == 48, "width at 48");
VS_STANDIN_ASSERT(offsetof(VSVideoInfo, numFrames) == 56, "numFrames at 56");
VS_STANDIN_ASSERT(sizeof(VSAudioFormat) == 24, "VSAudioFormat is 24 bytes");
VS_STANDIN_ASSERT(offsetof(VSAudioFormat, channelLayout) == 16, "channelLayout at 16");
VS_STANDIN_ASSERT(sizeof(VSAudioInfo) == 48, "VSAudioInfo is 48 bytes");
VS_STANDIN_ASSERT(offsetof(VSAudioInfo, sampleRate) == 24, "sampleRate at 24");
VS_STANDIN_ASSERT(offsetof(VSAudioInfo, numSamples) == 32, "numSamples at 32");
VS_STANDIN_ASSERT(offsetof(VSAudioInfo, numFrames) == 40, "numFrames at 40");
VS_STANDIN_ASSERT(sizeof(VSFilterDependency) == 16, "VSFilterDependency is 16 bytes");
VS_STANDIN_ASSERT(offsetof(VSFilterDependency, requestPattern) == 8, "requestPattern at 8");
VS_STANDIN_ASSERT(sizeof(VSCoreInfo) == 40, "VSCoreInfo is 40 bytes");
VS_STANDIN_ASSERT(offsetof(VSCoreInfo, maxFramebufferSize) == 24, "maxFramebufferSize at 24");
VS_STANDIN_ASSERT(sizeof(VSPLUGINAPI) == 3 * 8, "VSPLUGINAPI holds 3 entries");
VS_STANDIN_ASSERT(offsetof(VSPLUGINAPI, registerFunction) == 2 * 8, "registerFunction is entry 2");
/* 106 entries of 8 bytes, 848 in all. The size catches an added or dropped entry, and the offsets
   below narrow down where it happened. Two pointers swapped between checked entries would pass all
   of these checks, so the order must be kept by hand. */
VS_STANDIN_ASSERT(sizeof(VSAPI) == 106 * 8, "VSAPI 4.0 holds 106 entries");
VS_STANDIN_ASSERT(offsetof(VSAPI, getAudioInfo) == 11 * 8, "getAudioInfo is entry 11");
VS_STANDIN_ASSERT(offsetof(VSAPI, freeFrame) == 16 * 8, "freeFrame is entry 16");
VS_STANDIN_ASSERT(offsetof(VSAPI, getFrameLength) == 29 * 8, "getFrameLength is entry 29");
VS_STANDIN_ASSERT(offsetof(VSAPI, getVideoFormatByID) == 35 * 8, "getVideoFormatByID is entry 35");
VS_STANDIN_ASSERT(offsetof(VSAPI, setFilterError) == 42 * 8, "setFilterError is entry 42");
VS_STANDIN_ASSERT(offsetof(VSAPI, createMap) == 47 * 8, "createMap is entry 47");
VS_STANDIN_ASSERT(offsetof(VSAPI, mapSetError) == 51 * 8, "mapSetError is entry 51");
VS_STANDIN_ASSERT(offsetof(VSAPI, mapGetInt) == 59 * 8, "mapGetInt is entry 59");
VS_STANDIN_ASSERT(offsetof(VSAPI, mapGetFloat) == 64 * 8, "mapGetFloat is entry 64");
VS_STANDIN_ASSERT(offsetof(VSAPI, mapSetData) == 72 * 8, "mapSetData is entry 72");
VS_STANDIN_ASSERT(offsetof(VSAPI, mapConsumeFunction) == 81 * 8, "mapConsumeFunction is entry 81");
VS_STANDIN_ASSERT(offsetof(VSAPI, registerFunction) == 82 * 8, "registerFunction is entry 82");
VS_STANDIN_ASSERT(offsetof(VSAPI, invoke) == 96 * 8, "invoke is entry 96");
VS_STANDIN_ASSERT(offsetof(VSAPI, getAPIVersion) == 102 * 8, "getAPIVersion is entry 102");
/* The last entry: 105 * 8 plus its own 8 bytes gives the table's full size. */
VS_STANDIN_ASSERT(offsetof(VSAPI, removeLogHandler) == 105 * 8, "removeLogHandler is entry 105");
#  undef VS_STANDIN_ASSERT
#endif

#endif /* VELOCITOR_STANDIN_VAPOURSYNTH4_H */
