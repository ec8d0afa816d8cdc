// velocitor-retime --audio keep-pitch on sound made by the ffmpeg program: a
// 1 kHz tone with clicks at known source samples, under a picture at 24 and
// at 60 fps, through the typical request. The tone keeps its pitch while the
// picture speeds up, each click comes out when the picture's sound timeline
// P reaches it, and the track lasts exactly as long as the video.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "retime_files.h"
#include "velocitor/frontend/arguments.h"

namespace tooltest {
namespace {

constexpr int kRate = 48000;
constexpr double kToneHz = 1000.0;
constexpr double kToneLevel = 0.3;
// A click: a pulse of 0.6 for 1 ms, the first a quarter second in, then one
// every 25234 samples (a spacing that falls on no frame boundary).
constexpr std::int64_t kFirstClick = 12000;
constexpr std::int64_t kClickSpacing = 25234;
constexpr std::int64_t kClickSamples = 48;
constexpr double kSeconds = 10.0;

// The change between neighbouring slopes (a second difference) that marks a
// click: the tone's own is at most 0.3 * (2 sin(pi * 1000 / 48000))^2 =
// 0.005, a click's edge 0.6.
constexpr double kClickEdge = 0.1;
constexpr std::int64_t kMs = kRate / 1000;

struct PitchCase {
    std::string name;
    unsigned fpsNumerator;
    unsigned fpsDenominator;
    ScriptCall call;
};

void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.name; }

// The typical request's seconds at the clip's rate: double speed from two
// seconds in to eight, one second up and one down.
ScriptCall TypicalAt(int fps) {
    ScriptCall call = TypicalCall();
    call.firstFrame = 2 * fps;
    call.lastFrame = 8 * fps - 1;
    return call;
}

std::vector<PitchCase> Cases() {
    return {{"24 fps", 24, 1, TypicalAt(24)}, {"60 fps", 60, 1, TypicalAt(60)}};
}

std::vector<std::int64_t> SourceClicks() {
    std::vector<std::int64_t> clicks;
    const auto samples = static_cast<std::int64_t>(kSeconds * kRate);
    for (std::int64_t c = kFirstClick; c + kClickSamples < samples; c += kClickSpacing) clicks.push_back(c);
    return clicks;
}

// One audio stream of a generated file: `channels` copies of `expression`
// (aevalsrc's, of the sample number n) at `rate` for `seconds`.
struct GeneratedSound {
    int rate = kRate;
    int channels = 2;
    double seconds = kSeconds;
    std::string expression;
};

// A gray picture of `frames` frames at the rate, and the sounds as float
// audio streams, written by the ffmpeg program.
void WriteGeneratedFile(const std::string& path, unsigned fpsNumerator, unsigned fpsDenominator, int frames,
                        const std::vector<GeneratedSound>& sounds) {
    // Half a frame short of `frames` frames' time: exactly `frames` frames,
    // and nothing cuts the sound short (as -frames:v would).
    const double seconds = (frames - 0.5) * fpsDenominator / fpsNumerator;
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i",
        "color=c=gray:size=" + std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight) +
            ":rate=" + std::to_string(fpsNumerator) + "/" + std::to_string(fpsDenominator) +
            ":duration=" + std::to_string(seconds)};
    std::vector<std::string> maps = {"-map", "0"};
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        std::string channels = sounds[i].expression;
        for (int c = 1; c < sounds[i].channels; ++c) channels += "|" + sounds[i].expression;
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i",
                                           "aevalsrc=" + channels + ":s=" + std::to_string(sounds[i].rate) +
                                               ":d=" + std::to_string(sounds[i].seconds)});
        maps.insert(maps.end(), {"-map", std::to_string(i + 1)});
    }
    arguments.insert(arguments.end(), maps.begin(), maps.end());
    arguments.insert(arguments.end(), {"-pix_fmt", "gray", "-c:v", "ffv1", "-c:a", "pcm_f32le", path});
    RunFfmpeg(arguments);
}

// The tone with its clicks. (The filter graph's commas inside an expression
// are escaped.)
GeneratedSound ToneAndClicks() {
    GeneratedSound sound;
    sound.expression = "0.3*sin(2*PI*1000*n/48000)+0.6*gte(n\\," + std::to_string(kFirstClick) + ")*lt(mod(n-" +
                       std::to_string(kFirstClick) + "\\," + std::to_string(kClickSpacing) + ")\\," +
                       std::to_string(kClickSamples) + ")";
    return sound;
}

