/*
 * Makes the lossless input files of the retime tests, reads files back as raw bytes and gets the
 * plugin's result for the same clip as a reference. WriteIndexedClip and DecodeFile go through
 * ffmpeg with raw temporary files beside the given path, while RunPluginOnClip works in process
 * through the minimal host. Both routes end in gray frames and 32-bit stereo samples without
 * padding, so their results compare directly. That holds for clips of the size and sample format
 * FileClip sets. Some helpers report through googletest and others throw, so a caller may have to
 * check HasFatalFailure itself.
 */
#include "retime_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tooltest {

namespace {

constexpr char kFfmpeg[] = VELOCITOR_FFMPEG_PATH;
constexpr char kRetime[] = VELOCITOR_RETIME_PATH;
constexpr char kPlugin[] = VELOCITOR_PLUGIN_PATH;
// One byte per pixel, matching the gray pixel format given to ffmpeg below.
constexpr int kBytesPerFrame = kFrameWidth * kFrameHeight;
constexpr int kChannels = 2;

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives no bytes, which DecodeFile turns into an empty list of
// frames.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RateText(unsigned numerator, unsigned denominator) {
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

// Rows in a frame buffer may lie further apart than their visible bytes. Taking only row_size
// bytes from each drops the padding, which the frames ffmpeg decodes do not have.
std::vector<std::uint8_t> PixelsOfFrame(const PVideoFrame& frame) {
    const minihost::PixelView view = minihost::PixelsOf(frame);
    std::vector<std::uint8_t> pixels;
    for (int row = 0; row < view.height; ++row) {
        const std::uint8_t* line = view.data + static_cast<std::ptrdiff_t>(row) * view.pitch;
        pixels.insert(pixels.end(), line, line + view.row_size);
    }
    return pixels;
}

}  // namespace

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X in place, so the pattern must be a writable string, and
    // afterwards it holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "velocitor-retime-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The 32-bit integer samples and two channels are what the s32le streams written and read here
// hold, so no conversion can change a value. Width and height must be the constants that
// kBytesPerFrame is made of.
minihost::SourceClipOptions FileClip(int frames, unsigned fpsNumerator, unsigned fpsDenominator, int sampleRate) {
    minihost::SourceClipOptions clipOptions =
        minihost::ClipOptions(frames, fpsNumerator, fpsDenominator, sampleRate, SAMPLE_INT32, kChannels);
    clipOptions.width = kFrameWidth;
    clipOptions.height = kFrameHeight;
    return clipOptions;
}

