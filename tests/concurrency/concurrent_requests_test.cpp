// The filter declares itself fit for the host's multithreaded mode. Many
// threads ask one filter, loaded from a built plugin (the C++ one and the C
// one) by the minimal host, for frames and audio windows in random order;
// every answer must equal the answer of one thread asking the same things in
// sequence: the frame delivered, its properties, the script variable it
// publishes and the audio bytes. Built under ThreadSanitizer in CI, where a
// data race fails the test even when the answers happen to agree.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "velocitor/minimal_host_c.h"

namespace {

constexpr int kThreads = 16;
constexpr int kRoundsPerThread = 2;
const char* const kVariable = "ramp";

struct Plugin {
    const char* name;
    const char* path;
    // The C interface gives callbacks no environment of the request: the
    // variable lands in the environment the plugin was loaded into.
    bool variableFollowsTheRequest;
};

const Plugin kPlugins[] = {
    {"CxxPlugin", VELOCITOR_PLUGIN_PATH, true},
    {"CPlugin", VELOCITOR_C_PLUGIN_PATH, false},
};

struct Scenario {
    const char* name;
    minihost::SourceClipOptions clip;
    std::vector<minihost::NamedArg> (*arguments)();
    // Behind a cache, as the real host puts one: repeated source frames are
    // then one shared frame object, which the filter must not write into.
    bool cachedSource;
};

std::vector<minihost::NamedArg> TypicalRamp() {
    return {{"first_frame", AVSValue(48)},      {"last_frame", AVSValue(191)},
            {"full_multiplier", AVSValue(2.0)}, {"up_seconds", AVSValue(1.0)},
            {"down_seconds", AVSValue(1.0)},    {"script_variable", AVSValue(kVariable)}};
}

// Fractional speeds: repeated and skipped frames, alternating full-speed steps.
std::vector<minihost::NamedArg> FractionalRamp() {
    return {{"first_frame", AVSValue(10)},       {"last_frame", AVSValue(200)},
            {"start_multiplier", AVSValue(0.5)}, {"full_multiplier", AVSValue(2.5)},
            {"end_multiplier", AVSValue(1.5)},   {"up_seconds", AVSValue(1.5)},
            {"down_seconds", AVSValue(0.75)},    {"script_variable", AVSValue(kVariable)}};
}

// The typical ramp with the audio following the picture, on a clip whose
// frames hold a fractional number of samples.
std::vector<minihost::NamedArg> SyncedRamp() {
    std::vector<minihost::NamedArg> arguments = TypicalRamp();
    arguments.push_back({"sync_audio", AVSValue(true)});
    return arguments;
}

minihost::SourceClipOptions Clip(int sampleRate, int sampleType, int channels) {
    return minihost::ClipOptions(240, 24, 1, sampleRate, sampleType, channels);
}

// Every output frame a blend of source frames, or one of them unchanged.
std::vector<minihost::NamedArg> BlendedRamp() {
    return {{"first_frame", AVSValue(10)},       {"last_frame", AVSValue(200)},
            {"start_multiplier", AVSValue(0.4)}, {"full_multiplier", AVSValue(6.5)},
            {"end_multiplier", AVSValue(1.5)},   {"up_seconds", AVSValue(1.0)},
            {"down_seconds", AVSValue(0.75)},    {"script_variable", AVSValue(kVariable)},
            {"blend_frames", AVSValue(true)}};
}

// A 4:2:0 clip of varied 10-bit samples, wide enough for the vector paths.
minihost::SourceClipOptions BlendClip() {
    minihost::SourceClipOptions clip = Clip(48000, SAMPLE_INT16, 2);
    clip.pixel_type = VideoInfo::CS_YUV420P10;
    clip.width = 70;
    clip.height = 6;
    clip.pixels = minihost::SourcePixels::Varied;
    return clip;
}

const Scenario kScenarios[] = {
    {"TypicalRampStereo16BitCached", Clip(48000, SAMPLE_INT16, 2), TypicalRamp, true},
    {"TypicalRampStereo16Bit", Clip(48000, SAMPLE_INT16, 2), TypicalRamp, false},
    {"FractionalRampSixChannels24BitCached", Clip(44100, SAMPLE_INT24, 6), FractionalRamp, true},
    {"FractionalRampMonoFloat", Clip(8000, SAMPLE_FLOAT, 1), FractionalRamp, false},
    {"SyncedAudioStereo16BitCached", Clip(44100, SAMPLE_INT16, 2), SyncedRamp, true},
    {"BlendedFramesCached", BlendClip(), BlendedRamp, true},
    {"BlendedFrames", BlendClip(), BlendedRamp, false},
};

struct FrameAnswer {
    // -1 for a frame no source made (a blend).
    int sourceFrame = 0;
    std::vector<std::uint8_t> pixels;  // every plane's rows
    std::optional<std::string> variable;
    std::map<std::string, minihost::PropertyValues> properties;

