// Where a file's sound ends before its picture, velocitor-retime's computed
// sound (--audio smooth, keep-pitch) goes on in true silence. For unsigned
// 8-bit samples that is 128: the host's zero bytes, which picked samples
// copy as the plugin's do, would be -1.0, a full-scale step at the sound's
// end and a constant offset after it.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "retime_files.h"

namespace tooltest {
namespace {

constexpr int kRate = 48000;

struct SilenceCase {
    std::string audio;
    std::int64_t settled;  // output samples after the sound's end left to the mode's own reach
};

void PrintTo(const SilenceCase& c, std::ostream* out) { *out << c.audio; }

std::vector<SilenceCase> Cases() {
    std::vector<SilenceCase> cases = {{"smooth", 100}};
#ifdef VELOCITOR_WITH_RUBBERBAND
    cases.push_back({"keep-pitch", kRate / 10});
#endif
    return cases;
}

class RetimedSilence : public testing::TestWithParam<SilenceCase> {};

TEST_P(RetimedSilence, UnsignedSoundEndsInTrueSilence) {
    const SilenceCase& c = GetParam();
    ScratchFolder folder;
    const std::string input = folder.File("input.mkv");
    // Three seconds of picture, one of sound: a tone at 1/8 of full scale in
    // 8-bit samples.
    RunFfmpeg({"-f", "lavfi", "-i", "color=c=gray:size=32x8:rate=24:duration=2.98", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=48000:duration=1", "-pix_fmt", "gray", "-c:v",
               "ffv1", "-c:a", "pcm_u8", input});
    ASSERT_FALSE(HasFatalFailure());
    // Normal speed up to frame 24, one second in, where the sound ends.
    const std::string output = folder.File("output.mkv");
    const ProcessResult run = RunRetime({input, output, "--quiet", "--audio", c.audio, "--video-codec", "ffv1",
                                         "--audio-codec", "pcm_u8", "--first_frame", "24", "--last_frame", "71",
                                         "--full_multiplier", "2", "--up_seconds", "0.5", "--down_seconds", "0.5"});
    ASSERT_TRUE(run.exited && run.exitCode == 0) << Describe(run);

    const std::string raw = folder.File("output.u8");
    RunFfmpeg({"-i", output, "-map", "0:a:0", "-f", "u8", "-ac", "1", raw});
    const std::vector<std::uint8_t> samples = [&raw] {
        std::FILE* file = std::fopen(raw.c_str(), "rb");
        std::vector<std::uint8_t> bytes;
        for (int byte; file && (byte = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(byte));
        if (file) std::fclose(file);
        return bytes;
    }();
    ASSERT_GT(samples.size(), static_cast<std::size_t>(kRate + c.settled));
    // The tone is there before its end...
    int loud = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRate); ++i) loud += samples[i] > 136 || samples[i] < 120;
    EXPECT_GT(loud, kRate / 4);
    // ...and silence after it.
    for (std::size_t i = kRate + static_cast<std::size_t>(c.settled); i < samples.size(); ++i) {
        ASSERT_EQ(samples[i], 128) << "output sample " << i << " of " << samples.size();
    }
}

INSTANTIATE_TEST_SUITE_P(ComputedSound, RetimedSilence, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SilenceCase>& info) {
                             std::string name;
                             for (char ch : info.param.audio) {
                                 if (ch != '-') name += ch;
                             }
                             return name;
                         });

}  // namespace
}  // namespace tooltest
