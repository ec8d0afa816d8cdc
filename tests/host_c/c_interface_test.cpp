// The minimal host's C interface, with this test as the C plugin: functions
// added through avs_add_function and called through Environment::Call, the
// filters they make with avs_new_c_filter, and the services they use. The
// facts pinned here are the real host's, as the C plugin relies on them.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velocitor/minimal_host_c.h"

namespace {

// What a test's filter does, reached through fi->user_data.
struct FilterScript {
    bool setGetFrame = true;
    bool setGetAudio = true;
    bool setCacheHints = true;
    bool reportAudioError = true;
    int filtersFreed = 0;
};

// A child's failure goes on as a missing frame, the error left to the host.
AVS_VideoFrame* AVSC_CC PassFrame(AVS_FilterInfo* fi, int n) { return avs_get_frame(fi->child, n); }

int AVSC_CC PassAudio(AVS_FilterInfo* fi, void* buf, int64_t start, int64_t count) {
    const auto* script = static_cast<const FilterScript*>(fi->user_data);
    if (avs_get_audio(fi->child, buf, start, count) == 0) return 0;
    if (script->reportAudioError) {
        fi->error = avs_clip_get_error(fi->child);
        return -1;
    }
    return 0;
}

int AVSC_CC AnswerHints(AVS_FilterInfo*, int hint, int) { return hint == AVS_CACHE_GET_MTMODE ? AVS_MT_NICE_FILTER : 7; }

void AVSC_CC CountFree(AVS_FilterInfo* fi) { ++static_cast<FilterScript*>(fi->user_data)->filtersFreed; }

// Filter(c): a filter of the child that halves its frame count.
AVS_Value AVSC_CC MakeFilter(AVS_ScriptEnvironment* env, AVS_Value args, void* user_data) {
    auto* script = static_cast<FilterScript*>(user_data);
    AVS_FilterInfo* fi = nullptr;
    AVS_Clip* clip = avs_new_c_filter(env, &fi, avs_array_elt(args, 0), 1);
    fi->vi.num_frames /= 2;
    if (script->setGetFrame) fi->get_frame = PassFrame;
    if (script->setGetAudio) fi->get_audio = PassAudio;
    if (script->setCacheHints) fi->set_cache_hints = AnswerHints;
    fi->free_filter = CountFree;
    fi->user_data = script;
    AVS_Value value;
    avs_set_to_clip(&value, clip);
    avs_release_clip(clip);
    return value;
}

const char* savedRefusal = nullptr;

AVS_Value AVSC_CC Refuse(AVS_ScriptEnvironment* env, AVS_Value, void*) {
    savedRefusal = avs_save_string(env, "Refuse: no", -1);
    return avs_new_value_error(savedRefusal);
}

// A source whose frame 3 and audio cannot be read.
class BrokenSource final : public IClip {
public:
    BrokenSource() : source_(minihost::MakeSourceClip(Options())) {}
    static minihost::SourceClipOptions Options() {
        minihost::SourceClipOptions options;
        options.num_frames = 10;
        options.audio_samples_per_second = 8000;
        options.nchannels = 1;
        return options;
    }
    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        if (n == 3) throw AvisynthError("BrokenSource: frame 3 is gone");
        return source_->GetFrame(n, env);
    }
    bool __stdcall GetParity(int n) override { return source_->GetParity(n); }
    void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {
        throw AvisynthError("BrokenSource: no audio");
    }
    int __stdcall SetCacheHints(int, int) override { return 0; }
    const VideoInfo& __stdcall GetVideoInfo() override { return source_->GetVideoInfo(); }

private:
    PClip source_;
};

class CInterface : public testing::Test {
protected:
    PClip Filter(const PClip& child) { return env_.Call("Filter", {AVSValue(child)}).AsClip(); }

    minihost::Environment env_;
    AVS_ScriptEnvironment* cenv_ = minihost::CEnvironment(env_);
    FilterScript script_;
};

