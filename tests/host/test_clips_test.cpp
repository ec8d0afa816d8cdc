// The recording clip and the cache clip that tests put around filters.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using minihost::AudioRequest;
using minihost::CacheHintRequest;
using minihost::RecordingClip;
using minihost::SourceClipOptions;

// The audio length is set to 10 samples instead of following from the frames. Valid frames and
// valid samples are then both 0 to 9, which keeps the clamping and silence tests easy to trace.
SourceClipOptions TenFramesWithAudio() {
    SourceClipOptions clipOptions;
    clipOptions.num_frames = 10;
    clipOptions.audio_samples_per_second = 48000;
    clipOptions.sample_type = SAMPLE_INT16;
    clipOptions.nchannels = 2;
    clipOptions.num_audio_samples = 10;
    return clipOptions;
}

TEST(RecordingClipTest, RecordsEveryRequestInOrderAndPassesItOn) {
    const SourceClipOptions clipOptions = TenFramesWithAudio();
    const minihost::Recorded recorded = minihost::Record(minihost::MakeSourceClip(clipOptions));
    // A plain pointer without a reference of its own; it stays valid because recorded.clip lives
    // to the end of the test.
    IClip* clip = recorded.clip.operator->();

    EXPECT_EQ(3, minihost::FrameNumberOf(clip->GetFrame(3, nullptr)));
    // Four samples of two 16-bit channels, 4 bytes each.
    std::vector<uint8_t> audio(4 * 4);
    clip->GetAudio(audio.data(), -2, 4, nullptr);
    EXPECT_EQ(minihost::ExpectedSamples(clipOptions, -2, 4), audio);
    EXPECT_TRUE(clip->GetParity(5));
    clip->SetCacheHints(CACHE_GETCHILD_AUDIO_MODE, 7);
    clip->GetFrame(-1, nullptr);

    const RecordingClip& r = *recorded.recorder;
    EXPECT_EQ((std::vector<int>{3, -1}), r.FrameRequests());
    // The negative start is recorded as it was asked; the recorder does not clamp it.
    EXPECT_EQ((std::vector<AudioRequest>{{-2, 4}}), r.AudioRequests());
    EXPECT_EQ(std::vector<int>{5}, r.ParityRequests());
    EXPECT_EQ((std::vector<CacheHintRequest>{{CACHE_GETCHILD_AUDIO_MODE, 7}}), r.CacheHintRequests());
    // The separate lists lose the order between different kinds of request, so the combined list
    // is checked for that.
    const auto all = r.Requests();
    ASSERT_EQ(5u, all.size());
    EXPECT_EQ(RecordingClip::Kind::Frame, all[0].kind);
    EXPECT_EQ(RecordingClip::Kind::Audio, all[1].kind);
    EXPECT_EQ(RecordingClip::Kind::Parity, all[2].kind);
    EXPECT_EQ(RecordingClip::Kind::CacheHints, all[3].kind);
    EXPECT_EQ(RecordingClip::Kind::Frame, all[4].kind);
    recorded.recorder->Clear();
    EXPECT_TRUE(r.Requests().empty());
}

TEST(RecordingClipTest, RecordsRequestsFromManyThreads) {
    const minihost::Recorded recorded = minihost::Record(minihost::MakeSourceClip({}));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // With i below 50 and steps of 100 between threads, no two requests share a number,
            // and a lost or doubled record changes the list.
            for (int i = 0; i < 50; ++i) recorded.clip->GetFrame(t * 100 + i, nullptr);
        });
    for (std::thread& thread : threads) thread.join();
    std::vector<int> frames = recorded.recorder->FrameRequests();
    // The threads interleave in no fixed order, so only the set of numbers can be compared.
    std::sort(frames.begin(), frames.end());
    std::vector<int> expected;
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 50; ++i) expected.push_back(t * 100 + i);
    EXPECT_EQ(expected, frames);
}