// Renders the frames through the host's source clip, writes them and each audio stream to raw
// files and has ffmpeg join these into one lossless file. A failure is a fatal googletest failure
// in here only, so callers check HasFatalFailure before using the file.
void WriteIndexedClip(const minihost::SourceClipOptions& clipOptions, const std::string& path,
                      const std::vector<std::string>& extraOptions, const std::vector<int>& moreAudioRates) {
    minihost::Environment env;
    const PClip source = minihost::MakeSourceClip(clipOptions);
    std::vector<std::uint8_t> frames;
    for (int n = 0; n < clipOptions.num_frames; ++n) {
        const std::vector<std::uint8_t> pixels = PixelsOfFrame(source->GetFrame(n, &env));
        frames.insert(frames.end(), pixels.begin(), pixels.end());
    }
    const std::string framesPath = path + ".frames";
    WriteBytes(framesPath, frames);
    // ffmpeg applies options to the file named after them, so the size, format and rate must come
    // before this -i. Raw video carries none of them itself.
    std::vector<std::string> arguments = {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s",
                                          std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight),
                                          "-framerate", RateText(clipOptions.fps_numerator, clipOptions.fps_denominator),
                                          "-i", framesPath};
    // One entry for each audio stream, in stream order: the clip's own rate first, if it has
    // audio, then the additional ones.
    std::vector<int> rates;
    if (clipOptions.audio_samples_per_second != 0) rates.push_back(clipOptions.audio_samples_per_second);
    rates.insert(rates.end(), moreAudioRates.begin(), moreAudioRates.end());
    std::vector<std::string> audioPaths;
    std::vector<std::string> maps = {"-map", "0"};
    for (std::size_t i = 0; i < rates.size(); ++i) {
        minihost::SourceClipOptions audioOptions = clipOptions;
        audioOptions.audio_samples_per_second = rates[i];
        audioOptions.nchannels = kChannels;
        // A sample count set for the clip's own rate would not fit another rate, so it is dropped
        // before the length is asked for.
        audioOptions.num_audio_samples.reset();
        const VideoInfo vi = minihost::SourceVideoInfo(audioOptions);
        audioPaths.push_back(path + ".audio" + std::to_string(i));
        WriteBytes(audioPaths.back(), minihost::ExpectedSamples(audioOptions, 0, vi.num_audio_samples));
        arguments.insert(arguments.end(), {"-f", "s32le", "-ar", std::to_string(rates[i]), "-ac",
                                           std::to_string(kChannels), "-i", audioPaths.back()});
        // Input 0 is the video, so the audio of rates[i] is input i + 1.
        maps.insert(maps.end(), {"-map", std::to_string(i + 1)});
    }
    // Without maps ffmpeg would pick just one audio stream. With no audio the video is the only
    // input and needs no map.
    if (!rates.empty()) {
        arguments.insert(arguments.end(), maps.begin(), maps.end());
        arguments.insert(arguments.end(), {"-c:a", "pcm_s32le"});
    }
    arguments.insert(arguments.end(), {"-c:v", "ffv1"});
    // Placed after the codec choices, so that a caller can override them, and before the path,
    // because options after the last output would not apply to it.
    arguments.insert(arguments.end(), extraOptions.begin(), extraOptions.end());
    arguments.push_back(path);
    const ProcessResult result = RunProcess(kFfmpeg, arguments);
    // Cleaned up before the check, which returns from the function when ffmpeg has failed.
    std::remove(framesPath.c_str());
    for (const std::string& audioPath : audioPaths) std::remove(audioPath.c_str());
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
}

// A single ffmpeg run writes two outputs, each with its own -map and format: the frames, and the
// chosen audio stream if asked for. A failed run is recorded but does not stop the caller, who
// then gets whatever was written, possibly nothing.
DecodedFile DecodeFile(const std::string& path, bool withAudio, int audioStream) {
    DecodedFile decoded;
    const std::string framesPath = path + ".decoded-frames";
    const std::string audioPath = path + ".decoded-audio";
    std::vector<std::string> arguments = {"-v", "error", "-y", "-i", path, "-map", "0:v:0", "-f", "rawvideo",
                                          "-pix_fmt", "gray", framesPath};
    if (withAudio)
        arguments.insert(arguments.end(), {"-map", "0:a:" + std::to_string(audioStream), "-f", "s32le", audioPath});
    const ProcessResult result = RunProcess(kFfmpeg, arguments);
    EXPECT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    const std::vector<std::uint8_t> frames = ReadBytes(framesPath);
    EXPECT_EQ(frames.size() % kBytesPerFrame, 0u);
    // Takes whole frames only. A remainder is reported by the check above and left out here.
    for (std::size_t at = 0; at + kBytesPerFrame <= frames.size(); at += kBytesPerFrame)
        decoded.frames.emplace_back(frames.begin() + at, frames.begin() + at + kBytesPerFrame);
    if (withAudio) decoded.audio = ReadBytes(audioPath);
    std::remove(framesPath.c_str());
    std::remove(audioPath.c_str());
    return decoded;
}

namespace {

// Debian installs ffprobe beside ffmpeg.
std::string Ffprobe() { return std::filesystem::path(kFfmpeg).replace_filename("ffprobe").string(); }

}  // namespace

// The entries come back in one line as name=value pairs separated by "|", in ffprobe's order. The
// trailing newline is removed so that callers can compare the text directly.
std::string ProbeVideo(const std::string& path, const std::string& entries) {
    const ProcessResult result = RunProcess(Ffprobe(), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                        "stream=" + entries, "-of", "compact=p=0", path});
    EXPECT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    std::string text = result.out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