// P for a clip of `frames` frames at the rate with audio at `audioRate`,
// as the tool resolves the call.
velocitor::ResolvedRamp Resolve(unsigned fpsNumerator, unsigned fpsDenominator, int frames, int audioRate,
                                const ScriptCall& call) {
    velocitor::ClipProperties clip;
    clip.fpsNumerator = fpsNumerator;
    clip.fpsDenominator = fpsDenominator;
    clip.frameCount = frames;
    clip.samplesPerFrame = std::int64_t{audioRate} * fpsDenominator / fpsNumerator;
    clip.hasAudio = true;
    clip.audioRate = audioRate;
    velocitor::ScriptArguments arguments;
    arguments.firstFrame = call.firstFrame;
    arguments.lastFrame = call.lastFrame;
    arguments.startMultiplier = call.startMultiplier;
    arguments.fullMultiplier = call.fullMultiplier;
    arguments.upSeconds = call.upSeconds;
    arguments.downSeconds = call.downSeconds;
    arguments.endMultiplier = call.endMultiplier;
    arguments.syncAudio = true;
    return velocitor::ResolveArguments(clip, arguments);
}

// The decoded audio stream `stream` of a file, a float array a channel.
std::vector<std::vector<float>> DecodeChannels(const std::string& path, int stream, int channels) {
    const std::string raw = path + ".f32";
    RunFfmpeg({"-i", path, "-map", "0:a:" + std::to_string(stream), "-f", "f32le", raw});
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(raw.c_str());
    const std::size_t samples = bytes.size() / (sizeof(float) * static_cast<std::size_t>(channels));
    std::vector<std::vector<float>> decoded(static_cast<std::size_t>(channels), std::vector<float>(samples));
    for (std::size_t i = 0; i < samples; ++i) {
        for (std::size_t c = 0; c < decoded.size(); ++c)
            std::memcpy(&decoded[c][i], bytes.data() + (i * decoded.size() + c) * sizeof(float), sizeof(float));
    }
    return decoded;
}

// velocitor-retime --audio keep-pitch with lossless encoders and the call.
ProcessResult RunKeepPitch(const std::string& input, const std::string& output, const ScriptCall& call) {
    std::vector<std::string> arguments = {input,       output,   "--quiet",       "--audio",     "keep-pitch",
                                          "--video-codec", "ffv1", "--audio-codec", "pcm_f32le"};
    const std::vector<std::string> options = ToolOptions(call);
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunRetime(arguments);
}

// The first output sample at which P reaches source sample `source`.
std::int64_t OutputSampleReaching(const SyncedAudioTimeline& p, std::int64_t source) {
    std::int64_t low = 0;
    std::int64_t high = p.OutputSampleCount();
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (p.GetAdjustedSampleNumber(middle) >= source) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

struct Tone {
    double hz = 0;
    double level = 0;
};

// The strongest component between 800 and 1250 Hz of `count` samples from
// `start`, seen through a Hann window.
Tone StrongestTone(const std::vector<float>& samples, std::size_t start, std::size_t count) {
    std::vector<double> windowed(count);
    double weight = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(count));
        windowed[i] = w * samples[start + i];
        weight += w;
    }
    auto level = [&](double hz) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI * hz / kRate);
        std::complex<double> turn = 1.0;
        std::complex<double> sum = 0.0;
        for (double value : windowed) {
            sum += value * turn;
            turn *= step;
        }
        return 2 * std::abs(sum) / weight;
    };
    Tone best;
    for (double hz = 800; hz <= 1250; hz += 2) {
        const double l = level(hz);
        if (l > best.level) best = {hz, l};
    }
    for (double step = 1; step > 0.01; step /= 2) {
        for (double hz : {best.hz - step, best.hz + step}) {
            const double l = level(hz);
            if (l > best.level) best = {hz, l};
        }
    }
    return best;
}

// What one run of the tool gave for a case.
struct KeptPitchRun {
    ProcessResult process;
    std::size_t outputFrames = 0;
    std::vector<std::vector<float>> channels;
    velocitor::ResolvedRamp ramp;
};

