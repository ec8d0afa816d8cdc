/*
 * Turns a finished plan into sentences about what may surprise a user: source frames skipped,
 * repeated or out of range, sound that drifts or folds, ramps that meet. Each helper looks at one
 * aspect and appends notes with a fixed kind and a text, or nothing when there is nothing to tell.
 * WriteNotes runs them on one shared vector, so the order of its calls is the order of the notes.
 * Many facts come ready from plan.walk, while blended frames are counted here. Where a single ramp
 * and a chain differ, the helpers test plan.chain before they read the fields of either.
 */
#include "plan_notes.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "number_text.h"
#include "ramp_plan.h"
#include "velocitor/frontend/blend_weights.h"
#include "velocitor/frontend/parameters.h"
#include "velocitor/frontend/smooth_audio.h"

namespace velocitor::plan {

namespace {

// Past this many boundary repeats a single note gives the number left: 8 repeats make five notes
// and a sixth that says 3 more.
constexpr std::size_t kRepeatsListed = 5;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A section as the table shows it: with the ramp whose block holds it when
// there are several.
std::string SectionLabel(const RampPlan& plan, Section section, int block) {
    std::string label = Quoted(SectionName(section));
    // For a chain the block must be the ramp's number counted from 1. For a single ramp it is
    // ignored, so 0 does no harm there.
    if (plan.chain) label += " of ramp " + std::to_string(block);
    return label;
}

std::string FrameRange(std::int32_t first, std::int32_t last) {
    // Both ends are included, and first must not be greater than last.
    if (first == last) return "frame " + std::to_string(first);
    return "frames " + std::to_string(first) + " to " + std::to_string(last);
}

void NoteNarrowedChainFrameRate(const RampPlan& plan, std::vector<Note>& notes) {
    const ClipDescription& clip = plan.clip;
    std::string text = "Frame rate narrowed: the clip plays at " + std::to_string(clip.fpsNumerator) + "/" +
                       std::to_string(clip.fpsDenominator) + " = " + Fixed(clip.RealFrameRate(), 3) +
                       " fps, but the ramp lengths are counted at " + std::to_string(RampFrameRate(plan)) + " fps:";
    for (const ChainedRampPlan& r : plan.ramps) {
        // The separator goes in front of every ramp but the first, which leaves the end of the
        // text free for the full stop added after the loop.
        text += std::string(r.number > 1 ? ";" : "") + " ramp " + std::to_string(r.number) + " up " +
                Shortest(r.ramp.upSeconds) + " s makes " + Frames(r.upFrames) + ", down " +
                Shortest(r.ramp.downSeconds) + " s " + Frames(r.downFrames);
    }
    notes.push_back({"frame_rate_narrowed", text + "."});
}

void NoteNarrowedFrameRate(const RampPlan& plan, std::vector<Note>& notes) {
    const ClipDescription& clip = plan.clip;
    // A rate that divides evenly loses nothing as a whole number, so 24000/1000 gets no note,
    // while 30000/1001 leaves a remainder of 971 and does. The test for 0 must come first because
    // a remainder by 0 is undefined.
    if (clip.fpsDenominator == 0 || clip.fpsNumerator % clip.fpsDenominator == 0) return;
    if (plan.chain) {
        NoteNarrowedChainFrameRate(plan, notes);
        return;
    }
    const std::uint32_t integerRate = plan.ramp.framesPerSecond;
    // Gives each ramp length twice: as the frames counted at the whole rate, and as the time those
    // frames take at the clip's real rate. At 30000/1001, for example, 29 frames play in 0.968 s.
    std::string text = "Frame rate narrowed: the clip plays at " + std::to_string(clip.fpsNumerator) + "/" +
                       std::to_string(clip.fpsDenominator) + " = " + Fixed(clip.RealFrameRate(), 3) +
                       " fps, but the ramp lengths are counted at " + std::to_string(integerRate) +
                       " fps: up_seconds " + Shortest(plan.ramp.upSeconds) + " makes " +
                       Frames(plan.upFrames) + ", which play in " +
                       Fixed(clip.SecondsOfFrames(plan.upFrames), 3) + " s; down_seconds " +
                       Shortest(plan.ramp.downSeconds) + " makes " + Frames(plan.downFrames) + ", " + Fixed(clip.SecondsOfFrames(plan.downFrames), 3) + " s.";
    // One omitted length is enough for this sentence, since a default length is worked out at the
    // whole rate as well.
    if (!plan.given.upSeconds || !plan.given.downSeconds) {
        text += " The default seconds are a quarter of " + Frames(clip.frameCount) + " at " +
                std::to_string(integerRate) + " fps too.";
    }
    notes.push_back({"frame_rate_narrowed", text});
}

void NoteSkippedStart(const RampPlan& plan, std::vector<Note>& notes) {
    const std::int32_t first = plan.walk.firstSource;
    // At 0 nothing was skipped, and a negative first source frame is left to the
    // before_source_start note. With a first source frame of 4, the note names frames 0 to 3.
    if (first <= 0) return;
    std::string text = "Source " + FrameRange(0, first - 1) + (first == 1 ? " is" : " are") + " never shown: ";
    // Output frame 0 belongs to the first ramp's block, so for a chain the front ramp's values
    // decide. This needs plan.ramps to hold at least one ramp.
    const std::int32_t firstFrame = plan.chain ? plan.ramps.front().ramp.firstFrame : plan.ramp.firstFrame;
    const std::int32_t upFrames = plan.chain ? plan.ramps.front().upFrames : plan.upFrames;
    // Only when both are 0 is there neither a part before the ramp nor a ramp up, which is what
    // the first explanation claims. In other cases the note states the mapping without a cause.
    if (firstFrame == 0 && upFrames == 0) {
        text += "first_frame is 0 and the ramp up is shorter than one frame, so output frame 0 already plays at "
                "full speed, from source frame " + std::to_string(first) + ".";
    } else {
        text += "output frame 0 shows source frame " + std::to_string(first) + ".";
    }
    notes.push_back({"frames_skipped_before_ramp", text});
}

void NoteBoundaryRepeats(const RampPlan& plan, std::vector<Note>& notes) {
    const std::vector<BoundaryRepeat>& repeats = plan.walk.boundaryRepeats;
    for (std::size_t i = 0; i < repeats.size() && i < kRepeatsListed; ++i) {
        const BoundaryRepeat& r = repeats[i];
        // r.output is the second of the two showings, so the first is one frame earlier. The
        // sections meet between them: from and fromBlock describe the earlier frame, to and
        // toBlock the later one.
        notes.push_back({"frame_shown_twice",
                         "Source frame " + std::to_string(r.source) + " is shown twice, at output frames " +
                             std::to_string(r.output - 1) + " (" + SectionLabel(plan, r.from, r.fromBlock) + ") and " +
                             std::to_string(r.output) + " (" + SectionLabel(plan, r.to, r.toBlock) + ")."});
    }
    if (repeats.size() > kRepeatsListed) {
        notes.push_back({"frame_shown_twice", std::to_string(repeats.size() - kRepeatsListed) +
                                                  " more source frames are shown twice where sections meet."});
    }
}

void NoteSlowMotion(const RampPlan& plan, std::vector<Note>& notes) {
    // The outer index counts ramp blocks from 0, while SectionLabel expects them from 1, hence the
    // + 1 below. The inner index is the Section value.
    for (std::size_t block = 0; block < plan.walk.repeatsWithinSection.size(); ++block) {
        for (std::size_t i = 0; i < kSectionCount; ++i) {
            const std::int32_t count = plan.walk.repeatsWithinSection[block][i];
            if (count == 0) continue;
            notes.push_back({"slow_motion_repeats",
                             "In " + SectionLabel(plan, static_cast<Section>(i), static_cast<int>(block) + 1) + ", " +
                                 std::to_string(count) + " output frame" + (count == 1 ? " repeats" : "s repeat") +
                                 " the source frame of the output frame before (slow motion)."});
        }
    }
}

void NoteBackwardSteps(const RampPlan& plan, std::vector<Note>& notes) {
    for (const BackwardStep& step : plan.walk.backwardSteps) {
        // The range is passed with toSource first, because after a step back it is the lower
        // number: going from 120 to 118 means that frames 118 to 120 play again.
        notes.push_back({"source_steps_back", "At output frame " + std::to_string(step.output) +
                                                  " the source steps back from frame " +
                                                  std::to_string(step.fromSource) + " to frame " +
                                                  std::to_string(step.toSource) + ": source " +
                                                  FrameRange(step.toSource, step.fromSource) + " play again."});
    }
    // The walk can count more steps than it lists. With 12 counted and 5 listed, one last note
    // speaks of 7 more.
    const std::int32_t unlisted = plan.walk.backwardStepCount - static_cast<std::int32_t>(plan.walk.backwardSteps.size());
    if (unlisted > 0) {
        notes.push_back({"source_steps_back", std::to_string(unlisted) + " more output frames step back."});
    }
}

void NoteOutsideSource(const RampPlan& plan, std::vector<Note>& notes) {
    const std::int32_t lastSource = plan.clip.frameCount - 1;
    const OutsideSource& past = plan.walk.pastEnd;
    if (past.frameCount > 0) {
        // The sum can equal the output length only if the frames past the end run without a gap to
        // the last output frame: 5 frames from output frame 95 in a clip of 100. Otherwise the
        // words "The last" would be wrong and are left out.
        const bool atEnd = past.firstOutput + past.frameCount == OutputFrameCount(plan);
        std::string text;
        if (past.frameCount == 1 && atEnd) {
            text = "The last output frame, " + std::to_string(past.firstOutput) + ", maps to source frame " +
                   std::to_string(past.extremeSource) + ", past the source's last frame, " +
                   std::to_string(lastSource) + ".";
        } else {
            text = std::string(atEnd ? "The last " : "") + std::to_string(past.frameCount) +
                   " output frames, from output frame " + std::to_string(past.firstOutput) +
                   ", map past the source's last frame, " + std::to_string(lastSource) + ", up to source frame " +
                   std::to_string(past.extremeSource) + ".";
        }
        text += std::string(" ") + (plan.chain ? kRampsFunctionName : kFunctionName) +
                " shows the source's last frame there.";
        notes.push_back({"past_source_end", text});
    }
    const OutsideSource& before = plan.walk.beforeStart;
    if (before.frameCount > 0) {
        notes.push_back({"before_source_start",
                         std::to_string(before.frameCount) + " output frames, from output frame " +
                             std::to_string(before.firstOutput) +
                             ", map to source frames before frame 0, down to " +
                             std::to_string(before.extremeSource) + "."});
    }
    // The optional has to be tested before its fields are read. The comparison is strict because
    // playing exactly the last source sample is still inside the audio.
    if (plan.audioEnd && plan.audioEnd->lastOutputSource > plan.audioEnd->lastSourceSample) {
        notes.push_back({"audio_past_source_end",
                         "The last output audio sample, " + std::to_string(plan.audioEnd->lastOutputSample) +
                             ", plays source sample " + std::to_string(plan.audioEnd->lastOutputSource) +
                             ", past the source audio's last sample, " +
                             std::to_string(plan.audioEnd->lastSourceSample) +
                             " (AviSynth+ gives silence there)."});
    }
}

std::string WhereShown(const RampPlan& plan, std::int32_t frame) {
    // This lookup takes the plan, not a core, so the step also carries the block that SectionLabel
    // needs for a chain. The frame must be a real output frame; OffsetText checks for -1 before it
    // calls this.
    const FrameStep step = LookUpFrame(plan, frame);
    return "at output frame " + std::to_string(frame) + ", " + SectionLabel(plan, step.section, step.block);
}

// "up to 67.5 ms behind the picture (at output frame 14000, "after") and up
// to 3.1 ms ahead of it (...)"; the side it never reaches is left out.
std::string OffsetText(const RampPlan& plan, const OffsetExtremes& e) {
    std::string behind;
    std::string ahead;
    if (e.lagFrame >= 0) {
        behind = "up to " + Fixed(e.lagMs, 1) + " ms behind the picture (" + WhereShown(plan, e.lagFrame) + ")";
    }
    if (e.leadFrame >= 0) {
        ahead = "up to " + Fixed(e.leadMs, 1) + " ms ahead of " + (behind.empty() ? "the picture" : "it") + " (" +
                WhereShown(plan, e.leadFrame) + ")";
    }
    if (behind.empty() && ahead.empty()) return "exactly with the picture";
    // At least one of the two is empty here, so joining them gives just the side that exists.
    if (behind.empty() || ahead.empty()) return behind + ahead;
    return behind + " and " + ahead;
}

// Where the audio's own timeline drifts off the picture by more than the
// tolerance, and what sync_audio=true does instead.
void NoteLipSync(const RampPlan& plan, std::vector<Note>& notes) {
    if (!plan.lipSync) return;
    const LipSync& sync = *plan.lipSync;
    // Starts with a semicolon and ends with a full stop, so it has to close the sentence it is
    // added to; further text must begin a new one.
    const std::string halfFrame =
        "; half a frame, by which the picture itself is rounded, is " + Fixed(sync.halfFrameMs, 1) + " ms.";
    // A chain has no other audio mode to compare with, so its note is always given and recommends
    // nothing.
    if (plan.chain) {
        notes.push_back({"lip_sync", "Lip sync: the sound follows the picture and runs " +
                                         OffsetText(plan, sync.synced.whole) + halfFrame});
        return;
    }
    if (plan.syncAudio) {
        std::string text = "Lip sync: with sync_audio=true the sound runs " + OffsetText(plan, sync.synced.whole) +
                           halfFrame;
        // With syncing already on, the recommendation test serves to show what the choice gains:
        // the other mode is described only where it would be clearly worse.
        if (sync.RecommendSync()) {
            text += " On its own timeline (sync_audio=false) it would run " + OffsetText(plan, sync.ownTimeline.whole) +
                    ".";
        }
        notes.push_back({"lip_sync", text});
        return;
    }
    // The own timeline gets a note only when switching helps. With 67.5 ms against 20.8 ms it
    // does. With 20.8 ms in both modes the 20 ms tolerance is passed, but the required gain of 1
    // ms is not reached, so nothing is said.
    if (!sync.RecommendSync()) return;
    notes.push_back({"lip_sync",
                     "Lip sync: on its own timeline (sync_audio=false) the sound runs " +
                         OffsetText(plan, sync.ownTimeline.whole) +
                         "; broadcast practice tolerates about 45 ms behind and 15 ms ahead. With sync_audio=true it "
                         "runs " +
                         OffsetText(plan, sync.synced.whole) + halfFrame + " Use sync_audio=true."});
}

// Which audio mode the call uses and what smooth_audio does for it: picked
// samples fold everything above the output's Nyquist frequency over the
// speed back into the audible band; smooth ones filter it out.
void NoteAudioMode(const RampPlan& plan, std::vector<Note>& notes) {
    if (!plan.clip.HasAudio()) return;
    // 0 where the picture's timeline could not be built (its length beyond
    // 64 bits): nothing is said about speeds then.
    const double fastest = plan.syncedAudio.SteepestSlope();
    // Half the sample rate, in kHz: 48000 gives 24. Dividing by a double keeps the fraction, so
    // 44100 gives 22.05.
    const double nyquistKhz = plan.clip.audioRate / 2000.0;
    // Call this only where fastest is above 1, as both uses do: it divides by fastest, which may
    // be 0. At 48000 Hz and a fastest speed of 4x it names 24 / 4 = 6 kHz.
    const auto above = [&] {
        return " Source sound above " + Trimmed(nyquistKhz / fastest, 1) + " kHz (the output's Nyquist frequency, " +
               Trimmed(nyquistKhz, 2) + " kHz, over the sound's fastest speed, " + Trimmed(fastest, 2) + "x)";
    };
    if (SmoothsAudio(plan)) {
        std::string text =
            "Audio: smooth_audio=true, band-limited sound that follows the picture as with sync_audio=true: each "
            "output sample is the source's sound at the picture's exact position, reconstructed between the source "
            "samples, and the pitch follows the speed.";
        // Beyond the filter's limit there are two borders instead of one. With a limit of 16x, for
        // example, a fastest speed of 32x and a 48000 Hz clip, sound above 24 / 16 = 1.5 kHz is
        // filtered out, and sound from 24 / 32 = 0.75 kHz up to 1.5 kHz folds back where the speed
        // passes the limit. Three decimals are used because these borders can be low.
        if (fastest > velocitor::kSmoothKernelMostWidening) {
            const double widest = velocitor::kSmoothKernelMostWidening;
            text += " The sound's fastest speed, " + Trimmed(fastest, 2) + "x, is beyond " + Trimmed(widest, 0) +
                    "x, the most the filter widens for: source sound above " + Trimmed(nyquistKhz / widest, 3) +
                    " kHz is filtered out, and from " + Trimmed(nyquistKhz / fastest, 3) +
                    " kHz up to that it folds back into the audible band where the speed passes " +
                    Trimmed(widest, 0) + "x.";
        } else if (fastest > 1.0) {
            text += above() + " is filtered out where it would fold back into the audible band.";
        }
        notes.push_back({"audio_mode", text});
        return;
    }
    // The chain is tested first because its sound follows the picture whatever plan.syncAudio
    // holds.
    std::string text = std::string("Audio: picked samples on ") +
                       (plan.chain       ? "the picture's timeline (as always for VelocitorRamps)"
                        : plan.syncAudio ? "the picture's timeline (sync_audio=true)"
                                         : "the audio's own timeline (sync_audio=false)") +
                       ": every output sample is one unchanged source sample.";
    // At normal speed or slower, no source sound ends up above the output's Nyquist frequency, so
    // there is nothing to warn about. A fastest speed of 0, for a timeline that was not built,
    // skips this too.
    if (fastest > 1.0) {
        text += above() + " folds back into the audible band, and inside a ramp the picking jitters by up to half a "
                          "sample.";
    }
    text += " smooth_audio=true gives band-limited sound that follows the picture.";
    notes.push_back({"audio_mode", text});
}

// Without an audio rate the plan is silent about sound, which is easy to
// miss when the rate was simply forgotten.
// With blend_frames: how many output frames are blends and how wide they
// get; the widest costs that many source frames of the filters before.
void NoteBlendedFrames(const RampPlan& plan, std::vector<Note>& notes) {
    if (!BlendsFrames(plan)) return;
    std::int32_t blended = 0;
    std::size_t widest = 1;
    std::int32_t widestAt = 0;
    // Works out the weights of every output frame again, so the cost grows with the length of the
    // clip. Since widest starts at 1 and the comparison is strict, widestAt is the first frame
    // with the largest blend, and it means something only once widest is above 1.
    for (std::int32_t n = 0; n < OutputFrameCount(plan); ++n) {
        const std::size_t count = BlendWeightsOf(CurveOf(plan), n, plan.clip.frameCount).count;
        if (count > 1) ++blended;
        if (count > widest) {
            widest = count;
            widestAt = n;
        }
    }
    const std::int32_t frames = OutputFrameCount(plan);
    std::string text = "blend_frames: " + std::to_string(blended) + " of " + Frames(frames) + " blend " +
                       (widest > 1 ? "2 to " + std::to_string(widest) : std::string("several")) +
                       " source frames (column frames_blended)";
    if (widest > 1) text += ", the most at output frame " + std::to_string(widestAt);
    text += "; the other " + std::to_string(frames - blended) + " show one source frame unchanged.";
    // Replaces the whole text: without any blend, widest is still 1, and the sentence built above
    // would speak of blends that do not exist.
    if (blended == 0) text = "blend_frames: every output frame shows one source frame unchanged (speed 1 on whole frames).";
    notes.push_back({"blended_frames", text});
}

// A ramp that starts on the first frame the ramp before plays on to, with
// no ramp up: Velocitor's rule for a ramp on its clip's first frame raises
// its upEndIn to that frame, so its full speed starts round(F) frames on and
// the frames between are never shown.
void NoteAdjacentRamps(const RampPlan& plan, std::vector<Note>& notes) {
    if (!plan.chain) return;
    const std::vector<ChainPiece>& pieces = plan.chain->chain.Pieces();
    // Starts at the second piece, because the first has no ramp before it.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const RampTimeline<std::int32_t>& t = pieces[i].core.frameTimeline;
        // The piece's own timeline counts from 0 at its inputStart, so an upStartIn of 0 means
        // that the ramp begins on the piece's first frame. An upEndOut at or after upStartOut
        // means there is at least one ramp up frame, and then no jump needs explaining.
        if (t.upStartIn != 0 || t.upEndOut >= t.upStartOut) continue;
        const std::int32_t from = pieces[i].inputStart;
        // Adding the piece's start turns its own frame number into one of the clip. A piece that
        // starts at 200 with fullStartIn 4 reaches full speed at source frame 204, and frames 200
        // to 203 are reported as never shown.
        const std::int32_t full = from + t.fullStartIn;
        notes.push_back({"adjacent_ramp_without_ramp_up",
                         "Ramp " + std::to_string(i + 1) + " starts on frame " + std::to_string(from) +
                             ", the first frame after ramp " + std::to_string(i) +
                             ", with no ramp up: its full speed starts at source frame " + std::to_string(full) +
                             (full > from ? ", and source " + FrameRange(from, full - 1) +
                                                (full - from == 1 ? " is" : " are") + " never shown"
                                          : "") +
                             "."});
    }
}

void NoteNoAudio(const RampPlan& plan, std::vector<Note>& notes) {
    // Speaks up only when the rate was left out. A clip without audio whose audioRateOmitted is
    // false gets no note.
    if (plan.clip.HasAudio() || !plan.clip.audioRateOmitted) return;
    notes.push_back({"no_audio",
                     "No audio was planned: the clip was described without --audio-rate. With --audio-rate 48000 "
                     "(or the clip's own rate) the plan adds the retimed audio length, the source sample heard at "
                     "the start of every output frame, how far the sound runs ahead of or behind the picture, and "
                     "any sound that would play past the end of the source's audio."});
}

}  // namespace

// The helpers read plan.walk, plan.syncedAudio, plan.lipSync and plan.audioEnd, so these must be
// filled in before this call. An empty lipSync or audioEnd only means that the notes based on it
// are missing.
std::vector<Note> WriteNotes(const RampPlan& plan) {
    std::vector<Note> notes;
    NoteNarrowedFrameRate(plan, notes);
    NoteSkippedStart(plan, notes);
    NoteAdjacentRamps(plan, notes);
    NoteBoundaryRepeats(plan, notes);
    NoteSlowMotion(plan, notes);
    NoteBackwardSteps(plan, notes);
    NoteOutsideSource(plan, notes);
    NoteLipSync(plan, notes);
    NoteAudioMode(plan, notes);
    NoteNoAudio(plan, notes);
    NoteBlendedFrames(plan, notes);
    return notes;
}

}  // namespace velocitor::plan