int AudioStreamCount(const std::string& path) {
    const ProcessResult result = RunProcess(
        Ffprobe(), {"-v", "error", "-select_streams", "a", "-show_entries", "stream=index", "-of", "csv=p=0", path});
    EXPECT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
    // ffprobe prints one line per audio stream here, so the newlines are the count.
    return static_cast<int>(std::count(result.out.begin(), result.out.end(), '\n'));
}

// Reads the first four pixels as a little-endian number: 44, 1, 0, 0 is 44 + 256 = 300. A frame
// too short to hold one gives 0, which looks the same as frame 0, so use this for messages and not
// as a check.
std::uint32_t FrameIndexOf(const std::vector<std::uint8_t>& frame) {
    if (frame.size() < 4) return 0;
    return static_cast<std::uint32_t>(frame[0]) | static_cast<std::uint32_t>(frame[1]) << 8 |
           static_cast<std::uint32_t>(frame[2]) << 16 | static_cast<std::uint32_t>(frame[3]) << 24;
}

std::vector<minihost::NamedArg> ScriptArgumentsOf(const RetimeCall& call) {
    std::vector<minihost::NamedArg> arguments = NamedArguments(call);
    // The tool's default sound.
    if (!call.syncAudio) arguments.push_back({"smooth_audio", AVSValue(true)});
    return arguments;
}

PluginOutput RunPluginOnClip(const minihost::SourceClipOptions& clipOptions, const RetimeCall& call) {
    return RunPluginOnClip(clipOptions, "Velocitor", ScriptArgumentsOf(call));
}

// Runs the named function on the clip and collects every frame and sample it delivers. A refusal
// by the plugin is a result, not a failure: it comes back in `refusal` with no frames or audio.
// The inner block ends before env does, so the clips are released while their environment still
// exists.
PluginOutput RunPluginOnClip(const minihost::SourceClipOptions& clipOptions, const std::string& function,
                             const std::vector<minihost::NamedArg>& arguments) {
    minihost::Environment env;
    env.LoadPlugin(kPlugin);
    PluginOutput output;
    {
        // Caches before and after the filter, as the host puts them: they
        // hold frame requests to the clip and give silence outside its audio.
        const PClip source = minihost::Cache(minihost::MakeSourceClip(clipOptions));
        PClip retimed;
        try {
            retimed = minihost::Cache(env.Call(function, {AVSValue(source)}, arguments).AsClip());
        } catch (const AvisynthError& error) {
            output.refusal = error.msg;  // copied: the text lives in the environment
            return output;
        }
        const VideoInfo& vi = retimed->GetVideoInfo();
        for (int n = 0; n < vi.num_frames; ++n) output.frames.push_back(PixelsOfFrame(retimed->GetFrame(n, &env)));
        if (vi.HasAudio()) {
            // The length asked for follows the video and not the clip's own sample count: 150
            // frames at 24 fps with 48 kHz make 300000 samples.
            output.audioSamplesOfVideo = vi.AudioSamplesFromFrames(vi.num_frames);
            // GetAudio counts in samples but writes bytes, so the buffer is sized by both: at 8
            // bytes a sample, 300000 samples need 2400000 bytes.
            output.audio.resize(static_cast<std::size_t>(output.audioSamplesOfVideo * vi.BytesPerAudioSample()));
            retimed->GetAudio(output.audio.data(), 0, output.audioSamplesOfVideo, &env);
        }
    }
    return output;
}

ProcessResult RunRetime(const std::vector<std::string>& arguments) { return RunProcess(kRetime, arguments); }

std::string RetimeProgram() { return kRetime; }

// Overwrites without asking, as ffmpeg would otherwise refuse or wait for an answer. As in
// WriteIndexedClip, a failure returns from this function only.
void RunFfmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProcessResult result = RunProcess(kFfmpeg, all);
    ASSERT_TRUE(result.exited && result.exitCode == 0) << Describe(result);
}

std::vector<std::string> FolderContents(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    // The directory iterator gives names in no particular order, so they are sorted to let tests
    // compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tooltest
