// Over generated calls with frame numbers inside the clip, every call the
// plugin accepts gives the host a clip it can play: at least one frame, and
// an audio length that is never negative (0 for a clip without audio).
// Everything else is refused with a script error of the plugin.
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

struct FrameRate {
    unsigned numerator;
    unsigned denominator;
};

constexpr FrameRate kFrameRates[] = {{24, 1}, {30000, 1001}, {25, 1}, {60, 1}, {2, 1}, {1, 2}};
constexpr int kSampleRates[] = {0, 8000, 44100, 48000};
constexpr int kCalls = 3000;

class CallGenerator {
public:
    explicit CallGenerator(unsigned seed) : random_(seed) {}

    minihost::SourceClipOptions Clip() {
        // Drawn one after the other, in this order, so that the seed names
        // the same calls everywhere.
        const int frames = Uniform(1, 400);
        const FrameRate rate = kFrameRates[Uniform(0, std::size(kFrameRates) - 1)];
        const int sampleRate = kSampleRates[Uniform(0, std::size(kSampleRates) - 1)];
        return minihost::ClipOptions(frames, rate.numerator, rate.denominator, sampleRate, SAMPLE_INT16, 1);
    }

    // Each optional argument left out one time in five.
    plugintest::Arguments Arguments(int frames) {
        plugintest::Arguments arguments;
        if (Given()) arguments.push_back({"first_frame", AVSValue(Uniform(0, frames - 1))});
        if (Given()) arguments.push_back({"last_frame", AVSValue(Uniform(0, frames - 1))});
        for (const char* name : {"start_multiplier", "full_multiplier", "end_multiplier"})
            if (Given()) arguments.push_back({name, AVSValue(Real(0.05, 25.0))});
        for (const char* name : {"up_seconds", "down_seconds"})
            if (Given()) arguments.push_back({name, AVSValue(Real(0.0, 4.0))});
        return arguments;
    }

private:
    int Uniform(int low, std::size_t high) {
        return std::uniform_int_distribution<int>(low, static_cast<int>(high))(random_);
    }
    double Real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    bool Given() { return Uniform(0, 4) != 0; }

    std::mt19937 random_;
};

std::string Describe(const minihost::SourceClipOptions& clip, const plugintest::Arguments& arguments) {
    std::ostringstream out;
    out << clip.num_frames << " frames at " << clip.fps_numerator << "/" << clip.fps_denominator << ", audio "
        << clip.audio_samples_per_second << " Hz;";
    for (const minihost::NamedArg& argument : arguments)
        out << " " << argument.name << "=" << (argument.value.IsInt() ? argument.value.AsInt(0) : argument.value.AsFloat(0));
    return out.str();
}

TEST(AcceptedCallProperty, EveryAcceptedCallGivesAPlayableClip) {
    plugintest::LoadedPlugin plugin;
    CallGenerator generate(20261222);
    int accepted = 0;
    for (int i = 0; i < kCalls; ++i) {
        const minihost::SourceClipOptions clip = generate.Clip();
        const plugintest::Arguments arguments = generate.Arguments(clip.num_frames);
        PClip retimed;
        try {
            retimed = plugintest::CallVelocitor(*plugin.env, minihost::MakeSourceClip(clip), arguments);
        } catch (const AvisynthError& error) {
            ASSERT_EQ(std::string(error.msg).rfind("Velocitor: ", 0), 0u) << error.msg;
            continue;
        }
        ++accepted;
        const VideoInfo& vi = retimed->GetVideoInfo();
        ASSERT_GE(vi.num_frames, 1) << Describe(clip, arguments);
        if (clip.audio_samples_per_second)
            ASSERT_GE(vi.num_audio_samples, 0) << Describe(clip, arguments);
        else
            ASSERT_EQ(vi.num_audio_samples, 0) << Describe(clip, arguments);
    }
    // A generator that only produced refusals would prove nothing.
    EXPECT_GT(accepted, kCalls / 10);
}

}  // namespace