int FramesOf(const PitchCase& c) {
    return static_cast<int>(std::llround(kSeconds * c.fpsNumerator / c.fpsDenominator));
}

// Each case runs the tool once for all the tests that look at it.
const KeptPitchRun& RunCase(const PitchCase& c) {
    static ScratchFolder folder;
    static std::map<std::string, std::unique_ptr<KeptPitchRun>> runs;
    std::unique_ptr<KeptPitchRun>& run = runs[c.name];
    if (run) return *run;
    run = std::make_unique<KeptPitchRun>();
    run->channels.resize(2);
    const std::string stem = folder.File(std::to_string(c.fpsNumerator) + "-" + std::to_string(c.fpsDenominator));
    WriteGeneratedFile(stem + "-input.mkv", c.fpsNumerator, c.fpsDenominator, FramesOf(c), {ToneAndClicks()});
    if (testing::Test::HasFatalFailure()) return *run;
    run->process = RunKeepPitch(stem + "-input.mkv", stem + "-output.mkv", c.call);
    run->ramp = Resolve(c.fpsNumerator, c.fpsDenominator, FramesOf(c), kRate, c.call);
    if (!run->process.exited || run->process.exitCode != 0) return *run;
    run->outputFrames = DecodeFile(stem + "-output.mkv", false).frames.size();
    run->channels = DecodeChannels(stem + "-output.mkv", 0, 2);
    return *run;
}

class KeptPitch : public testing::TestWithParam<PitchCase> {
protected:
    const KeptPitchRun& Run() {
        const KeptPitchRun& run = RunCase(GetParam());
        EXPECT_TRUE(run.process.exited && run.process.exitCode == 0) << Describe(run.process);
        // Rubber Band's warnings go to standard error too.
        EXPECT_EQ(run.process.err, "");
        return run;
    }
};

TEST_P(KeptPitch, LastsExactlyAsLongAsTheVideo) {
    const KeptPitchRun& run = Run();
    ASSERT_EQ(run.outputFrames, static_cast<std::size_t>(run.ramp.core.outputFrameCount));
    EXPECT_EQ(static_cast<std::int64_t>(run.channels[0].size()),
              run.ramp.syncedAudio.AudioSamplesFromFrames(run.ramp.core.outputFrameCount));
}

