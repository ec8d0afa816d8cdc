// Script values and handles as the host implements them behind the linkage
// table: reference counts, deep-copied arrays, and type-checked reads.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A clip that reports its destruction.
class WatchedClip final : public IClip {
public:
    // The counter is borrowed, not owned. The destructor writes to it, so it must outlive the last
    // handle to the clip; the tests declare it outside the scope that holds the handles.
    explicit WatchedClip(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    ~WatchedClip() override { destroyed_->fetch_add(1); }
    PVideoFrame __stdcall GetFrame(int, IScriptEnvironment*) override { return PVideoFrame(); }
    bool __stdcall GetParity(int) override { return false; }
    void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return vi_; }

private:
    std::atomic<int>* destroyed_;
    VideoInfo vi_{};
};

TEST(ClipHandles, TheLastReferenceDeletesTheClipOnce) {
    std::atomic<int> destroyed{0};
    {
        PClip first(new WatchedClip(&destroyed));
        PClip second = first;
        AVSValue as_value(second);
        // Two holders remain after this, the second handle and the script value, so the count must
        // stay at 0 destroyed.
        first = PClip();
        second = second;  // self-assignment keeps the reference
        EXPECT_EQ(0, destroyed.load());
        second = PClip();
        EXPECT_EQ(0, destroyed.load()) << "the script value still holds the clip";
        // The copied value takes a reference of its own. Once as_value is cleared it is the last
        // holder, and the clip dies when the scope ends.
        AVSValue copy = as_value;
        as_value = AVSValue();
        EXPECT_EQ(0, destroyed.load());
    }
    EXPECT_EQ(1, destroyed.load());
}

TEST(ClipHandles, CountsStayExactUnderConcurrentCopies) {
    std::atomic<int> destroyed{0};
    {
        // This handle keeps the clip alive while the threads run. A lost increment could delete
        // the clip early, and a lost decrement would leave the final count at 0 instead of 1.
        const PClip shared(new WatchedClip(&destroyed));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    // Each pass takes references through a handle, a script value and a handle
                    // read back from it, then drops them at the end of the iteration.
                    PClip copy = shared;
                    AVSValue value(copy);
                    PClip back = value.AsClip();
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(0, destroyed.load());
    }
    EXPECT_EQ(1, destroyed.load());
}

TEST(FrameHandles, CountsStayExactUnderConcurrentCopies) {
    minihost::Environment env;
    PVideoFrame frame = env.NewVideoFrame(minihost::SourceVideoInfo({}));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                PVideoFrame copy = frame;
                // Starting from an empty handle puts assignment under test as well as copy
                // construction.
                PVideoFrame other;
                other = copy;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Back to one handle: the frame is property-writable in place.
    EXPECT_FALSE(env.MakePropertyWritable(&frame));
}

TEST(ScriptValues, ArraysAreDeepCopies) {
    std::atomic<int> destroyed{0};
    AVSValue copy;
    {
        const AVSValue inner[] = {AVSValue(1), AVSValue("two")};
        const AVSValue outer[] = {AVSValue(inner, 2), AVSValue(PClip(new WatchedClip(&destroyed)))};
        AVSValue original(outer, 2);
        copy = original;
        // Overwriting the original, and then leaving the scope that holds the source arrays,
        // leaves the copy as the only owner of the nested values.
        original = AVSValue(0);
    }
    ASSERT_TRUE(copy.IsArray());
    ASSERT_EQ(2, copy.ArraySize());
    EXPECT_EQ(1, copy[0][0].AsInt(0));
    EXPECT_STREQ("two", copy[0][1].AsString(nullptr));
    EXPECT_EQ(0, destroyed.load()) << "the copy's clip must stay alive";
    // The right-hand side lives inside the array being replaced, so it has to be secured before
    // the old contents are released. Dropping the outer array also drops its clip, which is why
    // the count becomes 1.
    copy = copy[0];  // assigning an element of itself
    EXPECT_EQ(1, destroyed.load());
    EXPECT_EQ(1, copy[0].AsInt(0));
}

TEST(ScriptValues, NumbersConvertAsTheHostAllows) {
    const AVSValue i(7);
    EXPECT_TRUE(i.IsInt());
    EXPECT_TRUE(i.IsFloat()) << "an int is usable as a float";
    EXPECT_EQ(7.0, i.AsFloat(0.0f));
    const AVSValue f(0.1f);
    EXPECT_FALSE(f.IsInt());
    // The expected number is the float widened to double, which differs from the double 0.1
    // because the float's rounding is kept.
    EXPECT_EQ(static_cast<double>(0.1f), f.AsFloat(0.0f));
    const AVSValue d(0.1);
    EXPECT_EQ(0.1, d.AsDblDef(0.0));
    // 2^40 does not fit in 32 bits; a value cut to its low half would read back as 0.
    EXPECT_EQ(int64_t{1} << 40, AVSValue(int64_t{1} << 40).AsLong(0));
}

TEST(ScriptValues, AbsentValuesGiveTheDefault) {
    const AVSValue none;
    EXPECT_FALSE(none.Defined());
    EXPECT_EQ(5, none.AsInt(5));
    EXPECT_EQ(2.5, none.AsFloat(2.5f));
    EXPECT_STREQ("dflt", none.AsString("dflt"));
    EXPECT_TRUE(none.AsBool(true));
    EXPECT_FALSE(none.AsClip());
}

TEST(ScriptValues, ReadingTheWrongTypeIsAnError) {
    const AVSValue text("abc");
    EXPECT_THROW(text.AsInt(0), AvisynthError);
    EXPECT_THROW(text.AsFloat(0.0f), AvisynthError);
    EXPECT_THROW(text.AsClip(), AvisynthError);
    // Defaults stand in for absent values only. A value that is present but of another type
    // throws, whatever default is passed.
    EXPECT_THROW(AVSValue(3).AsString(""), AvisynthError);
    EXPECT_THROW(AVSValue(1.5).AsInt(0), AvisynthError);
}

TEST(ScriptValues, IndexingOutsideTheArrayIsAnError) {
    const AVSValue values[] = {AVSValue(1)};
    const AVSValue array(values, 1);
    EXPECT_THROW(array[1], AvisynthError);
    EXPECT_THROW(array[-1], AvisynthError);
    const AVSValue single(9);
    EXPECT_EQ(1, single.ArraySize());
    EXPECT_EQ(9, single[0].AsInt(0)) << "a single value reads as an array of one";
    EXPECT_THROW(single[1], AvisynthError);
    // The count is above 32767, the most a signed 16-bit size can hold. It must be refused before
    // any element is read, as the source array has just one.
    EXPECT_THROW(AVSValue(values, 40000), AvisynthError);
}

}  // namespace
