/*
 * Runs plugin functions through the VapourSynth C API and turns what comes back into plain C++
 * values a test can compare. A Session owns one core, and Call builds an argument map that Invoke
 * passes to the plugin. The resulting clip goes to GetFrame for single frames or to ReadChannel,
 * which joins audio frames into one run of bytes. Failures of calls and frame requests travel as
 * error text in the returned structs, so a test can check the message itself.
 */
#include "vs_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace vstest {
namespace {

const VSAPI* Api() { return minivs::Api(); }

// The declared type of each argument of `function`, from its argument
// string.
std::map<std::string, std::string> DeclaredTypes(VSPlugin* plugin, const std::string& function) {
    // Stays empty when the plugin has no such function, and Call then sends each value in its own
    // type.
    std::map<std::string, std::string> types;
    VSPluginFunction* declared = Api()->getPluginFunctionByName(function.c_str(), plugin);
    if (!declared) return types;
    std::string item;
    const std::string text = Api()->getPluginFunctionArguments(declared);
    // The added semicolon flushes the last item even when the string does not end in one; if it
    // does, the extra empty item has no colon and is dropped.
    for (char c : text + ";") {
        if (c != ';') {
            item += c;
            continue;
        }
        const std::size_t colon = item.find(':');
        if (colon != std::string::npos) {
            const std::size_t end = item.find(':', colon + 1);
            // For "sigma:float:opt" the colons are at 5 and 11, so the type is the 5 characters
            // "float". Without a second colon, npos takes the rest of the item.
            types[item.substr(0, colon)] = item.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
        }
        item.clear();
    }
    return types;
}

}  // namespace

std::map<std::string, PropertyValues> PropertiesOf(const VSFrame* frame) {
    std::map<std::string, PropertyValues> properties;
    const VSMap* map = Api()->getFramePropertiesRO(frame);
    for (int i = 0; i < Api()->mapNumKeys(map); ++i) {
        const char* key = Api()->mapGetKey(map, i);
        const int count = Api()->mapNumElements(map, key);
        int error = peSuccess;
        switch (Api()->mapGetType(map, key)) {
            case ptInt: {
                std::vector<std::int64_t> values;
                for (int j = 0; j < count; ++j) values.push_back(Api()->mapGetInt(map, key, j, &error));
                properties[key] = values;
                break;
            }
            case ptFloat: {
                std::vector<double> values;
                for (int j = 0; j < count; ++j) values.push_back(Api()->mapGetFloat(map, key, j, &error));
                properties[key] = values;
                break;
            }
            case ptData: {
                std::vector<std::string> values;
                for (int j = 0; j < count; ++j)
                    values.emplace_back(Api()->mapGetData(map, key, j, &error),
                                        static_cast<std::size_t>(Api()->mapGetDataSize(map, key, j, &error)));
                properties[key] = values;
                break;
            }
            // Keys of other types, such as nodes or frames, are left out of the result.
            default: break;
        }
    }
    return properties;
}

Session::Session() : core_(Api()->createCore(0)) {
    const std::string error = minivs::LoadPlugin(core_, kPluginPath);
    // EXPECT does not stop the test, so the session still gets built and a later Invoke reports
    // the missing plugin in its result.
    EXPECT_EQ(error, "") << "the plugin did not load";
}

// The API expects node and frame references to be released before their core, so a Session must
// outlive the Node and Frame objects obtained from it.
Session::~Session() { Api()->freeCore(core_); }

VSPlugin* Session::Plugin() const { return Api()->getPluginByNamespace("velocitor", core_); }

Session::Result Session::Invoke(const std::string& function, const VSMap* arguments) const {
    Result result;
    VSPlugin* plugin = Plugin();
    if (!plugin) {
        result.error = "the plugin is not loaded";
        return result;
    }
    VSMap* out = Api()->invoke(plugin, function.c_str(), arguments);
    if (const char* message = Api()->mapGetError(out)) {
        result.error = message;
    } else {
        int error = peSuccess;
        // mapGetNode hands out a new reference, which Node takes over, so the clip outlives the
        // freeing of the map below.
        result.clip = Node(Api()->mapGetNode(out, "clip", 0, &error));
        if (error != peSuccess) result.error = "no clip in the result";
    }
    // Both branches end here, so the output map is freed on failure too; the argument map stays
    // with the caller.
    Api()->freeMap(out);
    return result;
}

