/*
 * Plays one script call through a plugin in a host environment made for it, records what the
 * resulting clip answers, and turns two such records into a list of differences. Observe stacks
 * the clips from the inside out: the source, an optional wrapper that makes it fail, a recorder,
 * the plugin's filter and an optional cache. It then asks for frames, parities, cache hints and
 * audio in a fixed order, because the requests reaching the source are later compared entry by
 * entry. Errors are kept as data, so a failed request does not end the run.
 */
#include "glue_observation.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <utility>

namespace gluetest {
namespace {

class FailingSource final : public IClip {
public:
    FailingSource(PClip child, SourceFailure failure) : child_(std::move(child)), failure_(failure) {}

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        if (n == failure_.failingFrame) throw AvisynthError("FailingSource: this frame cannot be read");
        return child_->GetFrame(n, env);
    }
    bool __stdcall GetParity(int n) override { return child_->GetParity(n); }
    void __stdcall GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
        // Subtracting in 128 bits keeps extreme starts from overflowing: WindowsFor asks for the
        // smallest 64-bit start, and a failingSample of 100 minus that is beyond the 64-bit range.
        const __int128 offset = static_cast<__int128>(failure_.failingSample) - start;
        // The window is half open. A request for 20 samples from 90 fails for sample 100 (offset
        // 10) but not for sample 110 (offset 20), and a count of zero or less never fails.
        if (offset >= 0 && offset < count)
            throw AvisynthError("FailingSource: these samples cannot be read");
        child_->GetAudio(buf, start, count, env);
    }
    int __stdcall SetCacheHints(int cachehints, int frame_range) override {
        return child_->SetCacheHints(cachehints, frame_range);
    }
    const VideoInfo& __stdcall GetVideoInfo() override { return child_->GetVideoInfo(); }

private:
    PClip child_;
    SourceFailure failure_;
};

// Room on each side of the audio buffer, where a write outside the requested window shows up as
// changed bytes.
constexpr std::size_t kGuardBytes = 64;
constexpr std::uint8_t kGuardByte = 0xA5;
// The longest window asked for, so that huge clips stay cheap.
constexpr std::int64_t kLongestWindow = 200000;
// Clips longer than this have only their first and last frames looked at.
constexpr int kFramesLookedAt = 1000;

// The order sets the index a difference is reported under: "clip property #4" is num_frames. 64
// bits hold the audio sample count beside the plain ints.
std::vector<std::int64_t> FieldsOf(const VideoInfo& vi) {
    return {vi.width,      vi.height,     vi.fps_numerator,    vi.fps_denominator,
            vi.num_frames, vi.pixel_type, vi.audio_samples_per_second, vi.sample_type,
            vi.num_audio_samples, vi.nchannels, vi.image_type};
}

// Goes two frames past each end to see how out-of-range requests are answered: 240 frames give -2
// to 241.
std::vector<int> FramesToLookAt(int count) {
    std::vector<int> frames;
    for (int n = -2; n < count + 2; ++n) {
        // For 1500 frames this skips 501 to 999, which leaves -2 to 500 and 1000 to 1501.
        if (count > kFramesLookedAt && n > kFramesLookedAt / 2 && n < count - kFramesLookedAt / 2) continue;
        frames.push_back(n);
    }
    return frames;
}

FrameSeen LookAtFrame(const PClip& clip, int n, minihost::Environment& env) {
    FrameSeen seen{n, std::nullopt, std::nullopt, {}, {}, std::nullopt};
    try {
        const PVideoFrame frame = clip->GetFrame(n, &env);
        seen.sourceFrame = minihost::FrameNumberOf(frame);
        const minihost::PixelView view = minihost::PixelsOf(frame);
        // Copied row by row because the pitch can be wider than the row, and the padding between
        // rows is not part of the picture.
        for (int y = 0; y < view.height; ++y)
            seen.pixels.insert(seen.pixels.end(), view.data + static_cast<std::ptrdiff_t>(y) * view.pitch,
                               view.data + static_cast<std::ptrdiff_t>(y) * view.pitch + view.row_size);
        seen.properties = minihost::PropertiesOf(frame);
    } catch (const AvisynthError& error) {
        seen.error = error.msg;
    }
    // Read outside the try block, so a failed frame records the variable too; it may then hold the
    // text of an earlier frame, as all frames share one environment.
    if (const auto value = env.FindVar(kVariable)) seen.variable = value->AsString("");
    return seen;
}

