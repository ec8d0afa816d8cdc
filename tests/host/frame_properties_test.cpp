// Frame properties: values, error codes, append modes, property-writable
// copies that share pixels, and a host too old to have them.
#include <velocitor/minimal_host.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using minihost::Environment;

// Exercises the key and value maps attached to video frames, and the rules for when frames sharing
// them must be split. The fixture gives each test a frame and a writable map borrowed from it;
// tests write through that map and read back through the environment or through helpers that
// inspect the frame directly. Copy tests add further handles to the same frame, since the number
// of handles decides whether a copy is made. The OldHost tests use environments of chosen versions
// instead, and check that property calls are recorded as well as accepted or refused.
class FrameProperties : public ::testing::Test {
protected:
    PVideoFrame NewFrame() {
        VideoInfo vi = minihost::SourceVideoInfo({});
        return env.NewVideoFrame(vi);
    }

    // The order of these three members matters: NewFrame uses env, and map is taken from frame.
    // Destruction runs in reverse, so the frame handle is released before the environment.
    Environment env{AVISYNTH_INTERFACE_VERSION};
    PVideoFrame frame = NewFrame();
    AVSMap* map = env.getFramePropsRW(frame);
};

TEST_F(FrameProperties, ANewFrameHasNone) {
    EXPECT_EQ(0, env.propNumKeys(env.getFramePropsRO(frame)));
    // The helper looks at the frame without going through the environment, which gives a second,
    // independent view of the same state.
    EXPECT_TRUE(minihost::PropertiesOf(frame).empty());
}

TEST_F(FrameProperties, ValuesOfEachTypeReadBack) {
    ASSERT_EQ(0, env.propSetInt(map, "VelocitorSourceFrame", 141, PROPAPPENDMODE_REPLACE));
    ASSERT_EQ(0, env.propSetFloat(map, "VelocitorMultiplier", 2.0, PROPAPPENDMODE_REPLACE));
    // A length of -1 makes the host measure the text up to its terminator. "full speed" then
    // reports a size of 10, terminator not counted.
    ASSERT_EQ(0, env.propSetData(map, "VelocitorSection", "full speed", -1, PROPAPPENDMODE_REPLACE));

    const AVSMap* ro = env.getFramePropsRO(frame);
    // Starts at a value other than success, so the check after the first read proves that the call
    // wrote the code.
    int error = -1;
    EXPECT_EQ(141, env.propGetInt(ro, "VelocitorSourceFrame", 0, &error));
    EXPECT_EQ(GETPROPERROR_SUCCESS, error);
    EXPECT_EQ(2.0, env.propGetFloat(ro, "VelocitorMultiplier", 0, &error));
    EXPECT_EQ(GETPROPERROR_SUCCESS, error);
    EXPECT_STREQ("full speed", env.propGetData(ro, "VelocitorSection", 0, &error));
    EXPECT_EQ(10, env.propGetDataSize(ro, "VelocitorSection", 0, &error));
    EXPECT_EQ(PROPTYPE_INT, env.propGetType(ro, "VelocitorSourceFrame"));
    EXPECT_EQ(PROPTYPE_FLOAT, env.propGetType(ro, "VelocitorMultiplier"));
    EXPECT_EQ(PROPTYPE_DATA, env.propGetType(ro, "VelocitorSection"));
    EXPECT_EQ(PROPTYPE_UNSET, env.propGetType(ro, "Other"));
    ASSERT_EQ(3, env.propNumKeys(ro));
    std::vector<std::string> keys;
    for (int i = 0; i < 3; ++i) keys.push_back(env.propGetKey(ro, i));
    // Keys are listed in alphabetical order, not in the order they were set, which was source
    // frame, multiplier, section.
    EXPECT_EQ((std::vector<std::string>{"VelocitorMultiplier", "VelocitorSection", "VelocitorSourceFrame"}), keys);
    // Valid indexes are 0 to 2. This call has no error output, so an index past the end is
    // reported by throwing.
    EXPECT_THROW(env.propGetKey(ro, 3), AvisynthError);
}

