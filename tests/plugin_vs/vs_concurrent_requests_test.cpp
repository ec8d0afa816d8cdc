// The VapourSynth plugin declares its filters fmParallel: the core may call
// them from all its threads at once. Many threads ask one `Ramp` and one
// `RampAudio` node of the minimal VapourSynth host for frames in random
// order, some through getFrameAsync on the core's own workers; every answer
// must equal the answer of one thread asking the same things in sequence.
// Built under ThreadSanitizer in CI, where a data race fails the test even
// when the answers happen to agree.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vs_session.h"

namespace {

// With two rounds for each of the 16 threads, every frame is asked for 32 times in the concurrent
// pass.
constexpr int kThreads = 16;
constexpr int kRoundsPerThread = 2;

const VSAPI* Api() { return minivs::Api(); }

// What a frame shows: every byte of its planes, or every audio byte, and
// its properties.
struct Answer {
    std::vector<std::uint8_t> bytes;
    std::map<std::string, vstest::PropertyValues> properties;
    bool operator==(const Answer& o) const { return bytes == o.bytes && properties == o.properties; }
};

// Copies what the frame shows into memory of its own, leaving out row padding, so the answer
// outlives the frame. It does not free the frame; that stays with the caller. It touches no shared
// state, so threads and callbacks can run it at once.
Answer AnswerOf(const VSFrame* frame) {
    Answer answer;
    if (Api()->getFrameType(frame) == mtVideo) {
        const VSVideoFormat* format = Api()->getVideoFrameFormat(frame);
        for (int p = 0; p < format->numPlanes; ++p) {
            const std::uint8_t* data = Api()->getReadPtr(frame, p);
            const int rowSize = Api()->getFrameWidth(frame, p) * format->bytesPerSample;
            for (int y = 0; y < Api()->getFrameHeight(frame, p); ++y) {
                const std::uint8_t* row = data + y * Api()->getStride(frame, p);
                answer.bytes.insert(answer.bytes.end(), row, row + rowSize);
            }
        }
    } else {
        const VSAudioFormat* format = Api()->getAudioFrameFormat(frame);
        // The length is read from each frame because the last one can be shorter. VapourSynth
        // keeps 24-bit samples in four bytes, so 1000 of them make 4000 bytes per channel.
        const int bytes = Api()->getFrameLength(frame) * format->bytesPerSample;
        for (int c = 0; c < format->numChannels; ++c) {
            const std::uint8_t* data = Api()->getReadPtr(frame, c);
            answer.bytes.insert(answer.bytes.end(), data, data + bytes);
        }
    }
    answer.properties = vstest::PropertiesOf(frame);
    return answer;
}

// One argument list serves both filters; VideoArguments and AudioArguments each take out what
// their filter does not accept.
struct Scenario {
    const char* name;
    int sampleType;
    int bits;
    int channels;
    vstest::Arguments arguments;
};

// Ramp takes the arguments but sync_audio and smooth_audio, which change
// only the audio; RampAudio all but blend_frames, which changes only the
// picture.
vstest::Arguments VideoArguments(vstest::Arguments arguments) {
    // Works on the copy taken by value, so the scenario's own list stays whole for the other
    // filter and for the second pair of nodes.
    arguments.erase(std::remove_if(arguments.begin(), arguments.end(),
                                   [](const auto& argument) {
                                       return argument.first == "sync_audio" || argument.first == "smooth_audio";
                                   }),
                    arguments.end());
    return arguments;
}
vstest::Arguments AudioArguments(vstest::Arguments arguments) {
    arguments.erase(std::remove_if(arguments.begin(), arguments.end(),
                                   [](const auto& argument) { return argument.first == "blend_frames"; }),
                    arguments.end());
    return arguments;
}

class VapourSynthConcurrentRequests : public testing::TestWithParam<Scenario> {};

TEST_P(VapourSynthConcurrentRequests, EveryThreadGetsTheSequentialAnswer) {
    const Scenario& scenario = GetParam();
    const vstest::Session session;
    minivs::VideoSourceOptions videoOptions;
    videoOptions.numFrames = 240;
    // In this 4:2:0 format with two bytes per sample, luma rows take 140 bytes and chroma rows 70,
    // over 6 and 3 rows.
    videoOptions.width = 70;
    videoOptions.height = 6;
    videoOptions.formatId = pfYUV420P10;
    const vstest::Node video(minivs::MakeVideoSource(session.Core(), videoOptions));
    minivs::AudioSourceOptions audioOptions;
    audioOptions.sampleType = scenario.sampleType;
    audioOptions.bitsPerSample = scenario.bits;
    audioOptions.numChannels = scenario.channels;
    audioOptions.sampleRate = 44100;
    // Ten seconds, as long as 240 frames at 24 per second: 441000 samples. Multiplying first
    // matters, since 44100 / 24 is 1837.5 and would be cut to 1837, leaving 440880.
    audioOptions.numSamples = 240 * 44100 / 24;
    const vstest::Node audio(minivs::MakeAudioSource(session.Core(), audioOptions));
    const vstest::Session::Result ramp = session.Call("Ramp", video.get(), nullptr, VideoArguments(scenario.arguments));
    const vstest::Session::Result rampAudio = session.Call("RampAudio", audio.get(), video.get(), AudioArguments(scenario.arguments));
    ASSERT_FALSE(ramp.error || rampAudio.error);

    // Every frame of both nodes: (node, n).
    std::vector<std::pair<VSNode*, int>> requests;
    // The list holds plain pointers, so ramp and rampAudio must stay alive as long as it is in
    // use.
    for (int n = 0; n < Api()->getVideoInfo(ramp.clip.get())->numFrames; ++n) requests.emplace_back(ramp.clip.get(), n);
    for (int n = 0; n < Api()->getAudioInfo(rampAudio.clip.get())->numFrames; ++n)
        requests.emplace_back(rampAudio.clip.get(), n);
    // Entry i answers requests[i]. The list is complete before the first thread starts and is only
    // read afterwards, so it needs no lock and pointers into it stay valid.
    std::vector<Answer> expected;
    for (const auto& [node, n] : requests) {
        const vstest::Session::Got got = session.GetFrame(node, n);
        ASSERT_TRUE(got.frame) << got.error;
        expected.push_back(AnswerOf(got.frame.get()));
    }

    // A fresh pair of nodes, so that no answer comes from the first pass's
    // caches.
    const vstest::Session::Result ramp2 = session.Call("Ramp", video.get(), nullptr, VideoArguments(scenario.arguments));
    const vstest::Session::Result rampAudio2 = session.Call("RampAudio", audio.get(), video.get(), AudioArguments(scenario.arguments));
    ASSERT_FALSE(ramp2.error || rampAudio2.error);
    // Requests name the nodes of the first pass; this turns each into its counterpart in the
    // second pair.
    const auto fresh = [&](VSNode* node) { return node == ramp.clip.get() ? ramp2.clip.get() : rampAudio2.clip.get(); };

    // Counted by the test's threads and by the core's callbacks alike, hence atomic.
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::mutex doneLock;
    std::condition_variable doneSignal;
    // A plain int, so each read and write after the threads start must hold doneLock.
    int asyncPending = 0;
    // The callback is a plain function pointer and cannot capture, so all it needs travels in this
    // struct. Its pointers lead to locals of the test, which therefore may not return while a
    // callback is outstanding.
    struct Pending {
        const Answer* expected;
        std::atomic<int>* wrong;
        std::atomic<int>* failed;
        std::mutex* lock;
        std::condition_variable* signal;
        int* pending;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A fixed seed per thread gives each its own order and the same orders on every run: 1
            // for thread 0, 7920 for thread 1.
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
            std::vector<std::size_t> order(requests.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
            for (int round = 0; round < kRoundsPerThread; ++round) {
                // Shuffling only reorders the indices, so each round still asks for every frame
                // exactly once.
                std::shuffle(order.begin(), order.end(), random);
                for (std::size_t k = 0; k < order.size(); ++k) {
                    const std::size_t i = order[k];
                    VSNode* node = fresh(requests[i].first);
                    const int n = requests[i].second;
                    // Every fifth position of the shuffled order goes through the core's workers,
                    // so which frames take that path differs by thread and round.
                    if (k % 5 == 0) {
                        {
                            // Counted before the request goes out, because the callback may run on
                            // another thread before getFrameAsync returns, and the count would
                            // then fall below zero.
                            const std::lock_guard<std::mutex> lock(doneLock);
                            ++asyncPending;
                        }
                        // Ownership passes to the callback, which deletes it on success and on
                        // failure.
                        auto* pending = new Pending{&expected[i], &wrong, &failed, &doneLock, &doneSignal, &asyncPending};
                        Api()->getFrameAsync(
                            n, node,
                            [](void* data, const VSFrame* frame, int, VSNode*, const char*) {
                                auto* p = static_cast<Pending*>(data);
                                // A null frame means the request failed; there is then nothing to
                                // compare or free.
                                if (!frame) {
                                    ++*p->failed;
                                } else {
                                    if (!(AnswerOf(frame) == *p->expected)) ++*p->wrong;
                                    // The callback owns the frame it receives. It is freed after
                                    // the comparison, which still reads its planes.
                                    Api()->freeFrame(frame);
                                }
                                // Signalled under the lock: the waiter cannot
                                // go, and take the condition with it, before.
                                {
                                    const std::lock_guard<std::mutex> lock(*p->lock);
                                    --*p->pending;
                                    p->signal->notify_all();
                                }
                                // Once the count has dropped and the lock is released, the test
                                // may end, so only the heap block itself may still be touched
                                // here.
                                delete p;
                            },
                            pending);
                        // Goes on without waiting for the answer, so asynchronous requests overlap
                        // with this thread's next ones.
                        continue;
                    }
                    const vstest::Session::Got got = session.GetFrame(node, n);
                    if (!got.frame) {
                        ++failed;
                    } else if (!(AnswerOf(got.frame.get()) == expected[i])) {
                        ++wrong;
                    }
                }
            }
        });
    }
    // Joining first means that no new asynchronous request can start, so a count of zero seen
    // below is final.
    for (std::thread& thread : threads) thread.join();
    std::unique_lock<std::mutex> lock(doneLock);
    // The condition is checked before sleeping and after each wake-up, so it does not matter if
    // the last callback finished before this line.
    doneSignal.wait(lock, [&] { return asyncPending == 0; });
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

// The ramps differ in fractional multipliers, and the sources in sample type and channel count.
// sync_audio and smooth_audio reach RampAudio alone, and blend_frames reaches Ramp alone, so those
// scenarios each change the work of one filter.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, VapourSynthConcurrentRequests,
    testing::Values(Scenario{"TypicalRampStereo16Bit", stInteger, 16, 2,
                             {{"first_frame", std::int64_t{48}}, {"last_frame", std::int64_t{191}},
                              {"full_multiplier", 2.0}, {"up_seconds", 1.0}, {"down_seconds", 1.0}}},
                    Scenario{"FractionalRampSixChannels24Bit", stInteger, 24, 6,
                             {{"first_frame", std::int64_t{10}}, {"last_frame", std::int64_t{200}},
                              {"start_multiplier", 0.5}, {"full_multiplier", 2.5}, {"end_multiplier", 1.5},
                              {"up_seconds", 1.5}, {"down_seconds", 0.75}}},
                    Scenario{"SyncedAudioMonoFloat", stFloat, 32, 1,
                             {{"first_frame", std::int64_t{48}}, {"last_frame", std::int64_t{191}},
                              {"full_multiplier", 2.0}, {"up_seconds", 1.0}, {"down_seconds", 1.0},
                              {"sync_audio", std::int64_t{1}}}},
                    Scenario{"SmoothAudioSixChannels24Bit", stInteger, 24, 6,
                             {{"first_frame", std::int64_t{10}}, {"last_frame", std::int64_t{200}},
                              {"start_multiplier", 0.5}, {"full_multiplier", 2.5}, {"end_multiplier", 1.5},
                              {"up_seconds", 1.5}, {"down_seconds", 0.75}, {"smooth_audio", std::int64_t{1}}}},
                    Scenario{"BlendedFramesStereo16Bit", stInteger, 16, 2,
                             {{"first_frame", std::int64_t{10}}, {"last_frame", std::int64_t{200}},
                              {"start_multiplier", 0.4}, {"full_multiplier", 6.5}, {"end_multiplier", 1.5},
                              {"up_seconds", 1.0}, {"down_seconds", 0.75}, {"blend_frames", std::int64_t{1}}}}),
    [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