// The fixed windows cover a start before zero, empty and negative counts, and starts across and
// beyond the end. The last one reaches exactly the largest 64-bit sample number, so its start plus
// its count is one more than a signed 64-bit integer holds.
std::vector<AudioWindow> WindowsFor(std::int64_t end, const std::string& seedText) {
    std::vector<AudioWindow> windows = {{-5, 10},         {0, 1},          {0, 0},
                                        {0, -4},          {end - 50, 120}, {end + 1000, 17},
                                        {std::numeric_limits<std::int64_t>::min(), 9},
                                        {std::numeric_limits<std::int64_t>::max() - 8, 9}};
    // A clip of 48000 samples is asked for whole, from -100 to 100 past its end; one of 480000
    // gives only its first 200000.
    if (end + 200 <= kLongestWindow)
        windows.push_back({-100, end + 200});
    else
        windows.push_back({0, kLongestWindow});
    // Seeded from the text so that both plugins get the same windows for the same call; the hash
    // need only be stable within one run of the program.
    std::mt19937_64 random(std::hash<std::string>()(seedText));
    std::uniform_int_distribution<std::int64_t> start(-500, std::max<std::int64_t>(end, 0) + 500);
    std::uniform_int_distribution<std::int64_t> count(1, 4000);
    for (int i = 0; i < 12; ++i) windows.push_back({start(random), count(random)});
    return windows;
}

// bytesPerSample must not be negative, as it would turn into a huge size here; Observe checks that
// first.
AudioSeen ListenTo(const PClip& clip, AudioWindow window, int bytesPerSample, minihost::Environment& env) {
    AudioSeen seen{window, std::nullopt, {}};
    // A count of zero or less leaves a buffer of guard bytes alone, 128 in all.
    const std::size_t payload =
        window.count > 0 ? static_cast<std::size_t>(window.count) * static_cast<std::size_t>(bytesPerSample) : 0;
    seen.bytes.assign(payload + 2 * kGuardBytes, kGuardByte);
    try {
        clip->GetAudio(seen.bytes.data() + kGuardBytes, window.start, window.count, &env);
    } catch (const AvisynthError& error) {
        seen.error = error.msg;
    }
    return seen;
}

std::string Describe(const minihost::PropertyValues& values) {
    std::ostringstream out;
    std::visit(
        [&](const auto& list) {
            for (const auto& value : list) out << value << ' ';
        },
        values);
    return out.str();
}

std::string Describe(const FrameSeen& frame) {
    std::ostringstream out;
    out << "frame " << frame.n << ": ";
    if (frame.error) out << "error \"" << *frame.error << "\" ";
    if (frame.sourceFrame) out << "source " << *frame.sourceFrame << " ";
    out << frame.pixels.size() << " pixel bytes, properties {";
    for (const auto& [key, values] : frame.properties) out << key << ": " << Describe(values) << "; ";
    out << "}, variable " << frame.variable.value_or("(unset)");
    return out.str();
}

std::string Describe(const AudioSeen& audio) {
    std::ostringstream out;
    out << "audio [" << audio.window.start << ", +" << audio.window.count << "]: ";
    if (audio.error) out << "error \"" << *audio.error << "\" ";
    out << audio.bytes.size() << " bytes";
    return out.str();
}

// Has to stand before CompareLists: Request lives in another namespace, so the template finds this
// operator only among the names visible where it is defined.
bool operator==(const minihost::RecordingClip::Request& a, const minihost::RecordingClip::Request& b) {
    return a.kind == b.kind && a.first == b.first && a.second == b.second;
}

// Reports a length difference once, then compares the common part and describes at most five
// unequal items. Lists of 10 and 12 items give the count line and a look at indexes 0 to 9.
template <class T, class DescribeItem>
void CompareLists(const char* what, const std::vector<T>& cxx, const std::vector<T>& c, DescribeItem describe,
                  std::vector<std::string>& differences) {
    if (cxx.size() != c.size())
        differences.push_back(std::string(what) + ": " + std::to_string(cxx.size()) + " through the C++ plugin, " +
                              std::to_string(c.size()) + " through the C plugin");
    int shown = 0;
    for (std::size_t i = 0; i < std::min(cxx.size(), c.size()) && shown < 5; ++i) {
        if (cxx[i] == c[i]) continue;
        differences.push_back(std::string(what) + " #" + std::to_string(i) + ": C++ " + describe(cxx[i]) + " | C " +
                              describe(c[i]));
        ++shown;
    }
}

}  // namespace

