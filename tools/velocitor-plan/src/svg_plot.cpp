/*
 * Draws a ramp plan as one SVG page: a column per window of output frames, with a source-frame
 * panel over a multiplier panel, shaded section bands and a time axis, and one legend below. The
 * constructor of SvgPlotWriter does the measuring, and Write then emits elements from the stored
 * positions. Layout order matters: tick and level labels set a plot's edges, the edges set its
 * horizontal scale, that scale places the section labels, and the rows these need set the page's
 * heights. SVG paints in document order, so backgrounds are written before the lines and labels
 * that lie on them.
 */
#include "svg_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "number_text.h"
#include "velocitor/frontend/ease.h"
#include "velocitor/frontend/parameters.h"
#include "text_metrics.h"

namespace velocitor::plan {

namespace {

// Page layout in SVG user units (pixels at 100 %). Everything that holds
// text is sized from the text's measured width; the numbers here are the
// fixed parts.
constexpr double kWidthOneColumn = 960;
constexpr double kWidthTwoColumns = 1400;
constexpr double kPageMargin = 12;
constexpr double kAxisTitleRoom = 28;    // the rotated axis title left of the tick labels
constexpr double kTickLabelGap = 8;
constexpr double kReferenceLabelGap = 6;
constexpr double kLeastRightMargin = 24;  // half the widest frame tick label still fits
constexpr double kColumnGap = 24;
constexpr double kLabelStripHeight = 34;  // section labels that fit their band
constexpr double kRaisedRowHeight = 32;   // each row of section labels that do not
constexpr double kSourcePanelHeight = 330;
constexpr double kMultiplierPanelHeight = 150;
constexpr double kLineGap = 4;

constexpr double kTitleSize = 15;
constexpr double kTextSize = 12;
constexpr double kSmallSize = 11;
constexpr double kAxisTitleSize = 13;

// CollectFrames divides the window's frame count by this and rounds down to get its stride: 10,000
// frames give a stride of 2 and about 5000 points.
constexpr std::size_t kMostPlottedFrames = 4000;
constexpr double kLeastMarkedFrameWidth = 3;  // pixels per output frame for one marker each
// A limit per column: after the first 500 steps back no more triangles are stored, though the
// frames after them are still compared and drawn.
constexpr std::size_t kMostStepBackMarkers = 500;

// Indexed by the value of the Section enumerator, so the colours must stand in the order of that
// enum, one for each section.
constexpr std::array<const char*, kSectionCount> kSectionFills{"#e4e4e4", "#cfe2f6", "#fbdcc0", "#d3ecd1",
                                                               "#e6dcf3"};
constexpr const char* kSourceStroke = "#1c4587";
constexpr const char* kMultiplierStroke = "#b3411c";
constexpr const char* kStepBackFill = "#d0102a";

std::string EscapedXml(const std::string& text) {
    // A single pass over the characters, so the ampersand of an inserted entity is not escaped
    // again. The bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
    std::string result;
    for (char c : text) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            case '"': result += "&quot;"; break;
            default: result += c;
        }
    }
    return result;
}

std::string FrameRateText(const ClipDescription& clip) {
    // A whole rate prints as "25 fps". A fractional one shows the fraction and its value: 24000
    // over 1001 becomes "24000/1001 fps (23.976)".
    if (clip.fpsDenominator == 1) return std::to_string(clip.fpsNumerator) + " fps";
    return std::to_string(clip.fpsNumerator) + "/" + std::to_string(clip.fpsDenominator) + " fps (" +
           Fixed(clip.RealFrameRate(), 3) + ")";
}

std::string Number(double v) { return Fixed(v, 2); }

// Linear map of a data interval onto a pixel interval.
struct Scale {
    double domainLow = 0;
    double domainHigh = 1;
    // rangeLow is the pixel where domainLow lands, not the smaller of the two pixels. The vertical
    // scales put the panel's bottom edge here, because y grows downwards in SVG.
    double rangeLow = 0;
    double rangeHigh = 1;

    double operator()(double v) const {
        // An empty domain would divide by zero, so every value maps to rangeLow.
        if (domainHigh == domainLow) return rangeLow;
        return rangeLow + (v - domainLow) / (domainHigh - domainLow) * (rangeHigh - rangeLow);
    }
};

// A round step (1, 2 or 5 times a power of ten, at least minStep) that cuts
// the span into at most about `target` pieces.
double NiceStep(double span, double target, double minStep) {
    // The negated comparisons also catch NaN. Beyond this line the span is positive, which log10
    // needs.
    if (!(span > 0) || !(target >= 1)) return std::max(minStep, 1.0);
    // A span of 1000 with a target of 8 gives raw 125 and power 100; 100 is too small, so the step
    // is 200 and the span is cut into 5 pieces. If raw exceeds five times the power, the step
    // stays at the next power of ten.
    const double raw = span / target;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10;
    for (double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * power) {
            step = factor * power;
            break;
        }
    }
    // The minimum is applied last. Four source frames at a target of 8 would give a step of 0.5,
    // but frames are whole, so a minStep of 1 turns it into 1.
    return std::max(step, minStep);
}