    bool operator==(const FrameAnswer& o) const {
        return sourceFrame == o.sourceFrame && pixels == o.pixels && variable == o.variable &&
               properties == o.properties;
    }
};

struct AudioWindow {
    std::int64_t start;
    std::int64_t count;
};

// One request: a frame (count < 0) or an audio window.
struct Request {
    std::int64_t position;
    std::int64_t count;
    bool IsFrame() const { return count < 0; }
};

std::string Describe(const FrameAnswer& a) {
    std::ostringstream out;
    out << "source " << a.sourceFrame << ", variable " << a.variable.value_or("(unset)") << ", "
        << a.properties.size() << " properties";
    return out.str();
}

// `variables` is where the filter's variable lands.
FrameAnswer AskFrame(const PClip& filter, int n, minihost::Environment& env, const minihost::Environment& variables) {
    const PVideoFrame frame = filter->GetFrame(n, &env);
    FrameAnswer answer;
    try {
        answer.sourceFrame = minihost::FrameNumberOf(frame);
    } catch (const AvisynthError&) {
        answer.sourceFrame = -1;
    }
    for (const int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        const minihost::PixelView view = minihost::PixelsOf(frame, plane);
        for (int y = 0; y < view.height; ++y)
            answer.pixels.insert(answer.pixels.end(), view.data + y * view.pitch, view.data + y * view.pitch + view.row_size);
    }
    if (const auto value = variables.FindVar(kVariable)) answer.variable = value->AsString("");
    answer.properties = minihost::PropertiesOf(frame);
    return answer;
}

std::vector<std::uint8_t> AskAudio(const PClip& filter, AudioWindow window, IScriptEnvironment* env) {
    const int bytesPerSample = filter->GetVideoInfo().BytesPerAudioSample();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(window.count * bytesPerSample));
    filter->GetAudio(buffer.data(), window.start, window.count, env);
    return buffer;
}

class ConcurrentRequests : public testing::TestWithParam<std::tuple<Scenario, Plugin>> {
protected:
    static const Scenario& TheScenario() { return std::get<0>(GetParam()); }
    static const Plugin& ThePlugin() { return std::get<1>(GetParam()); }
    const minihost::Environment& VariablesOf(const minihost::Environment& requestEnv) const {
        return ThePlugin().variableFollowsTheRequest ? requestEnv : env_;
    }

    void SetUp() override {
        env_.LoadPlugin(ThePlugin().path);
        source_ = minihost::MakeSourceClip(TheScenario().clip);
        if (TheScenario().cachedSource) source_ = minihost::Cache(source_);
        filter_ = env_.Call("Velocitor", {AVSValue(source_)}, TheScenario().arguments()).AsClip();
        const VideoInfo& vi = filter_->GetVideoInfo();
        ASSERT_GT(vi.num_frames, 0);
        ASSERT_GT(vi.num_audio_samples, 0);

        // Every output frame and a margin past both ends; audio windows of
        // all sizes anywhere, the clip's edges included.
        for (int n = -3; n < vi.num_frames + 3; ++n) requests_.push_back({n, -1});
        std::mt19937_64 random(0xc0ffee);
        std::uniform_int_distribution<std::int64_t> start(-500, vi.num_audio_samples + 500);
        std::uniform_int_distribution<std::int64_t> count(0, 2048);
        for (int i = 0; i < 200; ++i) requests_.push_back({start(random), count(random)});

        minihost::Environment sequential;
        for (const Request& r : requests_) {
            if (r.IsFrame())
                frames_[r.position] = AskFrame(filter_, static_cast<int>(r.position), sequential, VariablesOf(sequential));
            else
                audio_[{r.position, r.count}] = AskAudio(filter_, {r.position, r.count}, &sequential);
        }
    }

