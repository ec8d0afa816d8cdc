/*
 * Prints a ramp plan as plain text to a stream, from the clip's data through the call, section
 * tables, retimed length and notes to the lip sync figures. WriteTextReport runs the writers in
 * that fixed order; they share no state but the plan, which they only read, and the stream. Where
 * plan.chain is set, the call, the sections and the lip sync take a chain form, built from
 * plan.ramps in place of the single ramp. Running text goes through WriteWrapped and table cells
 * through Padded, so line breaks and column alignment are settled in those two helpers.
 */
#include "text_report.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "number_text.h"
#include "velocitor/frontend/ease.h"
#include "velocitor/frontend/parameters.h"

namespace velocitor::plan {

namespace {

// The limit for WriteWrapped. The section table isn't checked against it, but at its narrowest
// comes to the same width: 12 for the name and 66 for the eight columns.
constexpr std::size_t kLineWidth = 78;

// Pads with blanks and never cuts: a text as long as the width or longer comes back unchanged,
// with no blank to part it from its neighbour. Callers must therefore choose a width larger than
// the text. "up" at 4 gives two blanks and "up", at -4 "up" and two blanks. Length is counted in
// bytes.
std::string Padded(const std::string& text, int width) {
    // Negative width: left-aligned, as in printf.
    const std::size_t size = static_cast<std::size_t>(width < 0 ? -width : width);
    if (text.size() >= size) return text;
    const std::string fill(size - text.size(), ' ');
    return width < 0 ? text + fill : fill + text;
}

// Words of `text` filled into lines that start with `first` and then
// `rest`.
void WriteWrapped(std::ostream& out, const std::string& text, const std::string& first, const std::string& rest) {
    // Reading word by word folds each run of blanks or line breaks in the text into one space.
    std::istringstream words(text);
    std::string word;
    std::string line = first;
    // The line already holds its prefix, so its own emptiness can't tell whether a word has been
    // placed on it yet.
    bool lineEmpty = true;
    while (words >> word) {
        // The 1 is the space before the word: a line of 70 takes a word of 7, making 78, while one
        // of 8 moves to the next line. A word too long for any line is still written whole,
        // because the first word after a prefix is placed without a check; otherwise a line with
        // nothing but the prefix would come out before it.
        if (!lineEmpty && line.size() + 1 + word.size() > kLineWidth) {
            out << line << '\n';
            line = rest;
            lineEmpty = true;
        }
        if (!lineEmpty) line += ' ';
        line += word;
        lineEmpty = false;
    }
    // Runs for an empty text too, which then prints as the bare prefix.
    out << line << '\n';
}

// A whole rate such as 24 over 1 prints as "24 fps"; any other denominator shows the fraction with
// its decimal value in brackets.
std::string FrameRateText(const ClipDescription& clip) {
    std::string text = std::to_string(clip.fpsNumerator);
    if (clip.fpsDenominator != 1) {
        text += "/" + std::to_string(clip.fpsDenominator) + " (" + Fixed(clip.RealFrameRate(), 3) + ")";
    }
    return text + " fps";
}

void WriteClip(const RampPlan& plan, std::ostream& out) {
    const ClipDescription& clip = plan.clip;
    out << "Clip: " << Frames(clip.frameCount) << " at " << FrameRateText(clip);
    // Shows which fraction a decimal --fps was taken as, since the fraction is what the plan
    // holds.
    if (!clip.fpsDecimal.empty()) {
        out << " (--fps " << clip.fpsDecimal << " read as " << clip.fpsNumerator << '/' << clip.fpsDenominator << ')';
    }
    out << ", " << Fixed(clip.SecondsOfFrames(clip.frameCount), 3) << " s; ";
    if (clip.HasAudio()) {
        out << "audio " << clip.audioRate << " Hz, " << SamplesPerFrame(plan) << " samples per frame\n";
    } else {
        out << "no audio\n";
    }
}

// "[48, 300]" of every ramp's value.
template <typename Value>
std::string ListOf(const RampPlan& plan, Value value) {
    std::string list = "[";
    // The separator depends on r.number being 1 for the first ramp and higher for the rest.
    // `value` must return a std::string, as a plain character pointer couldn't be joined to the
    // separator.
    for (const ChainedRampPlan& r : plan.ramps) list += (r.number > 1 ? ", " : "") + value(r);
    return list + "]";
}

// Needs plan.chain to be set, which WriteCall checks first. The call is printed with the resolved
// values, defaults filled in; chainArguments serves only to tell which of them were defaults. A
// new argument has to be added in both places.
void WriteChainCall(const RampPlan& plan, std::ostream& out) {
    const ResolvedChain& c = *plan.chain;
    // start_multiplier is one value for the whole chain, while the bracketed arguments hold one
    // entry per ramp. No blank stands around "=", so wrapping can't part a name from the start of
    // its value.
    std::string call = std::string(kRampsFunctionName) +
                       "(first_frame=" + ListOf(plan, [](const ChainedRampPlan& r) { return std::to_string(r.ramp.firstFrame); }) +
                       ", last_frame=" + ListOf(plan, [](const ChainedRampPlan& r) { return std::to_string(r.ramp.lastFrame); }) +
                       ", start_multiplier=" + Shortest(c.startMultiplier) +
                       ", full_multiplier=" + ListOf(plan, [](const ChainedRampPlan& r) { return Shortest(r.ramp.fullMultiplier); }) +
                       ", up_seconds=" + ListOf(plan, [](const ChainedRampPlan& r) { return Shortest(r.ramp.upSeconds); }) +
                       ", down_seconds=" + ListOf(plan, [](const ChainedRampPlan& r) { return Shortest(r.ramp.downSeconds); }) +
                       ", end_multiplier=" + ListOf(plan, [](const ChainedRampPlan& r) { return Shortest(r.ramp.endMultiplier); }) +
                       ", ease=" + ListOf(plan, [](const ChainedRampPlan& r) { return "\"" + std::string(NameOfEase(r.ramp.ease)) + "\""; });
    if (!c.scriptVariable.empty()) call += ", script_variable=\"" + c.scriptVariable + "\"";
    call += std::string(", smooth_audio=") + (c.smoothAudio ? "true" : "false") +
            ", blend_frames=" + (c.blendFrames ? "true" : "false") + ")";
    WriteWrapped(out, call, "Call: ", "      ");

    const ChainArguments& a = plan.chainArguments;
    std::vector<std::string> defaulted;
    if (!a.startMultiplier) defaulted.push_back("start_multiplier");
    if (!a.fullMultipliers) defaulted.push_back("full_multiplier");
    if (!a.upSeconds) defaulted.push_back("up_seconds");
    if (!a.downSeconds) defaulted.push_back("down_seconds");
    if (!a.endMultipliers) defaulted.push_back("end_multiplier");
    if (!a.eases) defaulted.push_back("ease");
    if (!a.smoothAudio) defaulted.push_back("smooth_audio");
    if (!a.blendFrames) defaulted.push_back("blend_frames");
    if (!defaulted.empty()) {
        std::string list;
        for (const std::string& name : defaulted) list += (list.empty() ? "" : ", ") + name;
        WriteWrapped(out, list, "Defaults taken: ", "      ");
    }
    std::string lengths;
    for (const ChainedRampPlan& r : plan.ramps) {
        // The std::string around "ramp " is needed: two character pointers can't be added.
        lengths += (r.number > 1 ? "; " : "") + std::string("ramp ") + std::to_string(r.number) + " up " +
                   Frames(r.upFrames) + ", down " + Frames(r.downFrames);
    }
    WriteWrapped(out, lengths, "Ramp lengths at " + std::to_string(c.framesPerSecond) + " fps: ", "      ");
}

// A single ramp is printed here, a chain handed on. As with the chain, values come from the
// resolved ramp and plan.given only decides which names are listed as defaults.
void WriteCall(const RampPlan& plan, std::ostream& out) {
    if (plan.chain) {
        WriteChainCall(plan, out);
        return;
    }
    const ResolvedRamp& r = plan.ramp;
    std::string call = "Velocitor(first_frame=" + std::to_string(r.firstFrame) +
                       ", last_frame=" + std::to_string(r.lastFrame) +
                       ", start_multiplier=" + Shortest(r.startMultiplier) +
                       ", full_multiplier=" + Shortest(r.fullMultiplier) +
                       ", up_seconds=" + Shortest(r.upSeconds) + ", down_seconds=" + Shortest(r.downSeconds);
    // Left out of the call when empty, and not listed among the defaults either.
    if (!r.scriptVariable.empty()) call += ", script_variable=\"" + r.scriptVariable + "\"";
    call += ", end_multiplier=" + Shortest(r.endMultiplier) + ", sync_audio=" + (r.syncAudio ? "true" : "false") +
            ", ease=\"" + std::string(NameOfEase(r.ease)) + "\", smooth_audio=" + (r.smoothAudio ? "true" : "false") +
            ")";
    WriteWrapped(out, call, "Call: ", "      ");

    const GivenArguments& g = plan.given;
    std::vector<std::string> defaulted;
    if (!g.firstFrame) defaulted.push_back("first_frame");
    if (!g.lastFrame) defaulted.push_back("last_frame");
    if (!g.startMultiplier) defaulted.push_back("start_multiplier");
    if (!g.fullMultiplier) defaulted.push_back("full_multiplier");
    if (!g.upSeconds) defaulted.push_back("up_seconds");
    if (!g.downSeconds) defaulted.push_back("down_seconds");
    if (!g.endMultiplier) defaulted.push_back("end_multiplier");
    if (!g.syncAudio) defaulted.push_back("sync_audio");
    if (!g.ease) defaulted.push_back("ease");
    if (!g.smoothAudio) defaulted.push_back("smooth_audio");
    if (!defaulted.empty()) {
        std::string list;
        for (const std::string& name : defaulted) list += (list.empty() ? "" : ", ") + name;
        WriteWrapped(out, list, "Defaults taken: ", "      ");
    }
    out << "Ramp lengths at " << r.framesPerSecond << " fps: up " << Frames(plan.upFrames) << ", down "
        << Frames(plan.downFrames) << "\n";
}

// The cells of one section's row, in column order.
std::vector<std::string> SectionCells(const SectionSummary& s) {
    // Both branches must give eight cells in the same column order, because WriteSectionTable uses
    // a cell's index to reach its width. An empty section has no first or last frame to show, so
    // dashes stand there, with a count of 0 and zero seconds.
    if (s.frameCount == 0) return {"-", "-", "0", "-", "-", "-", "-", Fixed(0.0, 3)};
    return {std::to_string(s.firstOutput), std::to_string(s.lastOutput), std::to_string(s.frameCount),
            std::to_string(s.firstSource), std::to_string(s.lastSource), Fixed(s.firstMultiplier, 4),
            Fixed(s.lastMultiplier, 4),        Fixed(s.seconds, 3)};
}

void WriteSectionTable(const std::array<SectionSummary, kSectionCount>& sections, std::ostream& out) {
    // Columns widen for long numbers (clips of hours, far source frames),
    // always keeping two spaces before each value.
    std::vector<int> widths{8, 7, 7, 8, 7, 10, 9, 10};
    // All rows are measured before anything is printed, so that headings and rows share the final
    // widths. A seven-digit frame number in the second column, for example, widens it from 7 to 9.
    for (const SectionSummary& s : sections) {
        const std::vector<std::string> cells = SectionCells(s);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            widths[i] = std::max(widths[i], static_cast<int>(cells[i].size()) + 2);
        }
    }
    // Each group heading is right-aligned over the sum of the columns it spans, so it stays in
    // place when they widen.
    out << '\n'
        << Padded("section", -12) << Padded("output frames", widths[0] + widths[1] + widths[2])
        << Padded("source frames", widths[3] + widths[4]) << Padded("multiplier", widths[5] + widths[6])
        << Padded("seconds", widths[7]) << '\n'
        << Padded("", -12);
    const char* subheadings[] = {"first", "last", "count", "first", "last", "first", "last"};
    // Seven subheadings for eight columns: "seconds" has none. The bound must match the array
    // above.
    for (std::size_t i = 0; i < 7; ++i) out << Padded(subheadings[i], widths[i]);
    out << '\n';
    for (const SectionSummary& s : sections) {
        out << Padded(std::string(SectionName(s.section)), -12);
        const std::vector<std::string> cells = SectionCells(s);
        for (std::size_t i = 0; i < cells.size(); ++i) out << Padded(cells[i], widths[i]);
        out << (s.frameCount == 0 ? "   (empty)\n" : "\n");
    }
}

// A block of sections per ramp of a chain: its "before" is the stretch
// between the ramp before and this one.
void WriteSections(const RampPlan& plan, std::ostream& out) {
    if (!plan.chain) {
        WriteSectionTable(plan.walk.sections, out);
        return;
    }
    for (const ChainedRampPlan& r : plan.ramps) {
        out << '\n';
        // The starting speed is taken from the ramp's plan, not its arguments, as the chain's call
        // has a start_multiplier only for the chain as a whole.
        WriteWrapped(out,
                     "source frames " + std::to_string(r.ramp.firstFrame) + " to " + std::to_string(r.ramp.lastFrame) +
                         ", speed " + Shortest(r.startMultiplier) + " to " + Shortest(r.ramp.fullMultiplier) + " to " +
                         Shortest(r.ramp.endMultiplier) + ", " + std::string(NameOfEase(r.ramp.ease)) +
                         "; output frames " + std::to_string(r.firstOutput) + " to " + std::to_string(r.lastOutput),
                     "Ramp " + std::to_string(r.number) + ": ", "      ");
        WriteSectionTable(r.sections, out);
    }
}

void WriteRetimedLength(const RampPlan& plan, std::ostream& out) {
    const std::int32_t frames = OutputFrameCount(plan);
    out << "\nRetimed clip: " << Frames(frames) << ", " << Fixed(plan.clip.SecondsOfFrames(frames), 3) << " s";
    if (plan.clip.HasAudio()) {
        // Sound length is worked out from samples, apart from the picture's length above, so the
        // two may differ slightly. The casts keep the fraction: 72000 samples at 48000 Hz are 1.5
        // s, where whole-number division would give 1.
        const double audioSeconds =
            static_cast<double>(AudioSampleCount(plan)) / static_cast<double>(plan.clip.audioRate);
        out << "; " << AudioSampleCount(plan) << " audio samples, " << Fixed(audioSeconds, 3) << " s";
    }
    out << '\n';
}

void WriteNotes(const RampPlan& plan, std::ostream& out) {
    out << "\nNotes:\n";
    if (plan.notes.empty()) out << "  none\n";
    // The second prefix is as wide as the first, so wrapped lines stand under the note's text and
    // not under its dash.
    for (const Note& note : plan.notes) WriteWrapped(out, note.text, "  - ", "    ");
}

std::string OffsetCell(const OffsetExtremes& e, bool lead) {
    if (e.frameCount == 0) return "-";
    return lead ? Fixed(e.leadMs, 1) : Fixed(-e.lagMs, 1);
}

// A chain's sound has the one mode: it follows the picture.
void WriteChainLipSync(const LipSync& sync, std::ostream& out) {
    out << "\nLip sync at the start of each output frame: sound minus picture in ms\n"
        << "(positive: the sound is ahead; half a frame is " << Fixed(sync.halfFrameMs, 1) << " ms),\n"
        << "the sound following the picture\n"
        << Padded("section", -12) << Padded("most ahead", 15) << Padded("most behind", 15) << '\n';
    auto row = [&](const std::string& name, const OffsetExtremes& synced) {
        out << Padded(name, -12) << Padded(OffsetCell(synced, true), 15) << Padded(OffsetCell(synced, false), 15)
            << '\n';
    };
    // One index serves both arrays, so kSectionNames and the sections must keep the same order.
    for (std::size_t i = 0; i < kSectionCount; ++i) row(std::string(kSectionNames[i]), sync.synced.sections[i]);
    row("whole clip", sync.synced.whole);
}

// Without lip sync figures nothing is printed, not even the heading. A single ramp shows both
// audio modes side by side, whichever the call uses, with the call's own mode marked.
void WriteLipSync(const RampPlan& plan, std::ostream& out) {
    if (!plan.lipSync) return;
    const LipSync& sync = *plan.lipSync;
    if (plan.chain) {
        WriteChainLipSync(sync, out);
        return;
    }
    // The mode headings are set 30 apart, the width of one mode's two columns of 15, so each
    // starts over its own pair. "sync_audio=false (this call)" takes 28 of these, which leaves
    // little room for a longer text.
    out << "\nLip sync at the start of each output frame: sound minus picture in ms\n"
        << "(positive: the sound is ahead; half a frame is " << Fixed(sync.halfFrameMs, 1) << " ms)\n"
        << Padded("", -16) << Padded(plan.syncAudio ? "sync_audio=false" : "sync_audio=false (this call)", -30)
        << (plan.syncAudio ? "sync_audio=true (this call)" : "sync_audio=true") << '\n'
        << Padded("section", -12);
    for (int mode = 0; mode < 2; ++mode) out << Padded("most ahead", 15) << Padded("most behind", 15);
    out << '\n';
    auto row = [&](const std::string& name, const OffsetExtremes& own, const OffsetExtremes& synced) {
        out << Padded(name, -12) << Padded(OffsetCell(own, true), 15) << Padded(OffsetCell(own, false), 15)
            << Padded(OffsetCell(synced, true), 15) << Padded(OffsetCell(synced, false), 15) << '\n';
    };
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        row(std::string(kSectionNames[i]), sync.ownTimeline.sections[i], sync.synced.sections[i]);
    }
    row("whole clip", sync.ownTimeline.whole, sync.synced.whole);
}

}  // namespace

// The first two parts start directly with their text, while each later one writes its own line
// break first, so a part that prints nothing leaves no gap behind.
void WriteTextReport(const RampPlan& plan, std::ostream& out) {
    WriteClip(plan, out);
    WriteCall(plan, out);
    WriteSections(plan, out);
    WriteRetimedLength(plan, out);
    WriteNotes(plan, out);
    WriteLipSync(plan, out);
}

}  // namespace velocitor::plan
