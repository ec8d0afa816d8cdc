// What the velocitor-retime tests share: a scratch folder, lossless input
// files whose frames and samples carry their own index (the minimal host's
// source clip, written as FFV1 video and 32-bit PCM in Matroska by the
// ffmpeg program), the decoded output read back with the ffmpeg program, and
// the plugin's frames and samples for the same call through the minimal
// host.
#ifndef VELOCITOR_TESTS_RETIME_FILES_H
#define VELOCITOR_TESTS_RETIME_FILES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script_call.h"
#include "tool_process.h"
#include "velocitor/minimal_host.h"

namespace tooltest {

// A folder of its own, removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The clip of a file test: frames of kFrameWidth x kFrameHeight 8-bit gray
// pixels, 32-bit stereo audio when sampleRate is not 0.
inline constexpr int kFrameWidth = 32;
inline constexpr int kFrameHeight = 8;
minihost::SourceClipOptions FileClip(int frames, unsigned fpsNumerator, unsigned fpsDenominator, int sampleRate);

// Writes the source clip of `clipOptions` to `path` (Matroska, FFV1 gray video,
// pcm_s32le audio). `extraOptions` go to ffmpeg before the output name
// (to bend timestamps, say); each of `moreAudioRates` adds an audio stream,
// the same clip's audio at that rate. Fails the test when ffmpeg fails.
void WriteIndexedClip(const minihost::SourceClipOptions& clipOptions, const std::string& path,
                      const std::vector<std::string>& extraOptions = {}, const std::vector<int>& moreAudioRates = {});

// The decoded first video stream and first audio stream of a file.
struct DecodedFile {
    std::vector<std::vector<std::uint8_t>> frames;  // kFrameWidth * kFrameHeight bytes each
    std::vector<std::uint8_t> audio;                // interleaved 32-bit stereo
};
// `audioStream` counts the file's audio streams from 0.
DecodedFile DecodeFile(const std::string& path, bool withAudio, int audioStream = 0);

// The number of audio streams in a file.
int AudioStreamCount(const std::string& path);

// What the ffprobe program says of the first video stream of `path`: the
// `entries` (ffprobe's stream entry names, comma-separated) as
// "key=value|key=value".
std::string ProbeVideo(const std::string& path, const std::string& entries);

// The source frame an indexed frame carries.
std::uint32_t FrameIndexOf(const std::vector<std::uint8_t>& frame);

// A Velocitor call on a file clip, given to the tool as ToolOptions(call)
// and to the plugin as ScriptArgumentsOf(call). A value left empty takes the
// default on both sides, except the sound: the tool's default is
// --audio smooth, so without sync_audio the plugin is called with
// smooth_audio=true.
using RetimeCall = ScriptCall;
std::vector<minihost::NamedArg> ScriptArgumentsOf(const RetimeCall& call);

// What the plugin gives for the call on the clip, read through the host's
// cache as a host program reads it: every output frame's pixels, and
// `audioSamples` output samples from 0 (silence past the clip's audio).
struct PluginOutput {
    std::optional<std::string> refusal;  // the script error of a refused call
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> audio;
    std::int64_t audioSamplesOfVideo = 0;  // AudioSamplesFromFrames(num_frames) of the retimed clip
};
PluginOutput RunPluginOnClip(const minihost::SourceClipOptions& clipOptions, const RetimeCall& call);
// The same for a call of `function` with these named arguments, as given.
PluginOutput RunPluginOnClip(const minihost::SourceClipOptions& clipOptions, const std::string& function,
                             const std::vector<minihost::NamedArg>& arguments);

// velocitor-retime with these arguments.
ProcessResult RunRetime(const std::vector<std::string>& arguments);
// The built velocitor-retime program.
std::string RetimeProgram();

// The ffmpeg program with these arguments (after "-v error -y"); fails the
// test when it fails.
void RunFfmpeg(const std::vector<std::string>& arguments);

// The names in a folder, sorted.
std::vector<std::string> FolderContents(const std::string& path);

}  // namespace tooltest

#endif  // VELOCITOR_TESTS_RETIME_FILES_H