std::vector<double> Ticks(double low, double high, double step) {
    std::vector<double> ticks;
    // Starts at the first multiple of step at or above low. The small tolerance keeps a last tick
    // that repeated addition has pushed just past high. The step must be greater than zero, or the
    // loop would not end.
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

std::string TickText(double v, double step) {
    // Gives as many decimals as the step needs: 200 needs none, 0.5 one and 0.01 two. The tiny
    // subtraction stops a logarithm that comes out just above a whole number from adding a
    // decimal.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return Fixed(v, decimals);
}

// A step for ticks along a horizontal axis of `width` pixels whose labels
// are at most `labelWidth` wide: as many as fit with room between them, at
// most ten.
double HorizontalStep(double span, double width, double labelWidth, double minStep) {
    // Each label gets 24 pixels of room besides its own width. On 800 pixels, labels 30 wide would
    // fit 14 times, which the clamp cuts to 10. Its lower bound of 1 keeps the target valid for
    // NiceStep when not even one label fits.
    const double fitting = std::floor(width / (labelWidth + 24));
    return NiceStep(span, std::clamp(fitting, 1.0, 10.0), minStep);
}

// One output frame of a column with what it shows.
struct PlottedFrame {
    // The two flags below are never both true, and both stay false for output frame 0, which has
    // no frame before it.
    FrameStep step;
    bool repeat = false;    // the same source frame as the output frame before
    bool stepBack = false;  // an earlier source frame than the output frame before
};

// A section label: its name and length, drawn in its band or, where the
// band is too narrow, in a row above with a leader line to the band.
struct SectionLabel {
    std::string name;
    std::string length;
    double bandCentre = 0;
    double centre = 0;
    double width = 0;
    int row = -1;  // -1: in the band's strip; 0, 1, ...: raised rows upwards
};

// One window of output frames, drawn as a source panel over a multiplier
// panel.
struct Column {
    FrameWindow window;
    double left = 0;   // the column's share of the page
    double right = 0;
    double plotLeft = 0;
    double plotRight = 0;
    std::vector<PlottedFrame> frames;  // the frames drawn, in order
    // Like repeatCount, gathered over every frame of the window and not just over those kept in
    // frames, so thinning a long window does not hide a step back.
    std::vector<PlottedFrame> stepsBack;
    std::int32_t repeatCount = 0;
    bool markFrames = false;
    double markerRadius = 2.5;
    // The three scales map output frames, source frames and multipliers to pixels. LayOutColumn
    // sets their domains, but y and m get their pixel ranges later in LayOutPage, once the panels'
    // heights on the page are known.
    Scale x;
    Scale y;
    Scale m;
    double sourceStep = 1;
    double multiplierStep = 1;
    double frameStep = 1;
    std::vector<SectionLabel> labels;
};

// A band of the plot: a section of the ramp, or of one ramp of a chain,
// named as its label says it.
struct PlotSection {
    SectionSummary summary;
    std::string name;
};

std::vector<PlotSection> SectionsToPlot(const RampPlan& plan) {
    std::vector<PlotSection> sections;
    if (!plan.chain) {
        for (const SectionSummary& s : plan.walk.sections) sections.push_back({s, std::string(SectionName(s.section))});
        return sections;
    }
    for (const ChainedRampPlan& r : plan.ramps) {
        for (const SectionSummary& s : r.sections) {
            // Between two ramps the next one's "before" plays.
            const bool between = s.section == Section::Before && r.number > 1;
            // The "before" section of ramp 2 is named "between 1 and 2". Other sections, and that
            // of ramp 1, get their plain name followed by the ramp's number.
            const std::string name = between ? "between " + std::to_string(r.number - 1) + " and " +
                                                   std::to_string(r.number)
                                             : std::string(SectionName(s.section)) + " " + std::to_string(r.number);
            sections.push_back({s, name});
        }
    }
    return sections;
}

// The output frames of a window that are drawn: all of them for a short
// window; an even spread of a long one, keeping the ends of every section
// so the corners stay sharp. Steps back are found over every frame.
void CollectFrames(const RampPlan& plan, Column& c) {
    const FrameWindow& w = c.window;
    const std::int32_t count = w.FrameCount();
    const std::int32_t stride =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(static_cast<std::size_t>(count) / kMostPlottedFrames));
    std::vector<std::int32_t> kept;
    for (const PlotSection& section : SectionsToPlot(plan)) {
        const SectionSummary& s = section.summary;
        // An empty section has no ends worth keeping.
        if (s.frameCount == 0) continue;
        for (std::int32_t n : {s.firstOutput, s.lastOutput}) {
            if (w.Contains(n)) kept.push_back(n);
        }
    }
    // Sorted because the loop below passes through this list once with a cursor that just moves
    // forward. A section of one frame enters that frame twice, which does no harm: the cursor
    // steps over entries below n.
    std::sort(kept.begin(), kept.end());
    std::optional<std::int32_t> previousSource;
    // Looks up the frame before the window, so that the window's first frame can be recognised as
    // a repeat or a step back too.
    if (w.first > 0) previousSource = LookUpFrame(plan, w.first - 1).source;
    auto nextKept = kept.begin();
    for (std::int32_t n = w.first; n <= w.last; ++n) {
        PlottedFrame f{LookUpFrame(plan, n)};
        if (previousSource) {
            f.repeat = f.step.source == *previousSource;
            f.stepBack = f.step.source < *previousSource;
        }
        // Updated for every output frame, drawn or not, so the flags compare true neighbours and
        // not neighbours in the thinned list.
        previousSource = f.step.source;
        if (f.repeat) ++c.repeatCount;
        if (f.stepBack && c.stepsBack.size() < kMostStepBackMarkers) c.stepsBack.push_back(f);
        while (nextKept != kept.end() && *nextKept < n) ++nextKept;
        // The stride counts from the window's start, so the first frame is kept in any case. With
        // a stride of 2, a section end at offset 7 is kept although 7 is odd.
        const bool keep = (n - w.first) % stride == 0 || n == w.last || (nextKept != kept.end() && *nextKept == n);
        if (keep) c.frames.push_back(f);
    }
}