TEST_F(CInterface, AFilterStartsWithItsChildsPropertiesAndServesItsFrames) {
    ASSERT_EQ(avs_add_function(cenv_, "Filter", "c", MakeFilter, &script_), 0);
    const minihost::Recorded source = minihost::Record(minihost::MakeSourceClip(minihost::SourceClipOptions{}));
    PClip filter = Filter(source.clip);
    EXPECT_EQ(filter->GetVideoInfo().num_frames, 50);
    EXPECT_EQ(filter->GetVideoInfo().width, source.clip->GetVideoInfo().width);
    EXPECT_EQ(minihost::FrameNumberOf(filter->GetFrame(7, &env_)), 7);
    EXPECT_EQ(source.recorder->FrameRequests(), std::vector<int>{7});
    EXPECT_EQ(filter->SetCacheHints(AVS_CACHE_GET_MTMODE, 0), AVS_MT_NICE_FILTER);
    filter = nullptr;
    EXPECT_EQ(script_.filtersFreed, 1);
}

// Left-out callbacks: frames and parity come from the child, hints are 0.
TEST_F(CInterface, WhatAFilterLeavesOutComesFromItsChild) {
    script_.setGetFrame = false;
    script_.setCacheHints = false;
    ASSERT_EQ(avs_add_function(cenv_, "Filter", "c", MakeFilter, &script_), 0);
    const PClip filter = Filter(minihost::MakeSourceClip(minihost::SourceClipOptions{}));
    EXPECT_EQ(minihost::FrameNumberOf(filter->GetFrame(4, &env_)), 4);
    EXPECT_TRUE(filter->GetParity(3));
    EXPECT_EQ(filter->SetCacheHints(AVS_CACHE_GET_MTMODE, 0), 0);
}

// The host throws the error value's text as it is: the plugin must save it.
TEST_F(CInterface, ACreateFunctionsErrorValueIsTheScriptError) {
    ASSERT_EQ(avs_add_function(cenv_, "Refuse", "", Refuse, nullptr), 0);
    try {
        env_.Call("Refuse");
        FAIL() << "accepted";
    } catch (const AvisynthError& error) {
        EXPECT_EQ(error.msg, savedRefusal);
        EXPECT_STREQ(error.msg, "Refuse: no");
    }
}

TEST_F(CInterface, AChildsFrameErrorIsRaisedByTheHost) {
    ASSERT_EQ(avs_add_function(cenv_, "Filter", "c", MakeFilter, &script_), 0);
    const PClip filter = Filter(PClip(new BrokenSource));
    try {
        filter->GetFrame(3, &env_);
        FAIL() << "frame 3 delivered";
    } catch (const AvisynthError& error) {
        EXPECT_STREQ(error.msg, "BrokenSource: frame 3 is gone");
    }
    EXPECT_EQ(minihost::FrameNumberOf(filter->GetFrame(2, &env_)), 2);
}

// Unless the filter passes it on in fi->error, a child's audio failure is
// silence.
TEST_F(CInterface, AChildsAudioErrorIsRaisedOnlyWhenTheFilterReportsIt) {
    ASSERT_EQ(avs_add_function(cenv_, "Filter", "c", MakeFilter, &script_), 0);
    const PClip filter = Filter(PClip(new BrokenSource));
    std::vector<int16_t> samples(4, 0);
    try {
        filter->GetAudio(samples.data(), 0, 4, &env_);
        FAIL() << "no error";
    } catch (const AvisynthError& error) {
        EXPECT_STREQ(error.msg, "BrokenSource: no audio");
    }
    script_.reportAudioError = false;
    EXPECT_NO_THROW(filter->GetAudio(samples.data(), 0, 4, &env_));
}

TEST_F(CInterface, SetVarKeepsItsOwnCopyOfTheNameButTheValueAsGiven) {
    char name[] = "ramp";
    const char* text = avs_save_string(cenv_, "frame:1", -1);
    avs_set_var(cenv_, name, avs_new_value_string(text));
    std::strcpy(name, "gone");
    const auto value = env_.FindVar("ramp");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->AsString(""), text);
    EXPECT_FALSE(env_.FindVar("gone").has_value());
}