Observation Observe(const char* pluginPath, const Call& call) {
    minihost::Environment env(call.interfaceVersion);
    env.LoadPlugin(pluginPath);
    Observation seen;

    PClip source = minihost::MakeSourceClip(call.clip);
    if (call.failure) source = PClip(new FailingSource(source, *call.failure));
    // The recorder is outermost on the source side, so what it notes is what the filter itself
    // asked for.
    const minihost::Recorded recorded = minihost::Record(source);
    PClip clip;
    try {
        clip = env.Call(call.function, {AVSValue(recorded.clip)}, call.arguments).AsClip();
    } catch (const AvisynthError& error) {
        // A refused call leaves clip empty and skips the playback; the requests and service calls
        // made up to then are still collected below.
        seen.refusal = error.msg;
    }
    if (clip) {
        if (call.cached) {
            // The raw pointer gives access to ChildAnswers, which PClip does not offer; the PClip
            // made next takes over the object and releases it by reference count.
            auto* cache = new minihost::CacheClip(clip);
            seen.cacheChildAnswers = cache->ChildAnswers();
            clip = PClip(cache);
        }
        const VideoInfo vi = clip->GetVideoInfo();
        seen.videoInfo = FieldsOf(vi);
        for (int n : FramesToLookAt(vi.num_frames)) seen.frames.push_back(LookAtFrame(clip, n, env));
        for (int n : {-1, 0, 1, 2, 7, vi.num_frames - 1, vi.num_frames}) seen.parities.push_back(clip->GetParity(n));
        for (int hint : {0, 1, 50, 202, 203, 220, 240, 260, 500, 502, 509, 601, 602, 1000, -1})
            seen.hintAnswers.emplace_back(hint, clip->SetCacheHints(hint, 7));
        const int bytesPerSample = vi.BytesPerAudioSample();
        if (bytesPerSample >= 0) {
            for (const AudioWindow& window : WindowsFor(vi.num_audio_samples, call.name))
                seen.audio.push_back(ListenTo(clip, window, bytesPerSample, env));
        }
    }
    // Taken last, to hold everything from the filter's creation to the final audio window.
    seen.sourceRequests = recorded.recorder->Requests();
    seen.propertyCalls = env.PropertyCalls();
    seen.checkVersionCalls = env.CheckVersionCalls();
    return seen;
}

std::vector<std::string> Differences(const Observation& cxx, const Observation& c) {
    std::vector<std::string> differences;
    if (cxx.refusal != c.refusal)
        differences.push_back("refusal: C++ \"" + cxx.refusal.value_or("(accepted)") + "\" | C \"" +
                              c.refusal.value_or("(accepted)") + "\"");
    const auto text = [](const auto& value) {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    CompareLists("clip property", cxx.videoInfo, c.videoInfo, text, differences);
    CompareLists("frame", cxx.frames, c.frames, [](const FrameSeen& f) { return Describe(f); }, differences);
    CompareLists("parity", cxx.parities, c.parities, text, differences);
    const auto pair = [](const std::pair<int, int>& p) {
        return std::to_string(p.first) + " -> " + std::to_string(p.second);
    };
    CompareLists("cache hint", cxx.hintAnswers, c.hintAnswers, pair, differences);
    CompareLists("host query on wrapping", cxx.cacheChildAnswers, c.cacheChildAnswers, pair, differences);
    CompareLists("audio window", cxx.audio, c.audio, [](const AudioSeen& a) { return Describe(a); }, differences);
    CompareLists(
        "source request", cxx.sourceRequests, c.sourceRequests,
        [](const minihost::RecordingClip::Request& r) {
            return std::to_string(static_cast<int>(r.kind)) + "(" + std::to_string(r.first) + ", " +
                   std::to_string(r.second) + ")";
        },
        differences);
    CompareLists("property service call", cxx.propertyCalls, c.propertyCalls, text, differences);
    CompareLists("CheckVersion call", cxx.checkVersionCalls, c.checkVersionCalls, text, differences);
    return differences;
}

}  // namespace gluetest