// Holds references to the plan and the range, so both must outlive the writer. The constructor
// completes the whole layout. Write appends to out_, so a second call on the same writer would
// return the first document followed by another.
class SvgPlotWriter {
public:
    SvgPlotWriter(const RampPlan& plan, const ResolvedRange& range) : plan_(plan), range_(range) {
        width_ = range.windows.size() > 1 ? kWidthTwoColumns : kWidthOneColumn;
        // What remains of the width after the margins and the gaps is divided evenly. Two windows
        // on 1400 pixels leave 1400 - 24 - 24 = 1352, so each column is 676 wide; a single window
        // on 960 gets 936.
        const double share = (width_ - 2 * kPageMargin - kColumnGap * static_cast<double>(range.windows.size() - 1)) /
                             static_cast<double>(range.windows.size());
        for (std::size_t i = 0; i < range.windows.size(); ++i) {
            Column c;
            c.window = range.windows[i];
            c.left = kPageMargin + static_cast<double>(i) * (share + kColumnGap);
            c.right = c.left + share;
            CollectFrames(plan, c);
            columns_.push_back(std::move(c));
        }
        // The highest multiplier over all columns has to be known before any column is laid out,
        // so that the multiplier panels share one scale and can be compared by eye.
        double multiplierHigh = 0;
        for (const Column& c : columns_) {
            for (const PlottedFrame& f : c.frames) multiplierHigh = std::max(multiplierHigh, f.step.multiplier);
        }
        // Leaves a tenth of headroom and ends the axis on a tick. A highest multiplier of 2 gives
        // 2.2, a raw step of 0.55 and a step of 1, so the axis runs from 0 to 3. If every
        // multiplier is 0, it runs from 0 to 1.
        multiplierStep_ = NiceStep(multiplierHigh * 1.1, 4, 0.01);
        multiplierHigh_ = std::max(std::ceil(multiplierHigh * 1.1 / multiplierStep_), 1.0) * multiplierStep_;
        // Columns come before the page, because the number of raised label rows they need decides
        // how far down the panels start.
        for (Column& c : columns_) LayOutColumn(c);
        LayOutPage();
    }

    std::string Write() {
        out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width_) << "\" height=\""
             << Number(height_) << "\" viewBox=\"0 0 " << Number(width_) << ' ' << Number(height_)
             << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"" << kTextSize << "\">\n"
             << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        WriteHeading();
        for (const Column& c : columns_) {
            if (columns_.size() > 1) {
                Text((c.left + c.right) / 2, captionBaseline_,
                     "output frames " + std::to_string(c.window.first) + " to " + std::to_string(c.window.last),
                     "middle", kAxisTitleSize, " font-weight=\"bold\"");
            }
            // The bands must come first: they are opaque and would cover the grid, the curves and
            // the markers of the panels.
            WriteSectionBands(c);
            WriteSourcePanel(c);
            WriteMultiplierPanel(c);
            WriteTimeAxis(c);
        }
        WriteLegend();
        out_ << "</svg>\n";
        return out_.str();
    }

