// The binary layout this plugin relies on, checked against whichever
// VapourSynth4.h it is built with: a core finds each table entry by its
// position and reads each struct field at its offset, so a header that
// differed here would build a plugin that calls the wrong functions.
#include <VapourSynth4.h>

#include <cstddef>

#if defined(__x86_64__) || defined(_M_X64)

namespace {

constexpr std::size_t kEntry = sizeof(void*);

// VSAPI 4.0, by the entries the plugin calls.
static_assert(offsetof(VSAPI, createVideoFilter2) == 1 * kEntry);
static_assert(offsetof(VSAPI, createAudioFilter2) == 3 * kEntry);
static_assert(offsetof(VSAPI, freeNode) == 7 * kEntry);
static_assert(offsetof(VSAPI, getVideoInfo) == 10 * kEntry);
static_assert(offsetof(VSAPI, getAudioInfo) == 11 * kEntry);
static_assert(offsetof(VSAPI, newAudioFrame) == 14 * kEntry);
static_assert(offsetof(VSAPI, freeFrame) == 16 * kEntry);
static_assert(offsetof(VSAPI, copyFrame) == 18 * kEntry);
static_assert(offsetof(VSAPI, getFramePropertiesRW) == 20 * kEntry);
static_assert(offsetof(VSAPI, getReadPtr) == 22 * kEntry);
static_assert(offsetof(VSAPI, getWritePtr) == 23 * kEntry);
static_assert(offsetof(VSAPI, getFrameFilter) == 38 * kEntry);
static_assert(offsetof(VSAPI, requestFrameFilter) == 39 * kEntry);
static_assert(offsetof(VSAPI, setFilterError) == 42 * kEntry);
static_assert(offsetof(VSAPI, mapSetError) == 51 * kEntry);
static_assert(offsetof(VSAPI, mapNumElements) == 56 * kEntry);
static_assert(offsetof(VSAPI, mapGetInt) == 59 * kEntry);
static_assert(offsetof(VSAPI, mapSetInt) == 62 * kEntry);
static_assert(offsetof(VSAPI, mapGetFloat) == 64 * kEntry);
static_assert(offsetof(VSAPI, mapSetFloat) == 67 * kEntry);
static_assert(offsetof(VSAPI, mapGetData) == 69 * kEntry);
static_assert(offsetof(VSAPI, mapGetDataSize) == 70 * kEntry);
static_assert(offsetof(VSAPI, mapSetData) == 72 * kEntry);
static_assert(offsetof(VSAPI, mapGetNode) == 73 * kEntry);
static_assert(offsetof(VSAPI, mapConsumeNode) == 75 * kEntry);

// The plugin table of the entry point.
static_assert(offsetof(VSPLUGINAPI, configPlugin) == 1 * kEntry);
static_assert(offsetof(VSPLUGINAPI, registerFunction) == 2 * kEntry);

// The fields read and written.
static_assert(sizeof(VSVideoInfo) == 64 && offsetof(VSVideoInfo, fpsNum) == 32 &&
              offsetof(VSVideoInfo, fpsDen) == 40 && offsetof(VSVideoInfo, numFrames) == 56);
static_assert(sizeof(VSAudioFormat) == 24 && offsetof(VSAudioFormat, bytesPerSample) == 8 &&
              offsetof(VSAudioFormat, numChannels) == 12);
static_assert(sizeof(VSAudioInfo) == 48 && offsetof(VSAudioInfo, sampleRate) == 24 &&
              offsetof(VSAudioInfo, numSamples) == 32);
static_assert(sizeof(VSFilterDependency) == 16 && offsetof(VSFilterDependency, requestPattern) == 8);

// The values passed.
static_assert(fmParallel == 0 && rpGeneral == 0 && arInitial == 0 && arAllFramesReady == 1 && arError == -1);
static_assert(maReplace == 0 && maAppend == 1 && dtUtf8 == 1 && peSuccess == 0);
static_assert(VS_AUDIO_FRAME_SAMPLES == 3072);

}  // namespace

#endif
