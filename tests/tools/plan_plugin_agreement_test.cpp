// velocitor-plan and the plugin agree. For every request of a table (the
// worked examples and generated ones), the tool's CSV names, output frame by
// output frame, the source frame the plugin delivers through the minimal
// host and the text it publishes in the script variable; its JSON gives the
// plugin's frame and audio counts; and a request one refuses the other
// refuses with the same message.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan_tool.h"
#include "script_call.h"
#include "velocitor/minimal_host.h"

namespace tooltest {
namespace {

constexpr char kPluginPath[] = VELOCITOR_PLUGIN_PATH;
constexpr char kVariable[] = "plan";

// One Velocitor call on a clip, in the terms both sides understand.
struct Request : ScriptCall {
    std::string name;
    std::int32_t frames = 240;
    std::uint32_t fpsNumerator = 24;
    std::uint32_t fpsDenominator = 1;
    std::int32_t audioRate = 48000;
};

std::vector<std::string> ToolArguments(const Request& r) {
    return With({"--frames", std::to_string(r.frames), "--fps",
                 std::to_string(r.fpsNumerator) + "/" + std::to_string(r.fpsDenominator), "--audio-rate",
                 std::to_string(r.audioRate), "--script_variable", kVariable},
                ToolOptions(r));
}

std::vector<minihost::NamedArg> ScriptArguments(const Request& r) {
    std::vector<minihost::NamedArg> a = {{"script_variable", AVSValue(kVariable)}};
    const std::vector<minihost::NamedArg> given = NamedArguments(r);
    a.insert(a.end(), given.begin(), given.end());
    return a;
}

// What the plugin delivers for a request: its refusal, or every frame's
// source frame and variable text with the clip's counts, and the audio
// sample it plays at every frame's first output sample.
struct PluginRun {
    std::optional<std::string> refusal;
    std::vector<std::string> rows;  // "output,source,variable text"
    std::vector<std::vector<std::uint8_t>> frameStartAudio;  // one sample's bytes per output frame
    int frameCount = 0;
    std::int64_t audioSampleCount = 0;
};

PluginRun RunPlugin(const Request& r) {
    minihost::Environment env;
    env.LoadPlugin(kPluginPath);
    // 24 bits of the source sample's number in every sample: enough to
    // name every sample of these clips.
    const minihost::SourceClipOptions clipOptions =
        minihost::ClipOptions(r.frames, r.fpsNumerator, r.fpsDenominator, r.audioRate, SAMPLE_INT32, 1);
    PluginRun run;
    {
        PClip retimed;
        try {
            retimed = env.Call("Velocitor", {AVSValue(minihost::MakeSourceClip(clipOptions))}, ScriptArguments(r)).AsClip();
        } catch (const AvisynthError& error) {
            run.refusal = error.msg;
            return run;
        }
        const VideoInfo& vi = retimed->GetVideoInfo();
        run.frameCount = vi.num_frames;
        run.audioSampleCount = vi.num_audio_samples;
        for (int n = 0; n < vi.num_frames; ++n) {
            // Asked of the filter itself, not through a cache: the frame
            // shown is the one the filter asked for.
            const int source = minihost::FrameNumberOf(retimed->GetFrame(n, &env));
            const std::optional<AVSValue> text = env.FindVar(kVariable);
            run.rows.push_back(std::to_string(n) + "," + std::to_string(source) + "," +
                               (text ? text->AsString("") : "<no variable>"));
            if (vi.num_audio_samples > 0 && vi.AudioSamplesFromFrames(n) < vi.num_audio_samples) {
                std::vector<std::uint8_t> sample(static_cast<std::size_t>(vi.BytesPerAudioSample()));
                retimed->GetAudio(sample.data(), vi.AudioSamplesFromFrames(n), 1, &env);
                run.frameStartAudio.push_back(sample);
            }
        }
    }
    return run;
}

// The same columns from the tool's CSV. The tool names the ramp's source
// frame, the plugin shows the clip's end frame where that lies outside the
// clip (its variable text still names the ramp's frame).
std::vector<std::string> ToolRows(const std::vector<CsvRow>& parsed, std::int32_t frames) {
    std::vector<std::string> rows;
    for (std::size_t i = 1; i < parsed.size(); ++i) {
        const std::vector<std::string>& f = parsed[i].fields;
        if (f.size() != 7) {
            rows.push_back("<malformed row " + std::to_string(i) + ">");
            continue;
        }
        const long long shown = std::clamp<long long>(std::stoll(f[1]), 0, frames - 1);
        rows.push_back(f[0] + "," + std::to_string(shown) + "," + f[4]);
    }
    return rows;
}

// The audio the tool says each frame starts with, as the bytes the source
// clip holds at that sample (the minimal host's source answers samples
// outside its audio too, so that every position can be checked).
std::vector<std::vector<std::uint8_t>> ToolFrameStartAudio(const std::vector<CsvRow>& parsed, const Request& r) {
    minihost::SourceClipOptions clipOptions;
    clipOptions.sample_type = SAMPLE_INT32;
    clipOptions.nchannels = 1;
    std::vector<std::vector<std::uint8_t>> samples;
    for (std::size_t i = 1; i < parsed.size() && r.audioRate != 0; ++i) {
        const std::vector<std::string>& f = parsed[i].fields;
        if (f.size() != 7 || f[5].empty()) {
            samples.push_back({});
            continue;
        }
        samples.push_back(minihost::ExpectedSample(clipOptions, std::stoll(f[5])));
    }
    return samples;
}

// The number after `"key": ` in the tool's JSON.
std::int64_t JsonNumber(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return -1;
    return std::stoll(json.substr(at + key.size() + 4));
}

// Returns whether the plugin accepted the request.
bool ExpectAgreement(const Request& r) {
    SCOPED_TRACE(r.name);
    const PluginRun plugin = RunPlugin(r);
    const ProcessResult csv = RunPlan(With(ToolArguments(r), {"--csv", "-"}));
    EXPECT_TRUE(csv.exited) << Describe(csv);
    if (plugin.refusal) {
        EXPECT_EQ(csv.exitCode, 1) << Describe(csv);
        EXPECT_EQ(csv.err, *plugin.refusal + "\n");
        EXPECT_EQ(csv.out, "");
        return false;
    }
    EXPECT_EQ(csv.exitCode, 0) << Describe(csv);
    const std::vector<CsvRow> parsed = ParseCsv(csv.out);
    const std::vector<std::string> toolRows = ToolRows(parsed, r.frames);
    EXPECT_EQ(toolRows.size(), plugin.rows.size());
    for (std::size_t n = 0; n < toolRows.size() && n < plugin.rows.size(); ++n) {
        // Stop at the first difference: one is enough to see the fault.
        if (toolRows[n] != plugin.rows[n]) {
            ADD_FAILURE() << "output frame " << n << ": tool " << toolRows[n] << ", plugin " << plugin.rows[n];
            break;
        }
    }

    if (r.audioRate != 0) {
        // Frames whose first sample lies past the retimed audio's end carry
        // none from the plugin.
        std::vector<std::vector<std::uint8_t>> tool = ToolFrameStartAudio(parsed, r);
        EXPECT_GE(tool.size(), plugin.frameStartAudio.size());
        tool.resize(std::min(tool.size(), plugin.frameStartAudio.size()));
        for (std::size_t n = 0; n < tool.size(); ++n) {
            if (tool[n] != plugin.frameStartAudio[n]) {
                ADD_FAILURE() << "output frame " << n << ": the tool's audio_source_sample "
                              << parsed[n + 1].fields[5] << " is not what the plugin plays there";
                break;
            }
        }
    }

    const ProcessResult json = RunPlan(With(ToolArguments(r), {"--json"}));
    EXPECT_TRUE(json.exited && json.exitCode == 0) << Describe(json);
    const std::string retimed = json.out.substr(json.out.find("\"retimed\""));
    EXPECT_EQ(JsonNumber(retimed, "frames"), plugin.frameCount);
    if (r.audioRate != 0) {
        EXPECT_EQ(JsonNumber(retimed, "audio_samples"), plugin.audioSampleCount);
    }
    return true;
}

Request Typical(std::string name) {
    Request r;
    static_cast<ScriptCall&>(r) = TypicalCall();
    r.name = std::move(name);
    return r;
}

std::vector<Request> WorkedExamples() {
    std::vector<Request> requests;
    requests.push_back(Typical("typical request"));
    {
        Request r = Typical("typical request, smooth");
        r.ease = "smooth";
        requests.push_back(r);
    }
    {
        Request r;
        r.name = "300 frames at 30000/1001, every default";
        r.frames = 300;
        r.fpsNumerator = 30000;
        r.fpsDenominator = 1001;
        requests.push_back(r);
    }
    {
        Request r;
        r.name = "1000 frames at 30 fps, 249-frame default ramps";
        r.frames = 1000;
        r.fpsNumerator = 30;
        r.audioRate = 44100;
        requests.push_back(r);
    }
    {
        Request r = Typical("end multiplier 1.5 runs past the source's end");
        r.firstFrame = 0;
        r.endMultiplier = 1.5f;
        requests.push_back(r);
    }
    {
        Request r = Typical("start multiplier 0.5 repeats a frame at the ramp up");
        r.firstFrame = 10;
        r.startMultiplier = 0.5f;
        r.endMultiplier = 1;
        requests.push_back(r);
    }
    {
        Request r = Typical("end multiplier below 0.5 repeats last_frame");
        r.endMultiplier = 0.4f;
        requests.push_back(r);
    }
    {
        Request r = Typical("empty full-speed section");
        r.firstFrame = 0;
        r.fullMultiplier = 2.5f;
        r.endMultiplier = 2;
        r.upSeconds = 2;
        r.downSeconds = 2;
        requests.push_back(r);
    }
    {
        Request r = Typical("fractional full multiplier");
        r.fullMultiplier = 2.5f;
        requests.push_back(r);
    }
    {
        Request r = Typical("one-frame ramp up");
        r.upSeconds = 0.05f;
        requests.push_back(r);
    }
    {
        Request r = Typical("one-frame ramp down");
        r.downSeconds = 0.05f;
        requests.push_back(r);
    }
    {
        Request r = Typical("first_frame 0 without a ramp up");
        r.firstFrame = 0;
        r.upSeconds = 0.01f;
        requests.push_back(r);
    }
    for (std::int32_t last : {100, 119, 120}) {
        Request r = Typical("last_frame " + std::to_string(last) + " at the overlap threshold");
        r.lastFrame = last;
        requests.push_back(r);
    }
    for (std::int32_t apart : {79, 80, 81}) {
        Request r;
        r.name = "snapped threshold, " + std::to_string(apart) + " frames apart";
        r.frames = 400;
        r.firstFrame = 152;
        r.lastFrame = 152 + apart;
        r.upSeconds = 0.25f;
        r.downSeconds = 0.5f;
        r.startMultiplier = 1.5f;
        r.fullMultiplier = 8;
        r.endMultiplier = 1.5f;
        requests.push_back(r);
    }
    {
        Request r = Typical("frame numbers far outside the clip");
        r.firstFrame = -100;
        r.lastFrame = 100000;
        requests.push_back(r);
    }
    {
        Request r = Typical("clip without audio");
        r.audioRate = 0;
        requests.push_back(r);
    }
    {
        Request r = Typical("a tenth of a second each way, 24000/1001");
        r.fpsNumerator = 24000;
        r.fpsDenominator = 1001;
        r.upSeconds = 0.1f;
        r.downSeconds = 0.1f;
        requests.push_back(r);
    }
    {
        Request r;
        r.name = "one-frame clip";
        r.frames = 1;
        requests.push_back(r);
    }
    // The audio following the picture, where it drifts most without, where
    // the picture stands still and where it steps back.
    {
        Request r = Typical("typical request with sync_audio");
        r.syncAudio = true;
        requests.push_back(r);
    }
    {
        Request r = Typical("sync_audio at 30000/1001 and 44.1 kHz");
        r.fpsNumerator = 30000;
        r.fpsDenominator = 1001;
        r.audioRate = 44100;
        r.syncAudio = true;
        requests.push_back(r);
    }
    {
        Request r = Typical("sync_audio where end multiplier 0.4 repeats last_frame");
        r.endMultiplier = 0.4f;
        r.syncAudio = true;
        requests.push_back(r);
    }
    {
        Request r;
        r.name = "sync_audio where full multiplier 0.25 steps back";
        r.frames = 1440;
        r.firstFrame = 576;
        r.lastFrame = 600;
        r.fullMultiplier = 0.25f;
        r.upSeconds = 0.5f;
        r.downSeconds = 0.5f;
        r.syncAudio = true;
        requests.push_back(r);
    }
    {
        Request r = Typical("sync_audio false said");
        r.syncAudio = false;
        requests.push_back(r);
    }
    return requests;
}

// Requests spread over clip lengths, frame rates, audio rates and every
// argument given or left out; frame numbers mostly inside the clip.
std::vector<Request> GeneratedRequests(int count) {
    std::mt19937 random(20240517);
    auto pick = [&random](const auto& values) {
        return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
    };
    auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
    const std::vector<std::array<std::uint32_t, 2>> rates = {{24, 1},    {25, 1},        {30, 1},   {30000, 1001},
                                                             {24000, 1001}, {60000, 1001}, {50, 1}, {12, 1}};
    const std::vector<std::int32_t> audioRates = {0, 8000, 44100, 48000};
    const std::vector<float> multipliers = {0.25f, 0.4f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 8.0f};

    std::vector<Request> requests;
    for (int i = 0; i < count; ++i) {
        Request r;
        r.name = "generated request " + std::to_string(i);
        r.frames = std::uniform_int_distribution<std::int32_t>(1, 1500)(random);
        const std::array<std::uint32_t, 2> rate = pick(rates);
        r.fpsNumerator = rate[0];
        r.fpsDenominator = rate[1];
        r.audioRate = pick(audioRates);
        if (chance(0.7)) {
            r.firstFrame = chance(0.05) ? -1 : std::uniform_int_distribution<std::int32_t>(0, r.frames / 3)(random);
        }
        if (chance(0.7)) {
            r.lastFrame = chance(0.05) ? r.frames
                                       : std::uniform_int_distribution<std::int32_t>(r.frames * 2 / 3, r.frames - 1)(random);
        }
        if (chance(0.5)) r.startMultiplier = pick(multipliers);
        if (chance(0.6)) r.fullMultiplier = pick(multipliers);
        if (chance(0.5)) r.endMultiplier = pick(multipliers);
        // Seconds in twentieths, up to a tenth of the clip's length.
        const double clipSeconds = static_cast<double>(r.frames) * rate[1] / rate[0];
        const int twentieths = static_cast<int>(clipSeconds * 2);
        if (chance(0.7)) r.upSeconds = static_cast<float>(std::uniform_int_distribution<int>(0, twentieths)(random) / 20.0);
        if (chance(0.7)) r.downSeconds = static_cast<float>(std::uniform_int_distribution<int>(0, twentieths)(random) / 20.0);
        if (chance(0.4)) r.syncAudio = chance(0.7);
        requests.push_back(r);
    }
    return requests;
}

TEST(PlanAgreesWithPlugin, OnTheWorkedExamples) {
    for (const Request& r : WorkedExamples()) ExpectAgreement(r);
}

TEST(PlanAgreesWithPlugin, OnGeneratedRequests) {
    int accepted = 0;
    for (const Request& r : GeneratedRequests(60)) accepted += ExpectAgreement(r) ? 1 : 0;
    // Both sides refusing everything would agree trivially.
    EXPECT_GE(accepted, 20);
}

}  // namespace
}  // namespace tooltest
