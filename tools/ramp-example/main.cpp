// velocitor-ramp-example: prints where each section of a speed ramp lies in
// the retimed clip and which source frames it plays, using only the ramp
// library. Without arguments it shows the typical request: a 240-frame clip
// at 24 fps with 48 kHz audio, ramped from frame 48 to frame 191 at double
// speed, one second each way.
//
// usage: velocitor-ramp-example --version
//        velocitor-ramp-example [--list]
//        velocitor-ramp-example [--list] frames first last fps up_seconds down_seconds
//                               start full end samples_per_frame
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "velocitor/core.h"

namespace {

// Starts out as the request used when no numbers are given; ParseRequest replaces the values in
// this same order, and main hands them to the core in that order too.
struct Request {
    std::int32_t frames = 240;
    std::int32_t firstFrame = 48;
    std::int32_t lastFrame = 191;
    double framesPerSecond = 24.0;
    double upSeconds = 1.0;
    double downSeconds = 1.0;
    double startMultiplier = 1.0;
    double fullMultiplier = 2.0;
    double endMultiplier = 1.0;
    // Tied to the frame rate above: 48000 samples per second / 24 frames per second = 2000.
    // Nothing here derives one from the other, so the two have to change together.
    std::int64_t samplesPerFrame = 2000;
};

// Takes none or all ten values. False may leave r half overwritten, since the fields before the
// bad one are already stored, so the caller must not use r then.
bool ParseRequest(const std::vector<std::string>& args, Request& r) {
    if (args.empty()) return true;
    if (args.size() != 10) return false;
    // std::stoi, std::stod and std::stoll throw std::invalid_argument for text without a number
    // and std::out_of_range for one that does not fit; both derive from std::exception and end as
    // a plain false.
    try {
        r.frames = std::stoi(args[0]);
        r.firstFrame = std::stoi(args[1]);
        r.lastFrame = std::stoi(args[2]);
        r.framesPerSecond = std::stod(args[3]);
        r.upSeconds = std::stod(args[4]);
        r.downSeconds = std::stod(args[5]);
        r.startMultiplier = std::stod(args[6]);
        r.fullMultiplier = std::stod(args[7]);
        r.endMultiplier = std::stod(args[8]);
        r.samplesPerFrame = std::stoll(args[9]);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

int SourceFrame(const VelocitorCore& core, std::int32_t n) {
    return std::get<0>(core.GetAdjustedFrameProperties(n));
}

// One line per section: its output frames and the source frames shown at
// its first and last output frame.
void PrintSection(const VelocitorCore& core, const char* name, std::int32_t first, std::int32_t last) {
    // Both bounds are included, so a section without frames arrives with last one below first,
    // such as 0 .. -1 for "before" when the ramp starts at output frame 0. Returning here keeps
    // its bounds from being looked up as frames.
    if (last < first) {
        std::printf("  %-10s  %6s\n", name, "empty");
        return;
    }
    std::printf("  %-10s  %6d frames  output %6d .. %-6d  source %6d .. %d\n", name, last - first + 1, first,
                last, SourceFrame(core, first), SourceFrame(core, last));
}

void PrintTimeline(const Request& r, const VelocitorCore& core) {
    std::printf("Velocitor ramp of a %d-frame clip at %g fps (%lld audio samples per frame)\n", r.frames,
                r.framesPerSecond, static_cast<long long>(r.samplesPerFrame));
    std::printf("  first_frame %d, last_frame %d, speeds %g -> %g -> %g, %g s up, %g s down\n\n", r.firstFrame,
                r.lastFrame, r.startMultiplier, r.fullMultiplier, r.endMultiplier, r.upSeconds, r.downSeconds);
    const RampTimeline<std::int32_t>& t = core.frameTimeline;
    // The timeline has no fields for the stretches before and after the ramp, so their bounds come
    // from its neighbours: up to the frame before the ramp up, and from the frame after the ramp
    // down to the last output frame.
    PrintSection(core, "before", 0, t.upStartOut - 1);
    PrintSection(core, "ramp up", t.upStartOut, t.upEndOut);
    PrintSection(core, "full speed", t.fullStartOut, t.fullEndOut);
    PrintSection(core, "ramp down", t.downStartOut, t.downEndOut);
    PrintSection(core, "after", t.downEndOut + 1, core.outputFrameCount - 1);
    std::printf("\n  %d output frames (from %d), %lld output audio samples (from %lld)\n", core.outputFrameCount,
                core.inputFrameCount, static_cast<long long>(core.outputSampleCount),
                static_cast<long long>(core.inputSampleCount));
}

void PrintEveryFrame(const VelocitorCore& core) {
    std::printf("\n  output  source  multiplier  section\n");
    for (std::int32_t n = 0; n < core.outputFrameCount; ++n) {
        const auto [source, multiplier, section] = core.GetAdjustedFrameProperties(n);
        std::printf("  %6d  %6d  %10.6f  %s\n", n, source, multiplier, section.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Leaves out argv[0], the program's name, so that the sizes tested below count real arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args.front() == "--version") {
        std::printf("velocitor-ramp-example %s\n", VELOCITOR_VERSION);
        return 0;
    }
    bool listFrames = false;
    // Recognised in first place only, and removed so that ParseRequest again sees none or ten
    // values. With --list alone the default ramp is listed.
    if (!args.empty() && args.front() == "--list") {
        listFrames = true;
        args.erase(args.begin());
    }
    Request r;
    if (!ParseRequest(args, r)) {
        std::fprintf(stderr,
                     "usage: %s [--list] [frames first last fps up_seconds down_seconds start full end "
                     "samples_per_frame]\n       %s --version\n",
                     argv[0], argv[0]);
        return 2;
    }
    try {
        // Built inside the try, before anything is printed: values rejected with
        // std::invalid_argument give a message and exit code 1, while a malformed command line has
        // already returned 2.
        const VelocitorCore core(r.frames, r.firstFrame, r.lastFrame, r.framesPerSecond, r.upSeconds,
                                 r.downSeconds, r.startMultiplier, r.fullMultiplier, r.endMultiplier,
                                 r.samplesPerFrame);
        PrintTimeline(r, core);
        if (listFrames) PrintEveryFrame(core);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "Velocitor: %s\n", error.what());
        return 1;
    }
    return 0;
}