// Chains a source, a recorder and a cache, so a test can ask the cache and then see what got
// through to the filter below. The members must keep this order, since each initializer uses the
// member declared before it.
class CacheClipTest : public ::testing::Test {
protected:
    SourceClipOptions clipOptions = TenFramesWithAudio();
    minihost::Recorded filter = minihost::Record(minihost::MakeSourceClip(clipOptions));
    PClip cache = minihost::Cache(filter.clip);
};

TEST_F(CacheClipTest, ClampsFrameNumbersIntoTheClip) {
    EXPECT_EQ(0, minihost::FrameNumberOf(cache->GetFrame(-5, nullptr)));
    EXPECT_EQ(9, minihost::FrameNumberOf(cache->GetFrame(10, nullptr)));
    EXPECT_EQ(9, minihost::FrameNumberOf(cache->GetFrame(1000, nullptr)));
    // Frame 1000 clamps to 9, which the cache already has from the request for 10, so three
    // requests reach the filter as two.
    EXPECT_EQ((std::vector<int>{0, 9}), filter.recorder->FrameRequests());
}

TEST_F(CacheClipTest, ServesARepeatedFrameWithoutAskingTheFilter) {
    const PVideoFrame first = cache->GetFrame(4, nullptr);
    const PVideoFrame again = cache->GetFrame(4, nullptr);
    EXPECT_TRUE(minihost::SameFrame(first, again));
    EXPECT_EQ(std::vector<int>{4}, filter.recorder->FrameRequests());
    // The cache holds a reference, so the caller's handle is not the only one.
    minihost::Environment env;
    // A further handle to the shared frame. Making it writable has to report true, whereas a frame
    // with a single handle reports false.
    PVideoFrame mine = first;
    EXPECT_TRUE(env.MakePropertyWritable(&mine));
}

TEST_F(CacheClipTest, AsksTheChildTheHostsQueriesOnceWhenMade) {
    std::vector<CacheHintRequest> expected;
    for (int hint : minihost::CacheClip::HostQueries()) expected.push_back({hint, 0});
    // The recorder has not been cleared since the fixture was built, so these are exactly the
    // queries made while the cache was constructed, in order.
    EXPECT_EQ(expected, filter.recorder->CacheHintRequests());
    EXPECT_EQ(1000, minihost::CacheClip::HostQueries()[1]);
}

TEST(CacheClipAnswers, KeepsTheChildsAnswerToEachQuery) {
    // A child answering every hint with hint + 1.
    class Answering final : public IClip {
    public:
        PVideoFrame __stdcall GetFrame(int, IScriptEnvironment*) override { return PVideoFrame(); }
        bool __stdcall GetParity(int) override { return false; }
        void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
        // The answer depends on the hint, so answers stored under the wrong query would be
        // noticed.
        int __stdcall SetCacheHints(int hint, int) override { return hint + 1; }
        const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

    private:
        VideoInfo vi_{};
    };
    // The raw pointer gives access to members that IClip lacks. The holder below owns the cache
    // and deletes it, so the pointer must not be deleted or used after the holder is gone.
    auto* cache = new minihost::CacheClip(PClip(new Answering));
    const PClip holder(cache);
    std::vector<std::pair<int, int>> expected;
    for (int hint : minihost::CacheClip::HostQueries()) expected.emplace_back(hint, hint + 1);
    EXPECT_EQ(expected, cache->ChildAnswers());
}