// Every click, at the output time P reaches its source sample, give or take
// 10 ms; and nothing else that looks like one.
TEST_P(KeptPitch, ClicksComeOutWhenThePictureReachesThem) {
    const KeptPitchRun& run = Run();
    const SyncedAudioTimeline& p = run.ramp.syncedAudio;
    for (std::size_t c = 0; c < run.channels.size(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const std::vector<float>& out = run.channels[c];
        ASSERT_GT(out.size(), 2u);
        std::vector<std::int64_t> edges;  // output samples that change slope like a click
        for (std::size_t i = 2; i < out.size(); ++i) {
            if (std::fabs(double{out[i]} - 2.0 * out[i - 1] + out[i - 2]) > kClickEdge)
                edges.push_back(static_cast<std::int64_t>(i));
        }
        std::vector<bool> explained(edges.size(), false);
        for (std::int64_t click : SourceClicks()) {
            const std::int64_t expected = OutputSampleReaching(p, click);
            if (expected >= static_cast<std::int64_t>(out.size())) continue;
            // The first edge of the click: its onset.
            const auto first = std::find_if(edges.begin(), edges.end(),
                                            [&](std::int64_t e) { return e >= expected - 50 * kMs; });
            ASSERT_TRUE(first != edges.end() && *first <= expected + 50 * kMs)
                << "no click within 50 ms of output sample " << expected << ", where P reaches source sample "
                << click;
            EXPECT_NEAR(static_cast<double>(*first - expected) / kMs, 0.0, 10.0)
                << "the click at source sample " << click << " starts at output sample " << *first
                << ", P reaches it at " << expected;
            for (std::size_t e = 0; e < edges.size(); ++e) {
                if (edges[e] >= *first && edges[e] <= *first + 10 * kMs) explained[e] = true;
            }
        }
        for (std::size_t e = 0; e < edges.size(); ++e) {
            EXPECT_TRUE(explained[e]) << "a click at output sample " << edges[e] << " that the source does not have";
        }
    }
}

// In every 100 ms window that holds no click, the strongest sound near 1 kHz
// lies within 1 % of 1 kHz and keeps at least half the tone's level.
TEST_P(KeptPitch, TheToneKeepsItsPitch) {
    const KeptPitchRun& run = Run();
    const SyncedAudioTimeline& p = run.ramp.syncedAudio;
    std::vector<std::int64_t> clicks;
    for (std::int64_t click : SourceClicks()) clicks.push_back(OutputSampleReaching(p, click));
    constexpr std::int64_t kWindow = 100 * kMs;
    int judged = 0;
    for (std::size_t c = 0; c < run.channels.size(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const std::vector<float>& channel = run.channels[c];
        const auto length = static_cast<std::int64_t>(channel.size());
        for (std::int64_t start = 0; start + kWindow <= length; start += kWindow) {
            const bool holdsClick = std::any_of(clicks.begin(), clicks.end(), [&](std::int64_t c) {
                return c + 10 * kMs >= start && c - 10 * kMs < start + kWindow;
            });
            if (holdsClick) continue;
            ++judged;
            const Tone tone = StrongestTone(channel, static_cast<std::size_t>(start), static_cast<std::size_t>(kWindow));
            EXPECT_NEAR(tone.hz, kToneHz, kToneHz / 100)
                << "output samples " << start << " to " << start + kWindow - 1 << " (source "
                << p.GetAdjustedSampleNumber(start) << " on)";
            EXPECT_GE(tone.level, kToneLevel / 2) << "output samples " << start << " to " << start + kWindow - 1;
        }
    }
    // Most windows are judged: the clicks leave out about a third.
    EXPECT_GE(judged, static_cast<int>(run.channels[0].size() / kWindow));
}

std::string CaseName(const testing::TestParamInfo<PitchCase>& info) {
    std::string name;
    for (char ch : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(GeneratedSound, KeptPitch, testing::ValuesIn(Cases()), CaseName);

struct LengthCase {
    std::string name;
    unsigned fpsNumerator;
    unsigned fpsDenominator;
    int frames;
    std::vector<GeneratedSound> sounds;
    ScriptCall call;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }

std::vector<LengthCase> LengthCases() {
    const std::string tone = "0.3*sin(2*PI*440*t)";
    std::vector<LengthCase> cases;
    {
        // 1471.47 samples a frame.
        ScriptCall call = TypicalCall();
        call.firstFrame = 30;
        call.lastFrame = 89;
        call.upSeconds = 0.5f;
        call.downSeconds = 0.5f;
        cases.push_back({"30000/1001 fps, 44.1 kHz", 30000, 1001, 120, {{44100, 2, 4.0, tone}}, call});
    }
    {
        // Both streams studied in one pass over the file.
        ScriptCall call = TypicalCall();
        call.firstFrame = 25;
        call.lastFrame = 74;
        call.fullMultiplier = 3;
        call.upSeconds = 0.5f;
        call.downSeconds = 0.5f;
        cases.push_back(
            {"two streams: 48 kHz stereo, 44.1 kHz 6 channels", 25, 1, 100, {{48000, 2, 4.0, tone}, {44100, 6, 4.0, tone}}, call});
    }
    {
        // The picture stands still between frames and the sound bridges
        // them; past 2.5 s the file has no sound, and the host's silence is
        // stretched.
        ScriptCall call = TypicalCall();
        call.firstFrame = 24;
        call.lastFrame = 71;
        call.fullMultiplier = 0.25f;
        call.endMultiplier = 0.4f;
        call.upSeconds = 0.5f;
        call.downSeconds = 0.5f;
        cases.push_back({"slow motion, sound ending early", 24, 1, 96, {{48000, 2, 2.5, tone}}, call});
    }
    return cases;
}

class KeptPitchLength : public testing::TestWithParam<LengthCase> {};

TEST_P(KeptPitchLength, EveryStreamLastsExactlyAsLongAsTheVideo) {
    const LengthCase& c = GetParam();
    ScratchFolder folder;
    WriteGeneratedFile(folder.File("input.mkv"), c.fpsNumerator, c.fpsDenominator, c.frames, c.sounds);
    ASSERT_FALSE(HasFatalFailure());
    const ProcessResult run = RunKeepPitch(folder.File("input.mkv"), folder.File("output.mkv"), c.call);
    ASSERT_TRUE(run.exited && run.exitCode == 0) << Describe(run);
    EXPECT_EQ(run.err, "");

    const velocitor::ResolvedRamp picture = Resolve(c.fpsNumerator, c.fpsDenominator, c.frames, c.sounds[0].rate, c.call);
    ASSERT_EQ(DecodeFile(folder.File("output.mkv"), false).frames.size(),
              static_cast<std::size_t>(picture.core.outputFrameCount));
    ASSERT_EQ(AudioStreamCount(folder.File("output.mkv")), static_cast<int>(c.sounds.size()));
    for (std::size_t i = 0; i < c.sounds.size(); ++i) {
        SCOPED_TRACE("audio stream " + std::to_string(i));
        const velocitor::ResolvedRamp ramp = Resolve(c.fpsNumerator, c.fpsDenominator, c.frames, c.sounds[i].rate, c.call);
        const std::vector<std::vector<float>> decoded =
            DecodeChannels(folder.File("output.mkv"), static_cast<int>(i), c.sounds[i].channels);
        EXPECT_EQ(static_cast<std::int64_t>(decoded[0].size()),
                  ramp.syncedAudio.AudioSamplesFromFrames(picture.core.outputFrameCount));
    }
}

std::string LengthCaseName(const testing::TestParamInfo<LengthCase>& info) {
    std::string name;
    for (char ch : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    }
    return name.substr(0, 40);
}

INSTANTIATE_TEST_SUITE_P(GeneratedSound, KeptPitchLength, testing::ValuesIn(LengthCases()), LengthCaseName);

// Kept pitch reads INPUT twice: from a pipe it is refused, with nothing
// written, where the other modes read the same pipe.
TEST(KeptPitchRefusal, RefusesAnInputThatCanBeReadOnlyOnce) {
    ScratchFolder folder;
    const std::string input = folder.File("input.mp4");
    // MP4 with its index first, which a pipe can be read from.
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x16:rate=24:duration=2", "-f", "lavfi", "-i",
               "sine=r=48000:d=2", "-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart", input});
    ASSERT_FALSE(HasFatalFailure());
    auto fromPipe = [&](const std::string& audio, const std::string& output) {
        return RunProcess("/bin/sh", {"-c", "cat '" + input + "' | '" + RetimeProgram() + "' pipe:0 '" + output +
                                                "' --quiet --audio " + audio});
    };
    const ProcessResult refused = fromPipe("keep-pitch", folder.File("kept.mkv"));
    EXPECT_TRUE(refused.exited && refused.exitCode == 1) << Describe(refused);
    EXPECT_EQ(refused.err,
              "velocitor-retime: --audio keep-pitch reads INPUT twice, and pipe:0 can be read only once (a pipe or a "
              "device): save it to a file first, or choose another --audio mode\n");
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<std::string>{"input.mp4"});

    const ProcessResult synced = fromPipe("sync", folder.File("synced.mkv"));
    EXPECT_TRUE(synced.exited && synced.exitCode == 0) << Describe(synced);
}

// Rubber Band stretches sound at 8 to 192 kHz.
TEST(KeptPitchRefusal, RefusesARateRubberBandCannotStretch) {
    ScratchFolder folder;
    WriteGeneratedFile(folder.File("input.mkv"), 24, 1, 48, {{4000, 1, 2.0, "0.3*sin(2*PI*440*t)"}});
    ASSERT_FALSE(HasFatalFailure());
    const ProcessResult run = RunKeepPitch(folder.File("input.mkv"), folder.File("output.mkv"), ScriptCall{});
    EXPECT_TRUE(run.exited && run.exitCode == 1) << Describe(run);
    EXPECT_EQ(run.err,
              "velocitor-retime: --audio keep-pitch stretches sound at 8000 to 192000 Hz, and audio stream 1 is at "
              "4000 Hz: choose another --audio mode\n");
    EXPECT_EQ(FolderContents(folder.Path()), std::vector<std::string>{"input.mkv"});
}

}  // namespace
}  // namespace tooltest