TEST_F(CInterface, CheckVersionAnswersZeroUpToTheHostsVersion) {
    EXPECT_EQ(avs_check_version(cenv_, 6), 0);
    EXPECT_EQ(avs_check_version(cenv_, env_.InterfaceVersion()), 0);
    EXPECT_EQ(avs_check_version(cenv_, env_.InterfaceVersion() + 1), -1);
    EXPECT_EQ(env_.CheckVersionCalls(), (std::vector<int>{6, env_.InterfaceVersion(), env_.InterfaceVersion() + 1}));
}

// A frame the cache also holds gets a handle of its own, sharing the pixels;
// a frame held once keeps its handle.
TEST_F(CInterface, PropertyWritableFramesShareTheirPixels) {
    const PClip cached = minihost::Cache(minihost::MakeSourceClip(minihost::SourceClipOptions{}));
    // The C view of a C++ value: the same bytes.
    const AVSValue held(cached);
    AVS_Value value;
    std::memcpy(static_cast<void*>(&value), static_cast<const void*>(&held), sizeof value);
    AVS_Clip* clip = avs_take_clip(value, cenv_);
    AVS_VideoFrame* frame = avs_get_frame(clip, 5);
    const PVideoFrame inCache = cached->GetFrame(5, &env_);
    EXPECT_EQ(avs_make_property_writable(cenv_, &frame), 1);
    avs_prop_set_int(cenv_, avs_get_frame_props_rw(cenv_, frame), "Mark", 1, AVS_PROPAPPENDMODE_REPLACE);
    {
        const PVideoFrame own(reinterpret_cast<VideoFrame*>(frame));
        EXPECT_FALSE(minihost::SameFrame(own, inCache));
        EXPECT_TRUE(minihost::SharePixels(own, inCache));
        EXPECT_EQ(minihost::PropertiesOf(own).count("Mark"), 1u);
        EXPECT_EQ(minihost::PropertiesOf(inCache).count("Mark"), 0u);
    }
    AVS_VideoFrame* before = frame;
    EXPECT_EQ(avs_make_property_writable(cenv_, &frame), 0);
    EXPECT_EQ(frame, before);
    avs_release_video_frame(frame);
    avs_release_clip(clip);
}

// The host's failure, whether its own (a host of interface 8 has no
// MakePropertyWritable) or one a test asks for, is -1 with the reason in
// avs_get_error, and the caller keeps the frame it had.
TEST_F(CInterface, AFailedPropertyWritableIsMinusOneWithTheReason) {
    const PClip cached = minihost::Cache(minihost::MakeSourceClip(minihost::SourceClipOptions{}));
    const AVSValue held(cached);
    AVS_Value value;
    std::memcpy(static_cast<void*>(&value), static_cast<const void*>(&held), sizeof value);
    AVS_Clip* clip = avs_take_clip(value, cenv_);
    struct Failure {
        const char* what;
        int interfaceVersion;
        const char* injected;
        std::string reason;
    };
    const std::vector<Failure> failures = {
        {"older host", 8, nullptr,
         "MakePropertyWritable: frame properties need interface version 9, this host has version 8"},
        {"asked for", env_.InterfaceVersion(), "no memory for the new frame", "no memory for the new frame"},
    };
    for (const Failure& failure : failures) {
        env_.SetInterfaceVersion(failure.interfaceVersion);
        if (failure.injected) minihost::FailMakePropertyWritable(env_, failure.injected);
        AVS_VideoFrame* frame = avs_get_frame(clip, 5);
        AVS_VideoFrame* const before = frame;
        EXPECT_EQ(avs_make_property_writable(cenv_, &frame), -1) << failure.what;
        EXPECT_EQ(frame, before) << failure.what;
        const char* error = avs_get_error(cenv_);
        EXPECT_EQ(std::string(error ? error : "(none)"), failure.reason) << failure.what;
        avs_release_video_frame(frame);
    }
    avs_release_clip(clip);
}

}  // namespace