TEST_F(CacheClipTest, AnswersThreeHintsItselfAndPassesTheOthers) {
    // Drops the queries recorded during construction, so that the final comparison sees only the
    // calls made here.
    filter.recorder->Clear();
    EXPECT_EQ(0, cache->SetCacheHints(CACHE_GETCHILD_COST, 0));
    EXPECT_EQ(0, cache->SetCacheHints(CACHE_GETCHILD_THREAD_MODE, 0));
    EXPECT_EQ(0, cache->SetCacheHints(CACHE_GETCHILD_ACCESS_COST, 0));
    EXPECT_EQ(CACHE_IS_CACHE_ANS, cache->SetCacheHints(CACHE_IS_CACHE_REQ, 0));
    // These two are passed down. They are the only entries the recorder ends up with, which also
    // proves that none of the hints above reached the filter.
    cache->SetCacheHints(CACHE_GETCHILD_AUDIO_MODE, 0);
    cache->SetCacheHints(CACHE_GET_MTMODE, 0);
    EXPECT_EQ((std::vector<CacheHintRequest>{{CACHE_GETCHILD_AUDIO_MODE, 0}, {CACHE_GET_MTMODE, 0}}),
              filter.recorder->CacheHintRequests());
}

TEST_F(CacheClipTest, AudioOutsideTheClipIsSilenceNotAskedOfTheFilter) {
    constexpr int kBytes = 4;  // two 16-bit channels
    std::vector<uint8_t> buffer(6 * kBytes, 0xEE);
    // Samples -2 to 3. The first two precede the clip and become 8 zero bytes; the filter is asked
    // only for 0 to 3.
    cache->GetAudio(buffer.data(), -2, 6, nullptr);
    std::vector<uint8_t> expected(2 * kBytes, 0);
    const std::vector<uint8_t> inside = minihost::ExpectedSamples(clipOptions, 0, 4);
    expected.insert(expected.end(), inside.begin(), inside.end());
    EXPECT_EQ(expected, buffer);

    std::vector<uint8_t> tail(5 * kBytes, 0xEE);
    // Samples 8 to 12. The clip ends after 9, so two come from the filter and the other three are
    // zeros.
    cache->GetAudio(tail.data(), 8, 5, nullptr);
    expected = minihost::ExpectedSamples(clipOptions, 8, 2);
    expected.resize(5 * kBytes, 0);
    EXPECT_EQ(expected, tail);

    std::vector<uint8_t> outside(3 * kBytes, 0xEE);
    // Sample 10 is the first one past the end, so the whole request is silence.
    cache->GetAudio(outside.data(), 10, 3, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(3 * kBytes, 0), outside);
    // At the lowest possible start, working out the overlap with the clip must not overflow and
    // turn into a request to the filter.
    cache->GetAudio(outside.data(), INT64_MIN, 3, nullptr);

    EXPECT_EQ((std::vector<AudioRequest>{{0, 4}, {8, 2}}), filter.recorder->AudioRequests());
}

TEST_F(CacheClipTest, EmptyAudioRequestsReturnAtOnce) {
    std::vector<uint8_t> buffer(16, 0xEE);
    // Position 3 is inside the clip, so it is the count that ends both requests, before the buffer
    // or the filter is touched.
    cache->GetAudio(buffer.data(), 3, 0, nullptr);
    cache->GetAudio(buffer.data(), 3, -1, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(16, 0xEE), buffer);
    EXPECT_TRUE(filter.recorder->AudioRequests().empty());
}

// A filter that asks its cache for an audio cache, over a source of the
// given properties.
class AskingForAudioCache final : public IClip {
public:
    explicit AskingForAudioCache(const SourceClipOptions& clipOptions)
        : source_(minihost::MakeSourceClip(clipOptions)), vi_(minihost::SourceVideoInfo(clipOptions)) {}
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override { return source_->GetFrame(n, env); }
    bool __stdcall GetParity(int n) override { return source_->GetParity(n); }
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
        source_->GetAudio(buf, start, count, env);
    }
    // CACHE_AUDIO is the answer to the audio mode query alone; other hints get 0. That answer is
    // what makes the cache above set up storage for audio.
    int __stdcall SetCacheHints(int hint, int) override { return hint == CACHE_GETCHILD_AUDIO_MODE ? CACHE_AUDIO : 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    PClip source_;
    // Kept as a member because GetVideoInfo returns a reference, which must stay valid after the
    // call.
    VideoInfo vi_;
};