private:
    // Reference levels of the source panel: first_frame, last_frame and the
    // source's last frame, where they lie inside the column's source range.
    struct Level {
        double source;
        std::string label;
    };

    std::vector<Level> Levels(const Column& c) const {
        const std::int32_t lastSource = plan_.clip.frameCount - 1;
        std::vector<Level> levels;
        // Set when a ramp's last_frame is also the clip's last frame, so that the same line does
        // not get two labels.
        bool lastSourceNamed = false;
        if (plan_.chain) {
            // Each ramp's first and last frame, by the ramp's number.
            for (const ChainedRampPlan& r : plan_.ramps) {
                const std::string number = std::to_string(r.number);
                levels.push_back({static_cast<double>(r.ramp.firstFrame),
                                  number + ": first_frame " + std::to_string(r.ramp.firstFrame)});
                levels.push_back({static_cast<double>(r.ramp.lastFrame),
                                  number + ": last_frame " + std::to_string(r.ramp.lastFrame)});
                lastSourceNamed = lastSourceNamed || r.ramp.lastFrame == lastSource;
            }
        } else {
            const ResolvedRamp& r = plan_.ramp;
            levels = {{static_cast<double>(r.firstFrame), "first_frame " + std::to_string(r.firstFrame)},
                      {static_cast<double>(r.lastFrame), "last_frame " + std::to_string(r.lastFrame)}};
            lastSourceNamed = lastSource == r.lastFrame;
        }
        if (!lastSourceNamed) {
            levels.push_back({static_cast<double>(lastSource), "last source frame " + std::to_string(lastSource)});
        }
        std::vector<Level> inside;
        for (const Level& l : levels) {
            // Relies on the source range of the column, so the domain of c.y must be set before
            // this method is called. Levels exactly on either edge count as inside.
            if (l.source >= c.y.domainLow && l.source <= c.y.domainHigh) inside.push_back(l);
        }
        return inside;
    }

    // Scales and tick steps of a column, and its plot's left and right edges
    // from the widths of the tick and level labels beside it.
    void LayOutColumn(Column& c) {
        // A window over the whole output shows the whole source range, including frames at its
        // ends that the ramp may not reach. Other windows take their range from the drawn frames,
        // and the extreme starting values give way to the first of these.
        const bool whole = c.window.first == 0 && c.window.last == OutputFrameCount(plan_) - 1;
        double sourceLow = whole ? 0 : std::numeric_limits<double>::max();
        double sourceHigh = whole ? std::max(plan_.clip.frameCount - 1, 1) : std::numeric_limits<double>::lowest();
        for (const PlottedFrame& f : c.frames) {
            sourceLow = std::min<double>(sourceLow, f.step.source);
            sourceHigh = std::max<double>(sourceHigh, f.step.source);
        }
        // Keeps a nearly still window from becoming a flat axis. If source frame 100 is shown
        // throughout, the range becomes 98 to 102.
        if (sourceHigh - sourceLow < 4) {
            sourceLow -= 2;
            sourceHigh += 2;
        }
        c.sourceStep = NiceStep(sourceHigh - sourceLow, 8, 1);
        // Rounds outwards to whole steps, so that both ends of the axis carry a tick. A range of
        // 130 to 870 gets a step of 100 and becomes 100 to 900.
        sourceHigh = std::ceil(sourceHigh / c.sourceStep) * c.sourceStep;
        sourceLow = std::floor(sourceLow / c.sourceStep) * c.sourceStep;
        c.y = {sourceLow, sourceHigh, 0, 1};  // pixel range set with the page
        c.m = {0, multiplierHigh_, 0, 1};
        c.multiplierStep = multiplierStep_;

        // The widest tick label of both panels counts, because the two share plotLeft and have to
        // line up frame by frame.
        double tickLabelWidth = 0;
        for (double t : Ticks(c.y.domainLow, c.y.domainHigh, c.sourceStep)) {
            tickLabelWidth = std::max(tickLabelWidth, TextWidth(TickText(t, c.sourceStep), kTextSize));
        }
        for (double t : Ticks(c.m.domainLow, c.m.domainHigh, c.multiplierStep)) {
            tickLabelWidth = std::max(tickLabelWidth, TextWidth(TickText(t, c.multiplierStep), kTextSize));
        }
        c.plotLeft = c.left + kAxisTitleRoom + tickLabelWidth + kTickLabelGap;
        double levelWidth = 0;
        for (const Level& l : Levels(c)) levelWidth = std::max(levelWidth, TextWidth(l.label, kTextSize));
        // The level labels stand to the right of the plot but inside the column, so the widest one
        // that will be drawn sets the margin. Without wide labels the fixed minimum holds.
        c.plotRight = c.right - std::max(kLeastRightMargin, levelWidth + kReferenceLabelGap + 4);

        // The domain ends one past the last frame, because every output frame owns a slot from n
        // to n + 1. A window of 100 to 199 thus has 100 slots, and its last frame is as wide as
        // the others.
        c.x = {static_cast<double>(c.window.first), static_cast<double>(c.window.last) + 1.0, c.plotLeft, c.plotRight};
        const double plotWidth = c.plotRight - c.plotLeft;
        const double frameWidth = plotWidth / c.window.FrameCount();
        // With 200 frames on 800 pixels a slot is 4 pixels wide, so the frames get markers, and
        // 0.3 times 4 is raised to the smallest radius of 1.5. Below 3 pixels per frame just the
        // line is drawn.
        c.markFrames = frameWidth >= kLeastMarkedFrameWidth;
        c.markerRadius = std::clamp(frameWidth * 0.3, 1.5, 2.5);
        // The axis runs to one past the last frame, and that number is the widest label it can
        // carry.
        const double frameLabelWidth = TextWidth(std::to_string(c.window.last + 1), kTextSize);
        c.frameStep = HorizontalStep(c.window.FrameCount(), plotWidth, frameLabelWidth, 1);
        LayOutSectionLabels(c);
    }

    // Labels too wide for their band go into rows above the strip, each in
    // the lowest row where it keeps clear of the others, and never past the
    // column's edges.
    void LayOutSectionLabels(Column& c) {
        // Per raised row, the right end of each label placed in it.
        std::vector<std::vector<double>> rows;
        for (const PlotSection& section : SectionsToPlot(plan_)) {
            const SectionSummary& s = section.summary;
            if (s.frameCount == 0 || s.lastOutput < c.window.first || s.firstOutput > c.window.last) continue;
            SectionLabel label;
            label.name = section.name;
            // The length is that of the whole section, even where the window shows just a part of
            // it.
            label.length = Frames(s.frameCount) + ", " + Fixed(s.seconds, 2) + " s";
            label.width = std::max(TextWidth(label.name, kTextSize, true), TextWidth(label.length, kSmallSize)) + 6;
            const double left = c.x(std::max(s.firstOutput, c.window.first));
            const double right = c.x(std::min(s.lastOutput, c.window.last) + 1.0);
            label.bandCentre = (left + right) / 2;
            label.centre = label.bandCentre;
            if (label.width > right - left) {
                // In a row, a label may move right of its band by up to its
                // own width, past the labels already there.
                const double lowest = c.left + label.width / 2;
                // The clamps need lowest to be no greater than highest, so a label must not be
                // wider than its column.
                const double highest = c.right - label.width / 2;
                const double wanted = std::clamp(label.bandCentre, lowest, highest);
                std::size_t row = 0;
                for (; row < rows.size(); ++row) {
                    // Sections come from left to right, so comparing with the last label of a row
                    // is enough. Take a label 100 wide, wanted at 500: if the row ends at 470, the
                    // label is centred at 470 + 8 + 50 = 528, a shift of 28, and stays. If the row
                    // ends at 560, it would need a shift of 118, more than its width, and the next
                    // row is tried.
                    const double centre = std::clamp(std::max(wanted, rows[row].back() + 8 + label.width / 2), lowest, highest);
                    // The clamp to the column's right edge may have pulled the label back over its
                    // neighbour, so the gap of 8 is tested afterwards.
                    const bool clear = centre - label.width / 2 >= rows[row].back() + 8;
                    if (clear && centre - wanted <= label.width) {
                        label.centre = centre;
                        break;
                    }
                }
                if (row == rows.size()) {
                    rows.emplace_back();
                    // A new row has no neighbours, so the label sits over its band, as near as the
                    // column's edges allow.
                    label.centre = wanted;
                }
                rows[row].push_back(label.centre + label.width / 2);
                label.row = static_cast<int>(row);
            }
            c.labels.push_back(label);
        }
        // The largest count over all columns is kept, since the columns share one strip height and
        // their panels must stay level.
        raisedRows_ = std::max(raisedRows_, rows.size());
    }

    void LayOutPage() {
        double y = kPageMargin;
        // Wrapped first, because the number of title and subtitle lines pushes down everything
        // placed after them. The width of the page is already fixed by the constructor.
        titleLines_ = WrapToWidth(TitleText(), width_ - 2 * kPageMargin, kTitleSize, true);
        titleTop_ = y;
        y += static_cast<double>(titleLines_.size()) * (kTitleSize + kLineGap);
        subtitleLines_ = WrapToWidth(SubtitleText(), width_ - 2 * kPageMargin, kTextSize);
        if (!range_.description.empty()) {
            for (const std::string& line :
                 WrapToWidth("Showing " + range_.description + ".", width_ - 2 * kPageMargin, kTextSize)) {
                subtitleLines_.push_back(line);
            }
        }
        subtitleTop_ = y;
        y += static_cast<double>(subtitleLines_.size()) * (kTextSize + kLineGap) + 8;
        if (columns_.size() > 1) {
            captionBaseline_ = y + kAxisTitleSize;
            y += kAxisTitleSize + 10;
        }
        // Raised labels grow upwards from the strip, so their room is set aside above it. Two rows
        // move the strip down by 64 pixels.
        stripTop_ = y + static_cast<double>(raisedRows_) * kRaisedRowHeight;
        sourceTop_ = stripTop_ + kLabelStripHeight;
        sourceBottom_ = sourceTop_ + kSourcePanelHeight;
        multiplierTop_ = sourceBottom_ + 45;
        multiplierBottom_ = multiplierTop_ + kMultiplierPanelHeight;
        timeAxisBaseline_ = multiplierBottom_ + 62;
        legendTop_ = timeAxisBaseline_ + 34;
        for (Column& c : columns_) {
            // The low value goes to the bottom edge and the high value to the top, which turns the
            // axis the right way up on a page where y grows downwards.
            c.y.rangeLow = sourceBottom_;
            c.y.rangeHigh = sourceTop_;
            c.m.rangeLow = multiplierBottom_;
            c.m.rangeHigh = multiplierTop_;
        }
        // Must run before the height is computed, because it counts the legend's rows. The 20
        // pixels per row here match the spacing in WriteLegend.
        LayOutLegend();
        height_ = legendTop_ + static_cast<double>(legendRows_) * 20 + kPageMargin;
    }

    std::string TitleText() const {
        const ClipDescription& clip = plan_.clip;
        const std::int32_t total = OutputFrameCount(plan_);
        std::string fps = std::to_string(clip.fpsNumerator);
        if (clip.fpsDenominator != 1) fps += "/" + std::to_string(clip.fpsDenominator);
        const std::string what =
            plan_.chain ? std::string(kRampsFunctionName) + ", " + std::to_string(plan_.ramps.size()) + " ramps: "
                        : std::string("Velocitor ramp: ");
        return what + std::to_string(clip.frameCount) + " source frames at " + fps + " fps (" +
               Fixed(clip.SecondsOfFrames(clip.frameCount), 3) + " s) retimed to " + Frames(total) + " (" +
               Fixed(clip.SecondsOfFrames(total), 3) + " s)";
    }

    std::string SubtitleText() const {
        if (plan_.chain) {
            std::string text;
            for (const ChainedRampPlan& r : plan_.ramps) {
                // The three multipliers read start, full and end, separated by slashes. Ramps
                // after the first are set off with a semicolon.
                text += (r.number > 1 ? "; " : "") + std::string("ramp ") + std::to_string(r.number) + ": " +
                        std::to_string(r.ramp.firstFrame) + " to " + std::to_string(r.ramp.lastFrame) + ", " +
                        Shortest(r.startMultiplier) + " / " + Shortest(r.ramp.fullMultiplier) + " / " +
                        Shortest(r.ramp.endMultiplier) + ", up " + Shortest(r.ramp.upSeconds) + " s (" +
                        Frames(r.upFrames) + "), down " + Shortest(r.ramp.downSeconds) + " s (" +
                        Frames(r.downFrames) + ")";
                if (r.ramp.ease != RampEase::Linear) text += ", " + std::string(NameOfEase(r.ramp.ease));
            }
            return text;
        }
        const ResolvedRamp& r = plan_.ramp;
        return "first_frame " + std::to_string(r.firstFrame) + ", last_frame " + std::to_string(r.lastFrame) +
               ", multipliers " + Shortest(r.startMultiplier) + " / " + Shortest(r.fullMultiplier) + " / " +
               Shortest(r.endMultiplier) + ", up " + Shortest(r.upSeconds) + " s (" + Frames(plan_.upFrames) +
               "), down " + Shortest(r.downSeconds) + " s (" + Frames(plan_.downFrames) + ")" +
               (r.ease == RampEase::Smooth ? ", smooth" : "");
    }

    // Legend entries: a sample of the mark and its meaning. Markers appear
    // only where the plot draws them.
    enum class Mark { SourceLine, MultiplierLine, UnchangedLine, Frame, Repeat, StepBack };
    struct LegendItem {
        Mark mark;
        std::string text;
        double x = 0;
        int row = 0;
    };

    void LayOutLegend() {
        legend_ = {{Mark::SourceLine, "source frame shown"},
                   {Mark::MultiplierLine, "multiplier"},
                   {Mark::UnchangedLine, "unchanged speed (1\u00d7)"}};
        const bool marked = std::any_of(columns_.begin(), columns_.end(), [](const Column& c) { return c.markFrames; });
        // Hollow repeat markers are drawn just in columns that mark their frames, so a repeat
        // elsewhere gives no legend entry. Step-back triangles are drawn at any density and need
        // no such condition.
        const bool repeats = std::any_of(columns_.begin(), columns_.end(),
                                         [](const Column& c) { return c.markFrames && c.repeatCount > 0; });
        const bool stepsBack =
            std::any_of(columns_.begin(), columns_.end(), [](const Column& c) { return !c.stepsBack.empty(); });
        if (marked) legend_.push_back({Mark::Frame, "one output frame"});
        if (repeats) legend_.push_back({Mark::Repeat, "repeats the source frame before it"});
        if (stepsBack) legend_.push_back({Mark::StepBack, "source steps back"});
        double x = kPageMargin;
        int row = 0;
        for (LegendItem& item : legend_) {
            // The sample takes 30 pixels, including the gap to its text, and 22 pixels separate it
            // from the next entry. WriteLegend starts the text at the same offset of 30.
            const double itemWidth = 30 + TextWidth(item.text, kTextSize) + 22;
            // The first test lets an entry wider than the page stay at the start of its row, where
            // wrapping would just leave an empty row behind.
            if (x > kPageMargin && x + itemWidth > width_ - kPageMargin) {
                ++row;
                x = kPageMargin;
            }
            item.x = x;
            item.row = row;
            x += itemWidth;
        }
        legendRows_ = row + 1;
    }

    void Text(double x, double y, const std::string& text, const char* anchor, double size,
              const std::string& extra = "") {
        // Every text element gets a running number as its id, unique within the document. The text
        // is escaped, but extra is written as it stands, so it must be ready-made attributes with
        // a leading space.
        out_ << "<text id=\"text-" << ++textCount_ << "\" x=\"" << Number(x) << "\" y=\"" << Number(y)
             << "\" text-anchor=\"" << anchor << "\"";
        if (size != kTextSize) out_ << " font-size=\"" << size << "\"";
        out_ << extra << '>' << EscapedXml(text) << "</text>\n";
    }

    void Line(double x1, double y1, double x2, double y2, const std::string& style) {
        out_ << "<line x1=\"" << Number(x1) << "\" y1=\"" << Number(y1) << "\" x2=\"" << Number(x2) << "\" y2=\""
             << Number(y2) << "\" " << style << "/>\n";
    }

    // Takes the right and bottom edges rather than a size, so callers can pass scaled positions
    // directly. The right edge must not lie left of the left one, since SVG allows no negative
    // width.
    void Rect(double left, double top, double right, double bottom, const std::string& style) {
        out_ << "<rect x=\"" << Number(left) << "\" y=\"" << Number(top) << "\" width=\"" << Number(right - left)
             << "\" height=\"" << Number(bottom - top) << "\" " << style << "/>\n";
    }

    void WriteHeading() {
        double y = titleTop_ + kTitleSize;
        for (const std::string& line : titleLines_) {
            Text(kPageMargin, y, line, "start", kTitleSize, " font-weight=\"bold\"");
            y += kTitleSize + kLineGap;
        }
        y = subtitleTop_ + kTextSize;
        for (const std::string& line : subtitleLines_) {
            Text(kPageMargin, y, line, "start", kTextSize, " fill=\"#444\"");
            y += kTextSize + kLineGap;
        }
    }

    // Shaded bands behind both panels, continued into a strip above the
    // source panel that carries the section's name and length.
    void WriteSectionBands(const Column& c) {
        for (const PlotSection& section : SectionsToPlot(plan_)) {
            const SectionSummary& s = section.summary;
            if (s.frameCount == 0 || s.lastOutput < c.window.first || s.firstOutput > c.window.last) continue;
            // The band is cut to the window and ends where the slot of its last frame ends, which
            // is where the next section's first slot begins. Neighbouring bands therefore meet
            // without a gap.
            const double left = c.x(std::max(s.firstOutput, c.window.first));
            const double right = c.x(std::min(s.lastOutput, c.window.last) + 1.0);
            const std::string fill = std::string("fill=\"") + kSectionFills[static_cast<std::size_t>(s.section)] + "\"";
            // One rectangle covers the label strip and the source panel together; the multiplier
            // panel gets its own, which leaves the room for tick labels between the panels white.
            Rect(left, stripTop_, right, sourceBottom_, fill);
            Rect(left, multiplierTop_, right, multiplierBottom_, fill);
        }
        auto baseline = [this](const SectionLabel& label) {
            // The name of a label in row 0 sits at stripTop_ - 32 + 12, 20 pixels above the strip,
            // and each further row is 32 higher. Its box reaches from 12 above that baseline to 17
            // below it, so 3 pixels stay free beneath.
            return label.row < 0 ? stripTop_ + 14 : stripTop_ - kRaisedRowHeight * (label.row + 1) + 12;
        };
        // Leaders first, so that the labels of lower rows cover the leaders
        // that pass behind them on their way up.
        for (const SectionLabel& label : c.labels) {
            // The leader runs from the middle of the band to the foot of the label's box, slanting
            // when the label was moved aside.
            if (label.row >= 0) Line(label.bandCentre, stripTop_, label.centre, baseline(label) + 17, "stroke=\"#555\"");
        }
        for (const SectionLabel& label : c.labels) {
            const double y = baseline(label);
            if (label.row >= 0) {
                Rect(label.centre - label.width / 2, y - 12, label.centre + label.width / 2, y + 17,
                     "fill=\"white\" opacity=\"0.9\"");
            }
            Text(label.centre, y, label.name, "middle", kTextSize, " font-weight=\"bold\"");
            Text(label.centre, y + 14, label.length, "middle", kSmallSize, " fill=\"#333\"");
        }
        Line(c.plotLeft, stripTop_, c.plotRight, stripTop_, "stroke=\"#bbb\"");
    }

    void WriteFrameTicks(const Column& c, double bottom) {
        // A tick marks the left edge of a frame's slot, while the curve's points lie half a slot
        // further right. The last tick can be one past the window's last frame.
        for (double t : Ticks(c.x.domainLow, c.x.domainHigh, c.frameStep)) {
            Line(c.x(t), bottom, c.x(t), bottom + 5, "stroke=\"#333\"");
            Text(c.x(t), bottom + 18, TickText(t, c.frameStep), "middle", kTextSize);
        }
    }

    void WriteGridAndYAxis(const Column& c, const Scale& y, double step, const std::string& title) {
        const double top = y.rangeHigh;
        const double bottom = y.rangeLow;
        for (double t : Ticks(y.domainLow, y.domainHigh, step)) {
            // White grid lines stand out against the coloured bands, which are already on the page
            // at this point.
            Line(c.plotLeft, y(t), c.plotRight, y(t), "stroke=\"#ffffff\" stroke-width=\"1\" opacity=\"0.9\"");
            Line(c.plotLeft - 5, y(t), c.plotLeft, y(t), "stroke=\"#333\"");
            Text(c.plotLeft - kTickLabelGap, y(t) + 4, TickText(t, step), "end", kTextSize);
        }
        Rect(c.plotLeft, top, c.plotRight, bottom, "fill=\"none\" stroke=\"#333\"");
        const double middle = (top + bottom) / 2;
        const double x = c.left + kAxisTitleSize;
        // The rotation turns about the text's own anchor point, so the title stays centred on the
        // panel's height; without that centre it would swing about the page's corner.
        Text(x, middle, title, "middle", kAxisTitleSize,
             " transform=\"rotate(-90 " + Number(x) + ' ' + Number(middle) + ")\"");
    }

    void Polyline(const Column& c, const Scale& y, bool multiplier, const char* stroke) {
        auto value = [multiplier](const PlottedFrame& f) {
            return multiplier ? f.step.multiplier : static_cast<double>(f.step.source);
        };
        out_ << "<polyline fill=\"none\" stroke=\"" << stroke
             << "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
        for (const PlottedFrame& f : c.frames) {
            // Each point sits in the middle of its output frame's slot.
            out_ << Number(c.x(f.step.output + 0.5)) << ',' << Number(y(value(f))) << ' ';
        }
        out_ << "\"/>\n";
        // The line alone is enough where slots are too narrow for separate dots.
        if (!c.markFrames) return;
        for (const PlottedFrame& f : c.frames) {
            const double cx = c.x(f.step.output + 0.5);
            const double cy = y(value(f));
            // Hollow and slightly larger, so a held source frame stands out. In the multiplier
            // panel a repeat has no meaning of its own, so its dots are all filled.
            if (f.repeat && !multiplier) {
                Circle(cx, cy, c.markerRadius + 1.2, "fill=\"white\" stroke=\"" + std::string(stroke) +
                                                         "\" stroke-width=\"1.5\"");
            } else {
                Circle(cx, cy, c.markerRadius, "fill=\"" + std::string(stroke) + "\"");
            }
        }
    }

    void Circle(double cx, double cy, double r, const std::string& style) {
        out_ << "<circle cx=\"" << Number(cx) << "\" cy=\"" << Number(cy) << "\" r=\"" << Number(r) << "\" " << style
             << "/>\n";
    }

    // A triangle pointing down, under the point where the source stepped back.
    void StepBackMarker(double x, double y) {
        // The triangle spans from 4 to 12 pixels below the given point, clear of the dot that may
        // be drawn there.
        out_ << "<path d=\"M " << Number(x - 5) << ' ' << Number(y + 4) << " L " << Number(x + 5) << ' '
             << Number(y + 4) << " L " << Number(x) << ' ' << Number(y + 12) << " Z\" fill=\"" << kStepBackFill
             << "\"/>\n";
    }

    // The clip played unchanged from the column's first frame: a line of
    // slope 1, cut where it leaves the panel.
    void UnchangedLine(const Column& c) {
        if (c.frames.empty()) return;
        const double x0 = c.x.domainLow;
        // The window's first frame is always among the drawn ones, so the front entry belongs to
        // the left edge of the plot.
        const double s0 = c.frames.front().step.source;
        double x1 = c.x.domainHigh;
        // Output and source advance by the same amount along this line, so the source frames left
        // up to the top also limit its length. Starting at source 100 in a panel that ends at 150,
        // a window from output 100 to 200 gets a line up to output 150.
        if (s0 + (x1 - x0) > c.y.domainHigh) x1 = x0 + (c.y.domainHigh - s0);
        if (x1 <= x0 || s0 < c.y.domainLow || s0 > c.y.domainHigh) return;
        Line(c.x(x0), c.y(s0), c.x(x1), c.y(s0 + (x1 - x0)), "stroke=\"#999\" stroke-dasharray=\"2 3\"");
    }

    // Dashed level lines across the source panel, labelled to the right;
    // labels closer than a line of text are pushed apart.
    void WriteLevels(const Column& c) {
        std::vector<Level> levels = Levels(c);
        // From the highest source frame down, which is from top to bottom on the page, so each
        // label needs comparing with just the one placed before it.
        std::sort(levels.begin(), levels.end(), [](const Level& a, const Level& b) { return a.source > b.source; });
        std::vector<double> labelY;
        for (const Level& l : levels) {
            Line(c.plotLeft, c.y(l.source), c.plotRight, c.y(l.source), "stroke=\"#666\" stroke-dasharray=\"5 4\"");
            double y = c.y(l.source) + 4;
            // Moves just the label; the dashed line stays at its true level. Two levels 5 pixels
            // apart keep their lines, but the lower label moves down until the baselines are 14
            // apart.
            if (!labelY.empty()) y = std::max(y, labelY.back() + 14);
            labelY.push_back(y);
        }
        // Pushed past the panel's foot: move the whole stack up.
        const double overflow = labelY.empty() ? 0 : labelY.back() - (sourceBottom_ + 4);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // Shifting every label by the same amount keeps their spacing. If the last one is 10
            // pixels too low, the whole stack goes up by 10. This needs a second pass, because the
            // overflow is known after the last label is placed.
            const double y = overflow > 0 ? labelY[i] - overflow : labelY[i];
            Text(c.plotRight + kReferenceLabelGap, y, levels[i].label, "start", kTextSize, " fill=\"#444\"");
        }
    }

    void WriteSourcePanel(const Column& c) {
        WriteGridAndYAxis(c, c.y, c.sourceStep, "source frame");
        UnchangedLine(c);
        WriteLevels(c);
        Polyline(c, c.y, false, kSourceStroke);
        // Drawn after the curve, so the triangles lie on top of it.
        for (const PlottedFrame& f : c.stepsBack) StepBackMarker(c.x(f.step.output + 0.5), c.y(f.step.source));
        WriteFrameTicks(c, sourceBottom_);
    }

    void WriteMultiplierPanel(const Column& c) {
        WriteGridAndYAxis(c, c.m, c.multiplierStep, "multiplier (\u00d7)");
        Polyline(c, c.m, true, kMultiplierStroke);
        WriteFrameTicks(c, multiplierBottom_);
        Text((c.plotLeft + c.plotRight) / 2, multiplierBottom_ + 36, "output frame", "middle", kAxisTitleSize);
    }

    // Output time in seconds under the frame axis, at the clip's real rate.
    void WriteTimeAxis(const Column& c) {
        const double fps = plan_.clip.RealFrameRate();
        // Without a positive rate there is no time to show, and the divisions below would not give
        // usable limits. The negated test also covers NaN.
        if (!(fps > 0)) return;
        const double from = c.x.domainLow / fps;
        const double to = c.x.domainHigh / fps;
        // The end time is the largest number on the axis, and three decimals match the finest step
        // of 0.001, so no label can turn out wider than this estimate.
        double labelWidth = TextWidth(Fixed(to, 3), kSmallSize);
        const double step = HorizontalStep(to - from, c.plotRight - c.plotLeft, labelWidth, 0.001);
        const double y = timeAxisBaseline_;
        Line(c.plotLeft, y - 12, c.plotRight, y - 12, "stroke=\"#aaa\"");
        for (double t : Ticks(from, to, step)) {
            // Ticks are chosen in seconds and turned back into output frames, so they line up with
            // the panels above. At 24 fps, a window of 48 to 95 runs from 2 to 4 seconds, and the
            // tick at 3 lands on frame 72.
            const double x = c.x(t * fps);
            Line(x, y - 12, x, y - 8, "stroke=\"#777\"");
            Text(x, y + 2, TickText(t, step), "middle", kSmallSize, " fill=\"#555\"");
        }
        Text((c.plotLeft + c.plotRight) / 2, y + 20, "output time (s) at " + FrameRateText(plan_.clip), "middle",
             kTextSize, " fill=\"#555\"");
    }

    void WriteLegend() {
        for (const LegendItem& item : legend_) {
            const double y = legendTop_ + item.row * 20.0 + 10;
            const double x = item.x;
            switch (item.mark) {
                case Mark::SourceLine:
                    Line(x, y, x + 24, y, std::string("stroke=\"") + kSourceStroke + "\" stroke-width=\"2\"");
                    break;
                case Mark::MultiplierLine:
                    Line(x, y, x + 24, y, std::string("stroke=\"") + kMultiplierStroke + "\" stroke-width=\"2\"");
                    break;
                case Mark::UnchangedLine:
                    Line(x, y, x + 24, y, "stroke=\"#999\" stroke-dasharray=\"2 3\"");
                    break;
                case Mark::Frame:
                    Circle(x + 12, y, 2.5, std::string("fill=\"") + kSourceStroke + "\"");
                    break;
                case Mark::Repeat:
                    // 3.7 is the plot's largest marker radius of 2.5 plus the 1.2 that Polyline
                    // adds for a repeat.
                    Circle(x + 12, y, 3.7,
                           std::string("fill=\"white\" stroke=\"") + kSourceStroke + "\" stroke-width=\"1.5\"");
                    break;
                case Mark::StepBack:
                    // The marker hangs 4 to 12 pixels below the point it is given, so passing a
                    // point 8 higher centres it on the row.
                    StepBackMarker(x + 12, y - 8);
                    break;
            }
            Text(x + 30, y + 4, item.text, "start", kTextSize, " fill=\"#333\"");
        }
    }

    const RampPlan& plan_;
    const ResolvedRange& range_;
    std::ostringstream out_;
    std::vector<Column> columns_;
    std::vector<LegendItem> legend_;
    std::vector<std::string> titleLines_;
    std::vector<std::string> subtitleLines_;
    double width_ = kWidthOneColumn;
    double height_ = 0;
    double multiplierStep_ = 1;
    double multiplierHigh_ = 1;  // the multiplier panel's highest value
    std::size_t raisedRows_ = 0;
    int legendRows_ = 1;
    double titleTop_ = 0;
    double subtitleTop_ = 0;
    double captionBaseline_ = 0;
    double stripTop_ = 0;
    double sourceTop_ = 0;
    double sourceBottom_ = 0;
    double multiplierTop_ = 0;  // pixels
    double multiplierBottom_ = 0;
    double timeAxisBaseline_ = 0;
    double legendTop_ = 0;
    int textCount_ = 0;
};

}  // namespace

// The writer lives just for this expression, so its references to plan and range cannot outlast
// the call, and every plot starts with an empty stream and fresh text ids.
std::string SvgPlot(const RampPlan& plan, const ResolvedRange& range) { return SvgPlotWriter(plan, range).Write(); }

// The document is built in memory first and reaches the stream in one piece.
void WriteSvgPlot(const RampPlan& plan, const ResolvedRange& range, std::ostream& out) { out << SvgPlot(plan, range); }

}  // namespace velocitor::plan
