// What the retimed clip answers besides frames: its properties, the host's
// cache-hint queries and field parity.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace {

class ClipInterface : public testing::Test {
protected:
    PClip Retime(const PClip& source, const char* variable) {
        return plugintest::CallVelocitor(*plugin_.env, source, plugintest::TypicalArguments(variable));
    }

    plugintest::LoadedPlugin plugin_;
};

TEST_F(ClipInterface, ReportsTheRetimedLengthsAndKeepsEverythingElse) {
    const minihost::SourceClipOptions clipOptions = plugintest::TypicalClip();
    const PClip retimed = Retime(minihost::MakeSourceClip(clipOptions), nullptr);
    const VideoInfo source = minihost::SourceVideoInfo(clipOptions);
    const VideoInfo& vi = retimed->GetVideoInfo();
    EXPECT_EQ(vi.num_frames, 180);
    EXPECT_EQ(vi.num_audio_samples, 360000);
    EXPECT_EQ(vi.width, source.width);
    EXPECT_EQ(vi.height, source.height);
    EXPECT_EQ(vi.pixel_type, source.pixel_type);
    EXPECT_EQ(vi.fps_numerator, source.fps_numerator);
    EXPECT_EQ(vi.fps_denominator, source.fps_denominator);
    EXPECT_EQ(vi.audio_samples_per_second, source.audio_samples_per_second);
    EXPECT_EQ(vi.sample_type, source.sample_type);
    EXPECT_EQ(vi.nchannels, source.nchannels);
}

// The library's sample count of an empty sample timeline (-1 with the default
// multipliers) is no audio length: a clip without audio keeps 0 samples.
TEST_F(ClipInterface, ClipWithoutAudioKeepsNoAudio) {
    minihost::SourceClipOptions clipOptions = plugintest::TypicalClip();
    clipOptions.audio_samples_per_second = 0;
    clipOptions.nchannels = 0;
    for (const plugintest::Arguments& arguments : {plugintest::Arguments{}, plugintest::TypicalArguments()}) {
        const PClip retimed = plugintest::CallVelocitor(*plugin_.env, minihost::MakeSourceClip(clipOptions), arguments);
        EXPECT_EQ(retimed->GetVideoInfo().num_audio_samples, 0);
        EXPECT_GE(retimed->GetVideoInfo().num_frames, 1);
    }
}

// With sync_audio=true the audio lasts exactly as long as the video: the
// host's samples of the output's frames (188 frames at 30000/1001 and 48 kHz
// are 301100 samples), where the default timeline gives its own count.
TEST_F(ClipInterface, SyncedAudioLastsAsLongAsThePicture) {
    const PClip source = minihost::MakeSourceClip(plugintest::ClipOptions(300, 30000, 1001, 48000));
    const auto lengthWith = [&](const plugintest::Arguments& arguments) {
        const PClip retimed = plugintest::CallVelocitor(*plugin_.env, source, arguments);
        const VideoInfo& vi = retimed->GetVideoInfo();
        EXPECT_EQ(vi.num_frames, 188);
        return std::make_pair(vi.num_audio_samples, vi.AudioSamplesFromFrames(vi.num_frames));
    };
    EXPECT_EQ(lengthWith({{"sync_audio", AVSValue(true)}}), std::make_pair(std::int64_t{301100}, std::int64_t{301100}));
    EXPECT_EQ(lengthWith({}).first, 300188);
    EXPECT_EQ(lengthWith({{"sync_audio", AVSValue(false)}}).first, 300188);
}

TEST_F(ClipInterface, ClipWithoutAudioKeepsNoAudioWithSyncedAudio) {
    const PClip source = minihost::MakeSourceClip(plugintest::ClipOptions(240, 24, 1, 0));
    const PClip retimed = plugintest::CallVelocitor(*plugin_.env, source, {{"sync_audio", AVSValue(true)}});
    EXPECT_EQ(retimed->GetVideoInfo().num_audio_samples, 0);
    EXPECT_FALSE(retimed->GetVideoInfo().HasAudio());
}

struct HintCase {
    int hint;
    int withVariable;
    int withoutVariable;
};

// clang-format off
const HintCase kHints[] = {
    {CACHE_GETCHILD_AUDIO_MODE, CACHE_AUDIO, CACHE_AUDIO},
    {CACHE_GETCHILD_AUDIO_SIZE, 0, 0},
    {CACHE_GETCHILD_COST, CACHE_COST_LOW, CACHE_COST_LOW},
    {CACHE_GETCHILD_THREAD_MODE, CACHE_THREAD_SAFE, CACHE_THREAD_SAFE},
    // The variable follows the order frames are asked in.
    {CACHE_GETCHILD_ACCESS_COST, CACHE_ACCESS_SEQ1, CACHE_ACCESS_RAND},
    {CACHE_GET_MTMODE, MT_NICE_FILTER, MT_NICE_FILTER},
    {CACHE_IS_CACHE_REQ, 0, 0},
    {601, 0, 0},
    {602, 0, 0},
    {1000, 0, 0},
    {0, 0, 0},
    {-1, 0, 0},
};
// clang-format on

TEST_F(ClipInterface, AnswersCacheHintsFromItsTable) {
    const PClip withVariable = Retime(minihost::MakeSourceClip(plugintest::TypicalClip()), "ramp");
    const PClip withEmptyVariable = Retime(minihost::MakeSourceClip(plugintest::TypicalClip()), "");
    const PClip withoutVariable = Retime(minihost::MakeSourceClip(plugintest::TypicalClip()), nullptr);
    for (const HintCase& c : kHints) {
        for (const int frameRange : {0, 1, 100}) {
            EXPECT_EQ(withVariable->SetCacheHints(c.hint, frameRange), c.withVariable) << "hint " << c.hint;
            EXPECT_EQ(withEmptyVariable->SetCacheHints(c.hint, frameRange), c.withoutVariable) << "hint " << c.hint;
            EXPECT_EQ(withoutVariable->SetCacheHints(c.hint, frameRange), c.withoutVariable) << "hint " << c.hint;
        }
    }
}

TEST_F(ClipInterface, CacheHintsAreNotPassedToTheChild) {
    const minihost::Recorded child = minihost::Record(minihost::MakeSourceClip(plugintest::TypicalClip()));
    const PClip retimed = Retime(child.clip, "ramp");
    child.recorder->Clear();
    for (const HintCase& c : kHints) retimed->SetCacheHints(c.hint, 0);
    EXPECT_TRUE(child.recorder->CacheHintRequests().empty());
}

// Parity is asked for the output frame number itself, not the source frame
// it plays: output 100 plays source 141, and the child is asked about 100.
TEST_F(ClipInterface, ParityAsksTheChildAboutTheSameFrameNumber) {
    const minihost::Recorded child = minihost::Record(minihost::MakeSourceClip(plugintest::TypicalClip()));
    const PClip retimed = Retime(child.clip, nullptr);
    child.recorder->Clear();
    EXPECT_FALSE(retimed->GetParity(100));
    EXPECT_TRUE(retimed->GetParity(101));
    EXPECT_EQ(child.recorder->ParityRequests(), (std::vector<int>{100, 101}));
    EXPECT_TRUE(child.recorder->FrameRequests().empty());
}

}  // namespace