Session::Result Session::Call(const std::string& function, VSNode* clip, VSNode* video,
                              const Arguments& arguments) const {
    // The declared types decide how each number is stored, since a map key holds values of one
    // type and the C API does not convert as Python's bindings do.
    const std::map<std::string, std::string> types = DeclaredTypes(Plugin(), function);
    VSMap* in = Api()->createMap();
    // mapSetNode adds its own reference, so the caller keeps ownership of the nodes it passed. A
    // null node leaves its key out altogether.
    if (clip) Api()->mapSetNode(in, "clip", clip, maAppend);
    if (video) Api()->mapSetNode(in, "video", video, maAppend);
    for (const auto& [name, value] : arguments) {
        const auto declared = types.find(name);
        // An undeclared name gets an empty type and is still passed on, so the plugin call itself
        // can answer for an unknown argument.
        const std::string type = declared == types.end() ? "" : declared->second;
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            if (type == "float") {
                Api()->mapSetFloat(in, name.c_str(), static_cast<double>(*i), maAppend);
            } else {
                Api()->mapSetInt(in, name.c_str(), *i, maAppend);
            }
        } else if (const auto* d = std::get_if<double>(&value)) {
            if (type == "int") {
                // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
                Api()->mapSetInt(in, name.c_str(), static_cast<std::int64_t>(*d), maAppend);
            } else {
                Api()->mapSetFloat(in, name.c_str(), *d, maAppend);
            }
        } else if (const auto* list = std::get_if<std::vector<double>>(&value)) {
            const bool integers = type == "int[]" || type == "int";
            // The loop below adds nothing for an empty list, so the key is created here with zero
            // elements; it is then present but empty, which differs from an argument not given.
            if (list->empty()) Api()->mapSetEmpty(in, name.c_str(), integers ? ptInt : ptFloat);
            for (const double element : *list) {
                if (integers) {
                    Api()->mapSetInt(in, name.c_str(), static_cast<std::int64_t>(element), maAppend);
                } else {
                    Api()->mapSetFloat(in, name.c_str(), element, maAppend);
                }
            }
        } else {
            const std::string& text = std::get<std::string>(value);
            // The size is passed explicitly, so text with embedded null characters arrives whole.
            Api()->mapSetData(in, name.c_str(), text.data(), static_cast<int>(text.size()), dtUtf8, maAppend);
        }
    }
    Result result = Invoke(function, in);
    Api()->freeMap(in);
    return result;
}

Session::Got Session::GetFrame(VSNode* node, int n) const {
    char error[1024] = "";
    Got got;
    got.frame = Frame(Api()->getFrame(n, node, error, sizeof error));
    // The API writes its message into the buffer when no frame comes back; on success the error
    // stays empty.
    if (!got.frame) got.error = error;
    return got;
}

Samples ReadChannel(const Session& session, VSNode* audio, int channel, std::int64_t first, std::int64_t count) {
    Samples samples;
    const VSAudioInfo* ai = Api()->getAudioInfo(audio);
    const auto width = static_cast<std::size_t>(ai->format.bytesPerSample);
    // The range is cut at the end of the node, so fewer than `count` samples may come back, and
    // none, without an error, when `first` is at or past the end.
    const std::int64_t end = std::min(first + count, ai->numSamples);
    // Each pass copies the part of one frame that lies in the range. With 3072 samples per frame,
    // first = 3000 and count = 200, the first pass takes samples 3000 to 3071 of frame 0 (72) and
    // the second takes 0 to 127 of frame 1 (128).
    for (std::int64_t position = first; position < end;) {
        const int n = static_cast<int>(position / VS_AUDIO_FRAME_SAMPLES);
        Session::Got got = session.GetFrame(audio, n);
        if (!got.frame) {
            // Bytes from earlier frames stay in the result, so check the error before using them.
            samples.error = got.error;
            return samples;
        }
        const std::int64_t frameStart = std::int64_t{n} * VS_AUDIO_FRAME_SAMPLES;
        const std::int64_t length = Api()->getFrameLength(got.frame.get());
        const std::int64_t from = position - frameStart;
        // Both bounds count samples from the start of this frame; the last frame of a node may be
        // shorter than the others, hence the limit by its real length.
        const std::int64_t to = std::min(length, end - frameStart);
        const std::uint8_t* data = Api()->getReadPtr(got.frame.get(), channel);
        // Sample offsets are scaled by the bytes per sample, and the copy is made while `got`
        // still holds the frame that owns the data.
        samples.bytes.insert(samples.bytes.end(), data + from * static_cast<std::int64_t>(width),
                             data + to * static_cast<std::int64_t>(width));
        position = frameStart + to;
    }
    return samples;
}

}  // namespace vstest