    void TearDown() override {
        filter_ = nullptr;
        source_ = nullptr;
    }

    // Runs every request kRoundsPerThread times on each of kThreads threads,
    // each in its own random order, all threads released at once. `envFor`
    // gives the environment a thread passes to the filter. Returns the
    // mismatches found.
    template <typename EnvFor>
    std::vector<std::string> AskFromManyThreads(EnvFor envFor, bool checkVariable) {
        std::atomic<int> ready{0};
        std::vector<std::vector<std::string>> mismatches(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::vector<Request> order;
                for (int round = 0; round < kRoundsPerThread; ++round)
                    order.insert(order.end(), requests_.begin(), requests_.end());
                std::shuffle(order.begin(), order.end(), std::mt19937_64(1000 + t));
                minihost::Environment& env = envFor(t);
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                for (const Request& r : order) {
                    if (r.IsFrame()) {
                        FrameAnswer got = AskFrame(filter_, static_cast<int>(r.position), env, VariablesOf(env));
                        if (!checkVariable) got.variable = frames_.at(r.position).variable;
                        if (!(got == frames_.at(r.position)))
                            mismatches[t].push_back("frame " + std::to_string(r.position) + ": got " +
                                                    Describe(got) + ", sequential " +
                                                    Describe(frames_.at(r.position)));
                    } else if (AskAudio(filter_, {r.position, r.count}, &env) != audio_.at({r.position, r.count})) {
                        mismatches[t].push_back("audio window " + std::to_string(r.position) + "+" +
                                                std::to_string(r.count) + " differs");
                    }
                }
            });
        }
        for (auto& thread : threads) thread.join();
        std::vector<std::string> all;
        for (const auto& found : mismatches) all.insert(all.end(), found.begin(), found.end());
        return all;
    }

    minihost::Environment env_;
    PClip source_;
    PClip filter_;
    std::vector<Request> requests_;
    std::map<std::int64_t, FrameAnswer> frames_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::uint8_t>> audio_;
};

std::string Summary(const std::vector<std::string>& mismatches) {
    std::string text = std::to_string(mismatches.size()) + " answers differ from the sequential ones";
    for (std::size_t i = 0; i < mismatches.size() && i < 10; ++i) text += "\n  " + mismatches[i];
    return text;
}

// As under the host's Prefetch: each worker thread has its own variable
// table, so each thread must read back exactly the text of its own frame
// (through the C interface all texts land in the one environment the plugin
// was loaded into, in an order the race decides).
TEST_P(ConcurrentRequests, ThreadsWithTheirOwnEnvironmentGetTheSequentialAnswers) {
    std::vector<std::unique_ptr<minihost::Environment>> perThread;
    for (int t = 0; t < kThreads; ++t) perThread.push_back(std::make_unique<minihost::Environment>());
    const auto mismatches = AskFromManyThreads([&](int t) -> minihost::Environment& { return *perThread[t]; },
                                               /*checkVariable=*/ThePlugin().variableFollowsTheRequest);
    EXPECT_TRUE(mismatches.empty()) << Summary(mismatches);
}

// All threads through the one environment that loaded the plugin: frames,
// properties and audio stay exact; the shared variable ends up holding the
// text of one of the frames asked for (which one depends on the race).
TEST_P(ConcurrentRequests, ThreadsSharingOneEnvironmentGetTheSequentialAnswers) {
    const auto mismatches = AskFromManyThreads([&](int) -> minihost::Environment& { return env_; },
                                               /*checkVariable=*/false);
    EXPECT_TRUE(mismatches.empty()) << Summary(mismatches);

    const auto last = env_.FindVar(kVariable);
    ASSERT_TRUE(last.has_value());
    const std::string text = last->AsString("");
    EXPECT_TRUE(std::any_of(frames_.begin(), frames_.end(),
                            [&](const auto& entry) { return entry.second.variable == text; }))
        << text;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ConcurrentRequests,
                         testing::Combine(testing::ValuesIn(kScenarios), testing::ValuesIn(kPlugins)),
                         [](const testing::TestParamInfo<std::tuple<Scenario, Plugin>>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