TEST_F(FrameProperties, DataKeepsItsGivenLengthIncludingZeroBytes) {
    // There is no terminator and a zero sits at index 1, so measuring the text would give 1
    // instead of 4. The comparison uses memcmp because a string comparison would stop at that
    // zero.
    const char bytes[] = {'a', '\0', 'b', 'c'};
    env.propSetData(map, "Blob", bytes, 4, PROPAPPENDMODE_REPLACE);
    int error = -1;
    EXPECT_EQ(4, env.propGetDataSize(map, "Blob", 0, &error));
    EXPECT_EQ(0, std::memcmp(bytes, env.propGetData(map, "Blob", 0, &error), 4));
}

TEST_F(FrameProperties, FailedReadsGiveTheHostErrorCodesAndZero) {
    env.propSetInt(map, "Count", 5, PROPAPPENDMODE_REPLACE);
    struct Case {
        const char* what;
        // Returning double lets int, float and data reads share one table. The data case maps a
        // null pointer to 0.0, so "gives zero" means the same for every case.
        std::function<double(int*)> read;
        int code;
    };
    // "Count" holds a single int, so index 0 is the only valid one and index 1 is already past the
    // end.
    const std::vector<Case> cases = {
        {"missing key", [&](int* e) { return double(env.propGetInt(map, "Missing", 0, e)); }, GETPROPERROR_UNSET},
        {"int read as float", [&](int* e) { return env.propGetFloat(map, "Count", 0, e); }, GETPROPERROR_TYPE},
        {"int read as data", [&](int* e) { return env.propGetData(map, "Count", 0, e) ? 1.0 : 0.0; },
         GETPROPERROR_TYPE},
        {"index past the end", [&](int* e) { return double(env.propGetInt(map, "Count", 1, e)); },
         GETPROPERROR_INDEX},
        {"negative index", [&](int* e) { return double(env.propGetInt(map, "Count", -1, e)); }, GETPROPERROR_INDEX},
        {"no map", [&](int* e) { return double(env.propGetInt(nullptr, "Count", 0, e)); }, GETPROPERROR_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset to success for each case, so the expected code must come from this very read.
        int error = GETPROPERROR_SUCCESS;
        EXPECT_EQ(0.0, c.read(&error));
        EXPECT_EQ(c.code, error);
        EXPECT_THROW(c.read(nullptr), AvisynthError) << "a failed read without an error output must not pass";
    }
}

TEST_F(FrameProperties, AppendModesBuildArraysOfOneType) {
    // Appending to a key that does not exist creates it, so no separate first step is needed.
    EXPECT_EQ(0, env.propSetInt(map, "List", 1, PROPAPPENDMODE_APPEND));
    EXPECT_EQ(0, env.propSetInt(map, "List", 2, PROPAPPENDMODE_APPEND));
    // A refused set returns 1 and changes nothing: after this and the next call the list still
    // holds the ints 1 and 2.
    EXPECT_EQ(1, env.propSetFloat(map, "List", 3.0, PROPAPPENDMODE_APPEND)) << "mixed types in one key";
    EXPECT_EQ(1, env.propSetData(map, "List", "x", -1, PROPAPPENDMODE_TOUCH));
    EXPECT_EQ(2, env.propNumElements(map, "List"));
    int error = -1;
    EXPECT_EQ(2, env.propGetInt(map, "List", 1, &error));

    // The type matches, so touch succeeds with 0, but the 7 is dropped because the key already
    // exists.
    EXPECT_EQ(0, env.propSetInt(map, "List", 7, PROPAPPENDMODE_TOUCH));
    EXPECT_EQ(2, env.propNumElements(map, "List")) << "touch leaves existing values";
    // Replace discards the old type along with the old values, so the int array 1, 2 becomes a
    // float array holding just 0.5.
    EXPECT_EQ(0, env.propSetFloat(map, "List", 0.5, PROPAPPENDMODE_REPLACE));
    EXPECT_EQ(1, env.propNumElements(map, "List"));
    EXPECT_EQ(PROPTYPE_FLOAT, env.propGetType(map, "List"));

    // Touching an absent key creates it with the given type but without the value. An empty key
    // therefore counts 0 elements, while an absent one gives -1.
    EXPECT_EQ(0, env.propSetData(map, "Empty", "unused", -1, PROPAPPENDMODE_TOUCH));
    EXPECT_EQ(0, env.propNumElements(map, "Empty"));
    EXPECT_EQ(PROPTYPE_DATA, env.propGetType(map, "Empty"));
    EXPECT_EQ(-1, env.propNumElements(map, "Absent"));

    // The result is the number of keys removed, so deleting the same key again gives 0 and is not
    // an error.
    EXPECT_EQ(1, env.propDeleteKey(map, "List"));
    EXPECT_EQ(0, env.propDeleteKey(map, "List"));
    EXPECT_THROW(env.propSetInt(map, "Bad", 1, 7), AvisynthError);
}

TEST_F(FrameProperties, PropertyWritableCopySharesPixelsButNotProperties) {
    env.propSetInt(map, "Inherited", 9, PROPAPPENDMODE_REPLACE);
    const PVideoFrame cached = frame;  // as a cache would keep it
    PVideoFrame mine = frame;
    // Three handles refer to the frame here, so a copy is needed; true reports that one was made
    // and that mine now refers to it.
    ASSERT_TRUE(env.MakePropertyWritable(&mine));
    EXPECT_TRUE(minihost::SharePixels(mine, cached));
    EXPECT_FALSE(minihost::SameFrame(mine, cached));

    // The map has to be fetched again after the copy, because the fixture's map still belongs to
    // the shared frame and writing to it would change the cached properties.
    AVSMap* own = env.getFramePropsRW(mine);
    env.propSetInt(own, "Added", 1, PROPAPPENDMODE_REPLACE);
    env.propSetInt(own, "Inherited", 10, PROPAPPENDMODE_REPLACE);
    const auto cached_props = minihost::PropertiesOf(cached);
    // The cached frame keeps its one key with the value 9, although the copy now has 10 there and
    // an extra key.
    ASSERT_EQ(1u, cached_props.size());
    EXPECT_EQ(std::vector<int64_t>{9}, std::get<std::vector<int64_t>>(cached_props.at("Inherited")));
    const auto own_props = minihost::PropertiesOf(mine);
    EXPECT_EQ(std::vector<int64_t>{10}, std::get<std::vector<int64_t>>(own_props.at("Inherited")));
    EXPECT_EQ(1u, own_props.count("Added"));
}

TEST_F(FrameProperties, TheOnlyHandleIsAlreadyPropertyWritable) {
    map = nullptr;
    PVideoFrame only = NewFrame();
    // A plain pointer does not count as a handle, so taking it leaves the frame with a single
    // owner. It is compared later to show that the frame was not replaced.
    const VideoFrame* before = only.operator->();
    EXPECT_FALSE(env.MakePropertyWritable(&only));
    EXPECT_EQ(before, only.operator->());
}

TEST_F(FrameProperties, MakeWritableCopiesPixelsAndProperties) {
    env.propSetInt(map, "Kept", 3, PROPAPPENDMODE_REPLACE);
    // Marks the first byte, so that the later check proves the pixels were copied and not merely
    // allocated anew.
    minihost::WritablePixelsOf(frame)[0] = 0x5A;
    const PVideoFrame other = frame;
    PVideoFrame mine = frame;
    ASSERT_TRUE(env.MakeWritable(&mine));
    EXPECT_FALSE(minihost::SharePixels(mine, other));
    EXPECT_EQ(0x5A, minihost::PixelsOf(mine).data[0]);
    EXPECT_EQ(1u, minihost::PropertiesOf(mine).count("Kept"));
    // With a single handle there is nothing to split off, so MakeWritable makes no copy and
    // returns false.
    PVideoFrame sole = NewFrame();
    EXPECT_FALSE(env.MakeWritable(&sole));
}

// Every property service, called once with valid arguments: on a host that
// has them, each one succeeds.
using Service = std::function<void(Environment&, PVideoFrame&, AVSMap*)>;
// The order is part of the contract: the caller sets "k" beforehand, the setters create "f" and
// "s" before the getters read them, and "s" is deleted only after its last read. The getters pass
// an error output, so a failed read would not throw and be mistaken for a refusal.
std::vector<std::pair<std::string, Service>> AllServices() {
    return {
        {"getFramePropsRO", [](Environment& e, PVideoFrame& f, AVSMap*) { e.getFramePropsRO(f); }},
        {"getFramePropsRW", [](Environment& e, PVideoFrame& f, AVSMap*) { e.getFramePropsRW(f); }},
        {"propNumKeys", [](Environment& e, PVideoFrame&, AVSMap* m) { e.propNumKeys(m); }},
        {"propGetKey", [](Environment& e, PVideoFrame&, AVSMap* m) { e.propGetKey(m, 0); }},
        {"propNumElements", [](Environment& e, PVideoFrame&, AVSMap* m) { e.propNumElements(m, "k"); }},
        {"propGetType", [](Environment& e, PVideoFrame&, AVSMap* m) { e.propGetType(m, "k"); }},
        {"propSetInt", [](Environment& e, PVideoFrame&, AVSMap* m) { e.propSetInt(m, "k", 1, 0); }},
        {"propSetFloat", [](Environment& e, PVideoFrame&, AVSMap* m) { e.propSetFloat(m, "f", 1, 0); }},
        {"propSetData", [](Environment& e, PVideoFrame&, AVSMap* m) { e.propSetData(m, "s", "v", -1, 0); }},
        {"propGetInt", [](Environment& e, PVideoFrame&, AVSMap* m) { int x; e.propGetInt(m, "k", 0, &x); }},
        {"propGetFloat", [](Environment& e, PVideoFrame&, AVSMap* m) { int x; e.propGetFloat(m, "f", 0, &x); }},
        {"propGetData", [](Environment& e, PVideoFrame&, AVSMap* m) { int x; e.propGetData(m, "s", 0, &x); }},
        {"propGetDataSize",
         [](Environment& e, PVideoFrame&, AVSMap* m) { int x; e.propGetDataSize(m, "s", 0, &x); }},
        {"propDeleteKey", [](Environment& e, PVideoFrame&, AVSMap* m) { e.propDeleteKey(m, "s"); }},
        {"MakePropertyWritable", [](Environment& e, PVideoFrame& f, AVSMap*) { e.MakePropertyWritable(&f); }},
    };
}

TEST(OldHost, EveryPropertyServiceIsRecordedAndRefusedBelowVersionNine) {
    // Version 8 is left out because it is mixed: it accepts getFramePropsRO but refuses
    // MakePropertyWritable, so one flag for all services would not fit it.
    for (int version : {6, 7, int{AVISYNTH_INTERFACE_VERSION}}) {
        const bool has_properties = version >= 9;
        Environment env(version);
        // An old host would refuse to prepare the map, so a second environment does it. Its calls
        // go into its own record and leave the list of env with just the calls from the loop.
        Environment modern;
        PVideoFrame frame = env.NewVideoFrame(minihost::SourceVideoInfo({}));
        AVSMap* map = modern.getFramePropsRW(frame);
        modern.propSetInt(map, "k", 1, PROPAPPENDMODE_REPLACE);
        std::vector<std::string> expected;
        for (auto& [name, call] : AllServices()) {
            SCOPED_TRACE(name + " on version " + std::to_string(version));
            if (has_properties)
                EXPECT_NO_THROW(call(env, frame, map));
            else
                EXPECT_THROW(call(env, frame, map), AvisynthError);
            expected.push_back(name);
        }
        // Refused calls must appear as well, in call order, so a plugin that tries a service and
        // swallows the error can still be detected.
        EXPECT_EQ(expected, env.PropertyCalls());
    }
}

TEST(OldHost, MakePropertyWritableNeedsVersionNine) {
    Environment env(8);
    PVideoFrame frame = env.NewVideoFrame(minihost::SourceVideoInfo({}));
    EXPECT_NO_THROW(env.getFramePropsRO(frame));
    EXPECT_THROW(env.MakePropertyWritable(&frame), AvisynthError);
    EXPECT_EQ((std::vector<std::string>{"getFramePropsRO", "MakePropertyWritable"}), env.PropertyCalls());
    // Clearing forgets the two calls above, so a test can count from a chosen point.
    env.ClearCallRecords();
    EXPECT_EQ(0u, env.PropertyCallCount());
}

TEST(OldHost, ReadingPropertiesThroughTheHelperIsNoPropertyCall) {
    Environment env(6);
    PVideoFrame frame = env.NewVideoFrame(minihost::SourceVideoInfo({}));
    EXPECT_TRUE(minihost::PropertiesOf(frame).empty());
    // Tests can thus inspect frames on any host version without disturbing the count they are
    // checking.
    EXPECT_EQ(0u, env.PropertyCallCount());
}

}  // namespace