SourceClipOptions WithAudio(int sampleType, int channels) {
    SourceClipOptions clipOptions = TenFramesWithAudio();
    clipOptions.sample_type = sampleType;
    clipOptions.nchannels = channels;
    return clipOptions;
}

TEST(CacheClipAudioCache, StartsWith256KiBOfTheChildsSamples) {
    struct Case {
        SourceClipOptions clipOptions;
        int64_t samples;
    };
    // The size is fixed in bytes, so the number of samples depends on the format: 262144 / (2 * 2)
    // and 262144 / (4 * 1) both give 65536.
    const Case cases[] = {
        {WithAudio(SAMPLE_INT16, 2), 65536},
        {WithAudio(SAMPLE_INT24, 6), 14563},  // 262144 / 18, truncated
        {WithAudio(SAMPLE_FLOAT, 1), 65536},
    };
    for (const Case& c : cases) {
        auto* cache = new minihost::CacheClip(PClip(new AskingForAudioCache(c.clipOptions)));
        const PClip holder(cache);
        EXPECT_EQ(c.samples, cache->AudioCacheSamples());
    }
}

TEST(CacheClipAudioCache, AChildAskingForNoneGetsNone) {
    auto* cache = new minihost::CacheClip(minihost::MakeSourceClip(WithAudio(SAMPLE_INT16, 0)));
    const PClip holder(cache);
    // The first request is made before the size is read. This clip has the zero-byte samples of
    // the death tests below, but as it does not ask for an audio cache the request must succeed.
    EXPECT_NE(nullptr, holder->GetFrame(0, nullptr));
    EXPECT_EQ(0, cache->AudioCacheSamples());
}

// Audio with a rate but no channels has samples of 0 bytes; the real host
// dies dividing by them, on the first request, frame or audio.
TEST(CacheClipAudioCacheDeathTest, AnAudioCacheOfZeroByteSamplesKillsTheProcess) {
    // In this style the test binary is started again for each death test, so the child process
    // does not inherit a state left by threads of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SourceClipOptions noChannels = WithAudio(SAMPLE_INT16, 0);
    // The deaths below depend on this size being 0, so it is checked first.
    ASSERT_EQ(0, minihost::SourceVideoInfo(noChannels).BytesPerAudioSample());
    EXPECT_DEATH(
        {
            const PClip cache = minihost::Cache(PClip(new AskingForAudioCache(noChannels)));
            cache->GetFrame(0, nullptr);
        },
        "");
    // An ordinary cache returns at once for a count of 0. Here even such an empty request dies, so
    // the division comes before the check for an empty count.
    EXPECT_DEATH(
        {
            const PClip cache = minihost::Cache(PClip(new AskingForAudioCache(noChannels)));
            cache->GetAudio(nullptr, 0, 0, nullptr);
        },
        "");
}

}  // namespace

namespace {

TEST(KillAudioClip, KeepsTheFramesAndRemovesTheAudio) {
    const SourceClipOptions clipOptions = TenFramesWithAudio();
    // The recorder sits below the clip under test and shows which requests still reach the source.
    const minihost::Recorded source = minihost::Record(minihost::MakeSourceClip(clipOptions));
    const PClip silent = minihost::KillAudio(source.clip);
    const VideoInfo& vi = silent->GetVideoInfo();
    EXPECT_FALSE(vi.HasAudio());
    EXPECT_EQ(0, vi.num_audio_samples);
    EXPECT_EQ(clipOptions.num_frames, vi.num_frames);
    EXPECT_EQ(7, minihost::FrameNumberOf(silent->GetFrame(7, nullptr)));
    std::vector<uint8_t> buffer(16, 0xEE);
    // With the audio gone the buffer stays untouched: it is not even filled with silence, unlike a
    // cache's answer outside the clip.
    silent->GetAudio(buffer.data(), 0, 4, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(16, 0xEE), buffer);
    EXPECT_EQ(std::vector<int>{7}, source.recorder->FrameRequests());
    EXPECT_TRUE(source.recorder->AudioRequests().empty());
}

}  // namespace
