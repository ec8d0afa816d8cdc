// A clip with an audio rate but no channels (a script's BlankClip(channels=0))
// has samples of 0 bytes: no audio that can be read. The host's audio cache
// sizes itself by dividing by those bytes, so a filter asking it to cache
// such audio kills the host on the first frame request. The retimed clip of
// such a source reports no audio and asks for no audio cache, and plays
// through the host's caches, also with KillAudio after it and from several
// threads at once.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"
#include "support/indexed_audio.h"

namespace {

using velocitor::testing::GuardedBuffer;

minihost::SourceClipOptions ClipWithoutChannels(int sampleRate = 48000) {
    minihost::SourceClipOptions clipOptions = plugintest::TypicalClip();
    clipOptions.audio_samples_per_second = sampleRate;
    clipOptions.nchannels = 0;
    return clipOptions;
}

// The host's way of serving a filter: each filter instance sits behind a
// cache, and a script may drop the audio after Velocitor.
enum class Served { Directly, Cached, KillAudioAfter };

PClip Serve(const PClip& retimed, Served served) {
    switch (served) {
        case Served::Directly: return retimed;
        case Served::Cached: return minihost::Cache(retimed);
        case Served::KillAudioAfter: return minihost::Cache(minihost::KillAudio(minihost::Cache(retimed)));
    }
    return retimed;
}

const char* NameOf(Served served) {
    switch (served) {
        case Served::Directly: return "directly";
        case Served::Cached: return "cached";
        case Served::KillAudioAfter: return "with KillAudio after";
    }
    return "";
}

class AudioWithoutBytes : public testing::Test {
protected:
    PClip Retime(const minihost::SourceClipOptions& clipOptions, const plugintest::Arguments& arguments) {
        return plugintest::CallVelocitor(*plugin_.env, minihost::MakeSourceClip(clipOptions), arguments);
    }

    plugintest::LoadedPlugin plugin_;
};

// A rate of 20 Hz at 24 fps, less than one sample a frame, is refused for
// audio that can be read; without channels there is nothing to refuse.
TEST_F(AudioWithoutBytes, TheRetimedClipReportsNoAudio) {
    for (const int rate : {48000, 20}) {
        const minihost::SourceClipOptions clipOptions = ClipWithoutChannels(rate);
        const VideoInfo source = minihost::SourceVideoInfo(clipOptions);
        ASSERT_TRUE(source.HasAudio());
        ASSERT_EQ(source.BytesPerAudioSample(), 0);
        for (const plugintest::Arguments& arguments : {plugintest::Arguments{}, plugintest::TypicalArguments()}) {
            const PClip retimed = Retime(clipOptions, arguments);
            const VideoInfo& vi = retimed->GetVideoInfo();
            EXPECT_FALSE(vi.HasAudio()) << rate << " Hz";
            EXPECT_EQ(vi.audio_samples_per_second, 0);
            EXPECT_EQ(vi.num_audio_samples, 0);
            EXPECT_EQ(vi.AudioChannels(), 0);
            EXPECT_EQ(vi.width, source.width);
            EXPECT_EQ(vi.fps_numerator, source.fps_numerator);
            EXPECT_EQ(vi.fps_denominator, source.fps_denominator);
        }
    }
    EXPECT_EQ(Retime(ClipWithoutChannels(), plugintest::TypicalArguments())->GetVideoInfo().num_frames, 180);
}

TEST_F(AudioWithoutBytes, AsksTheHostForNoAudioCache) {
    const PClip withAudio = Retime(plugintest::TypicalClip(), plugintest::TypicalArguments());
    EXPECT_EQ(withAudio->SetCacheHints(CACHE_GETCHILD_AUDIO_MODE, 0), CACHE_AUDIO);

    const PClip retimed = Retime(ClipWithoutChannels(), plugintest::TypicalArguments());
    EXPECT_EQ(retimed->SetCacheHints(CACHE_GETCHILD_AUDIO_MODE, 0), 0);
    auto* cache = new minihost::CacheClip(retimed);
    const PClip holder(cache);
    EXPECT_EQ(cache->AudioCacheSamples(), 0);
}

// Every frame is the source frame the ramp names, audio requests write
// nothing, parity is the source's.
TEST_F(AudioWithoutBytes, EveryCallGivesAWellFormedAnswer) {
    const VelocitorCore core = plugintest::TypicalCore();
    for (const Served served : {Served::Directly, Served::Cached, Served::KillAudioAfter}) {
        SCOPED_TRACE(NameOf(served));
        const PClip clip = Serve(Retime(ClipWithoutChannels(), plugintest::TypicalArguments()), served);
        const VideoInfo& vi = clip->GetVideoInfo();
        ASSERT_EQ(vi.num_frames, 180);
        EXPECT_FALSE(vi.HasAudio());
        for (int n = 0; n < vi.num_frames; ++n) {
            const int expected = std::get<0>(core.GetAdjustedFrameProperties(n));
            ASSERT_EQ(minihost::FrameNumberOf(clip->GetFrame(n, plugin_.env.get())), expected) << "frame " << n;
        }
        for (const std::int64_t start : {std::int64_t{0}, std::int64_t{143990}, std::int64_t{-5}}) {
            GuardedBuffer buffer(0);
            clip->GetAudio(buffer.data(), start, 100, plugin_.env.get());
            EXPECT_TRUE(buffer.GuardsIntact()) << "audio from " << start;
        }
        EXPECT_TRUE(clip->GetParity(3));
    }
}

// Under Prefetch the host asks one cached filter from several threads at
// once, the very first request among them.
TEST_F(AudioWithoutBytes, ThreadsAskingAtOnceGetTheRampsFrames) {
    constexpr int kThreads = 8;
    const VelocitorCore core = plugintest::TypicalCore();
    const PClip clip = minihost::Cache(Retime(ClipWithoutChannels(), plugintest::TypicalArguments()));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 180; ++i) {
                const int n = (i * 7 + t * 23) % 180;
                if (minihost::FrameNumberOf(clip->GetFrame(n, plugin_.env.get())) !=
                    std::get<0>(core.GetAdjustedFrameProperties(n)))
                    ++wrong;
                GuardedBuffer buffer(0);
                clip->GetAudio(buffer.data(), n * 2000, 64, plugin_.env.get());
                if (!buffer.GuardsIntact()) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
