// Retimes the typical request through the installed library and checks the
// answers a user would look at first. Exits non-zero on any difference.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <tuple>

#include <velocitor/chain.h>
#include <velocitor/core.h>
#include <velocitor/picture_curve.h>
#include <velocitor/synced_audio.h>

int main() {
    int failures = 0;
    // A failed check is reported and counted without stopping, so one run lists each difference.
    auto expect = [&failures](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "wrong: %s\n", what);
            ++failures;
        }
    };

    const VelocitorCore core(240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000);
    // 48 frames before, a 24-frame ramp up, 36 at full speed, a 24-frame ramp down and 48 after
    // make 180.
    expect(core.outputFrameCount == 180, "output frame count");
    expect(core.outputSampleCount == 360000, "output sample count");
    // Full speed starts at output frame 72 and source frame 84, and each output frame takes the
    // second of its two source frames: 84 + 2 * 28 + 1 = 141.
    const auto [frame, multiplier, section] = core.GetAdjustedFrameProperties(100);
    expect(frame == 141 && multiplier == 2.0 && section == "full speed", "output frame 100");
    expect(core.GetAdjustedSampleNumber(143999) == 167999, "output sample 143999");
    // 24 output frames at an average speed of 1.5 use up 36 source frames.
    expect(CalculateRampInputCount(0, 24, 1.0, 2.0) == 36, "CalculateRampInputCount");
    expect(GetCurrentMultiplier(5, 0, 10, 1.0, 2.0) == 1.5, "GetCurrentMultiplier");
    // Input outside the range is extrapolated, not clamped: 1.0 - 1.0 = 0.0.
    expect(ScaleToRange(-10, 0, 10, 1.0, 2.0) == 0.0, "ScaleToRange");

    // The same ramp eased: output frame 60 shows 62 rather than 63.
    const VelocitorCore smooth(240, 48, 191, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000, RampEase::Smooth);
    expect(smooth.outputFrameCount == 180 && smooth.ease == RampEase::Smooth, "smooth output frame count");
    expect(std::get<0>(smooth.GetAdjustedFrameProperties(60)) == 62, "smooth output frame 60");
    // Halfway up the linear ramp, 12 frames averaging 1.25 have covered 15 source frames: 48 + 15
    // = 63.
    expect(std::get<0>(core.GetAdjustedFrameProperties(60)) == 63, "linear output frame 60");

    const SyncedAudioTimeline synced(core, 48000, 24, 1);
    expect(synced.OutputSampleCount() == 360000, "synced sample count");
    // Sound follows picture: 200000 starts output frame 100, and 282000 starts source frame 141.
    expect(synced.GetAdjustedSampleNumber(200000) == 282000, "synced output sample 200000");

    const PictureCurve curve(core);
    // Midway between 141 and the 143 of output frame 101.
    expect(curve.PositionAt(100.5) == 142.0, "picture curve halfway after output frame 100");

    // Two ramps: the typical one, then slow motion from 300 to 500.
    const VelocitorChain chain(600, 24.0, 1.0, {{48, 191, 2.0, 1.0, 1.0, 1.0}, {300, 500, 0.5, 1.0, 1.0, 1.0}}, 2000);
    expect(chain.OutputFrameCount() == 717, "chain output frame count");
    const auto [chainedFrame, chainedMultiplier, chainedSection] = chain.GetAdjustedFrameProperties(264);
    expect(chainedFrame == 318 && chainedMultiplier == 0.5 && chainedSection == "full speed", "chain frame 264");
    // Source frames between the ramps count towards the first; output frame 240 shows source frame
    // 300, where the second begins.
    expect(chain.GetRampNumber(239) == 1 && chain.GetRampNumber(240) == 2, "chain ramp numbers");
    expect(SyncedAudioTimeline(chain, 48000, 24, 1).OutputSampleCount() == 717 * 2000, "chain sample count");

    // The error crosses the library boundary as std::invalid_argument.
    try {
        // The two ramps need 36 source frames each, but 48 to 100 holds only 53.
        VelocitorCore(240, 48, 100, 24.0, 1.0, 1.0, 1.0, 2.0, 1.0, 2000);
        expect(false, "overlapping ramps accepted");
    } catch (const std::invalid_argument& error) {
        expect(std::string(error.what()).find("at least 73 frames apart") != std::string::npos,
               "overlap message");
    }

    std::printf("velocitor consumer: %d failure(s)\n", failures);
    // The count itself could wrap to 0 as an exit status.
    return failures == 0 ? 0 : 1;
}
