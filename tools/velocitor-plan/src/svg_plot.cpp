#include "svg_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "number_text.h"

namespace velocitor::plan {

namespace {

// Page layout in SVG user units (pixels at 100 %).
constexpr double kWidth = 960;
constexpr double kHeight = 750;
constexpr double kPlotLeft = 84;
constexpr double kPlotRight = kWidth - 150;  // room for the reference-line labels
constexpr double kLabelStripHeight = 34;  // section names, right above the source panel
constexpr double kSourceTop = 130;
constexpr double kSourceBottom = 460;
constexpr double kMultiplierTop = 505;
constexpr double kMultiplierBottom = 655;
constexpr std::size_t kMostPlottedFrames = 4000;
constexpr std::size_t kMostMarkedFrames = 60;
constexpr double kLabelCharWidth = 7.0;  // of the 12-unit label font, generous

constexpr std::array<const char*, kSectionCount> kSectionFills{"#e4e4e4", "#cfe2f6", "#fbdcc0", "#d3ecd1",
                                                               "#e6dcf3"};
constexpr const char* kSourceStroke = "#1c4587";
constexpr const char* kMultiplierStroke = "#b3411c";

std::string EscapedXml(const std::string& text) {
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
    if (clip.fpsDenominator == 1) return std::to_string(clip.fpsNumerator) + " fps";
    return std::to_string(clip.fpsNumerator) + "/" + std::to_string(clip.fpsDenominator) + " fps (" +
           Fixed(clip.RealFrameRate(), 3) + ")";
}

std::string Number(double v) { return Fixed(v, 2); }

// Linear map of a data interval onto a pixel interval.
struct Scale {
    double domainLow;
    double domainHigh;
    double rangeLow;
    double rangeHigh;

    double operator()(double v) const {
        if (domainHigh == domainLow) return rangeLow;
        return rangeLow + (v - domainLow) / (domainHigh - domainLow) * (rangeHigh - rangeLow);
    }
};

// A round step (1, 2 or 5 times a power of ten, at least minStep) that cuts
// the span into about `target` pieces.
double NiceStep(double span, int target, double minStep) {
    if (!(span > 0)) return std::max(minStep, 1.0);
    const double raw = span / target;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10;
    for (double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * power) {
            step = factor * power;
            break;
        }
    }
    return std::max(step, minStep);
}

std::vector<double> Ticks(double low, double high, double step) {
    std::vector<double> ticks;
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

std::string TickText(double v, double step) {
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
    return Fixed(v, decimals);
}

// The output frames drawn: every frame of a short clip; an even spread of a
// long one, keeping the ends of every section so the corners stay sharp.
std::vector<FrameStep> PlottedFrames(const RampPlan& plan) {
    const std::int32_t total = plan.ramp.core.outputFrameCount;
    const std::int32_t stride =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(static_cast<std::size_t>(total) / kMostPlottedFrames));
    std::vector<std::int32_t> outputs;
    for (std::int32_t n = 0; n < total; n += stride) outputs.push_back(n);
    for (const SectionSummary& s : plan.walk.sections) {
        if (s.frameCount == 0) continue;
        outputs.push_back(s.firstOutput);
        outputs.push_back(s.lastOutput);
    }
    outputs.push_back(total - 1);
    std::sort(outputs.begin(), outputs.end());
    outputs.erase(std::unique(outputs.begin(), outputs.end()), outputs.end());
    std::vector<FrameStep> frames;
    frames.reserve(outputs.size());
    for (std::int32_t n : outputs) frames.push_back(LookUpFrame(plan.ramp.core, n));
    return frames;
}

class SvgPlot {
public:
    SvgPlot(const RampPlan& plan, std::ostream& out) : plan_(plan), out_(out), frames_(PlottedFrames(plan)) {
        const std::int32_t total = plan.ramp.core.outputFrameCount;
        x_ = {0, static_cast<double>(std::max(total, 1)), kPlotLeft, kPlotRight};

        double sourceLow = 0;
        double sourceHigh = std::max(plan.clip.frameCount - 1, 1);
        double multiplierHigh = 0;
        for (const FrameStep& f : frames_) {
            sourceLow = std::min<double>(sourceLow, f.source);
            sourceHigh = std::max<double>(sourceHigh, f.source);
            multiplierHigh = std::max(multiplierHigh, f.multiplier);
        }
        sourceStep_ = NiceStep(sourceHigh - sourceLow, 8, 1);
        sourceHigh = std::ceil(sourceHigh / sourceStep_) * sourceStep_;
        sourceLow = std::floor(sourceLow / sourceStep_) * sourceStep_;
        y_ = {sourceLow, sourceHigh, kSourceBottom, kSourceTop};

        multiplierStep_ = NiceStep(multiplierHigh * 1.1, 4, 0.01);
        const double multiplierTop = std::max(std::ceil(multiplierHigh * 1.1 / multiplierStep_), 1.0) * multiplierStep_;
        m_ = {0, multiplierTop, kMultiplierBottom, kMultiplierTop};
        frameStep_ = NiceStep(static_cast<double>(total), 10, 1);
    }

    void Write() {
        out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
             << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight
             << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
             << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        WriteTitle();
        WriteSectionBands();
        WriteSourcePanel();
        WriteMultiplierPanel();
        WriteTimeAxis();
        out_ << "</svg>\n";
    }

private:
    void Text(double x, double y, const std::string& text, const char* anchor = "start",
              const std::string& extra = "") {
        out_ << "<text x=\"" << Number(x) << "\" y=\"" << Number(y) << "\" text-anchor=\"" << anchor << "\""
             << extra << '>' << EscapedXml(text) << "</text>\n";
    }

    void Line(double x1, double y1, double x2, double y2, const std::string& style) {
        out_ << "<line x1=\"" << Number(x1) << "\" y1=\"" << Number(y1) << "\" x2=\"" << Number(x2) << "\" y2=\""
             << Number(y2) << "\" " << style << "/>\n";
    }

    void WriteTitle() {
        const ClipDescription& clip = plan_.clip;
        const std::int32_t total = plan_.ramp.core.outputFrameCount;
        std::string fps = std::to_string(clip.fpsNumerator);
        if (clip.fpsDenominator != 1) fps += "/" + std::to_string(clip.fpsDenominator);
        Text(kPlotLeft, 26,
             "Velocitor ramp: " + std::to_string(clip.frameCount) + " source frames at " + fps + " fps (" +
                 Fixed(clip.SecondsOfFrames(clip.frameCount), 3) + " s) retimed to " + Frames(total) + " (" + Fixed(clip.SecondsOfFrames(total), 3) + " s)",
             "start", " font-size=\"15\" font-weight=\"bold\"");
        const ResolvedRamp& r = plan_.ramp;
        Text(kPlotLeft, 46,
             "first_frame " + std::to_string(r.firstFrame) + ", last_frame " + std::to_string(r.lastFrame) +
                 ", multipliers " + Shortest(r.startMultiplier) + " / " + Shortest(r.fullMultiplier) + " / " +
                 Shortest(r.endMultiplier) + ", up " + Shortest(r.upSeconds) + " s (" +
                 Frames(plan_.upFrames) + "), down " + Shortest(r.downSeconds) + " s (" +
                 Frames(plan_.downFrames) + ")",
             "start", " fill=\"#444\"");
    }

    // Shaded bands behind both panels, continued into a strip above the
    // source panel that carries the section's name and length. A label too
    // wide for its band goes into a row above the strip, with a leader line.
    void WriteSectionBands() {
        const double stripTop = kSourceTop - kLabelStripHeight;
        double lastRaisedEnd = -1e9;
        for (const SectionSummary& s : plan_.walk.sections) {
            if (s.frameCount == 0) continue;
            const double left = x_(s.firstOutput);
            const double right = x_(s.lastOutput + 1.0);
            const char* fill = kSectionFills[static_cast<std::size_t>(s.section)];
            for (auto [top, bottom] : {std::pair{stripTop, kSourceBottom}, std::pair{kMultiplierTop, kMultiplierBottom}}) {
                out_ << "<rect x=\"" << Number(left) << "\" y=\"" << Number(top) << "\" width=\""
                     << Number(right - left) << "\" height=\"" << Number(bottom - top) << "\" fill=\"" << fill
                     << "\"/>\n";
            }
            const std::string name(SectionName(s.section));
            const std::string length = Frames(s.frameCount) + ", " + Fixed(s.seconds, 2) + " s";
            const double labelWidth = static_cast<double>(std::max(name.size(), length.size())) * kLabelCharWidth;
            double centre = (left + right) / 2;
            double y = stripTop + 14;
            if (labelWidth + 4 > right - left) {
                const double bandCentre = centre;
                centre = std::max({centre, lastRaisedEnd + 8 + labelWidth / 2, labelWidth / 2 + 4});
                lastRaisedEnd = centre + labelWidth / 2;
                y = stripTop - 26;
                Line(bandCentre, stripTop, centre, y + 18, "stroke=\"#555\"");
            }
            Text(centre, y, name, "middle", " font-weight=\"bold\"");
            Text(centre, y + 14, length, "middle", " font-size=\"11\" fill=\"#333\"");
        }
        Line(kPlotLeft, stripTop, kPlotRight, stripTop, "stroke=\"#bbb\"");
    }

    void WriteFrameTicks(double bottom) {
        for (double t : Ticks(0, x_.domainHigh, frameStep_)) {
            Line(x_(t), bottom, x_(t), bottom + 5, "stroke=\"#333\"");
            Text(x_(t), bottom + 18, TickText(t, frameStep_), "middle");
        }
    }

    void WriteGridAndYAxis(const Scale& y, double step, double top, double bottom, const std::string& title) {
        for (double t : Ticks(y.domainLow, y.domainHigh, step)) {
            Line(kPlotLeft, y(t), kPlotRight, y(t), "stroke=\"#ffffff\" stroke-width=\"1\" opacity=\"0.9\"");
            Line(kPlotLeft - 5, y(t), kPlotLeft, y(t), "stroke=\"#333\"");
            Text(kPlotLeft - 8, y(t) + 4, TickText(t, step), "end");
        }
        out_ << "<rect x=\"" << kPlotLeft << "\" y=\"" << top << "\" width=\"" << kPlotRight - kPlotLeft
             << "\" height=\"" << bottom - top << "\" fill=\"none\" stroke=\"#333\"/>\n";
        const double middle = (top + bottom) / 2;
        Text(22, middle, title, "middle",
             " transform=\"rotate(-90 22 " + Number(middle) + ")\" font-size=\"13\"");
    }

    void Polyline(const Scale& y, bool multiplier, const char* stroke) {
        out_ << "<polyline fill=\"none\" stroke=\"" << stroke
             << "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
        for (const FrameStep& f : frames_) {
            // Each point sits in the middle of its output frame's slot.
            out_ << Number(x_(f.output + 0.5)) << ','
                 << Number(y(multiplier ? f.multiplier : static_cast<double>(f.source))) << ' ';
        }
        out_ << "\"/>\n";
        // A short clip's frames are few enough to mark one by one.
        if (frames_.size() > kMostMarkedFrames) return;
        for (const FrameStep& f : frames_) {
            out_ << "<circle cx=\"" << Number(x_(f.output + 0.5)) << "\" cy=\""
                 << Number(y(multiplier ? f.multiplier : static_cast<double>(f.source))) << "\" r=\"2.5\" fill=\""
                 << stroke << "\"/>\n";
        }
    }

    // Dashed level line across the source panel, labelled to the right.
    void ReferenceLevel(double source, const std::string& label, double labelShift) {
        if (source < y_.domainLow || source > y_.domainHigh) return;
        Line(kPlotLeft, y_(source), kPlotRight, y_(source), "stroke=\"#666\" stroke-dasharray=\"5 4\"");
        Text(kPlotRight + 6, y_(source) + 4 + labelShift, label, "start", " fill=\"#444\"");
    }

    void WriteSourcePanel() {
        WriteGridAndYAxis(y_, sourceStep_, kSourceTop, kSourceBottom, "source frame");
        // The clip played unchanged, for comparison.
        const double diagonalEnd = std::min(x_.domainHigh, y_.domainHigh);
        Line(x_(0), y_(0), x_(diagonalEnd), y_(diagonalEnd), "stroke=\"#999\" stroke-dasharray=\"2 3\"");
        // Its label runs along it, just below, near its end.
        const double labelX = x_(diagonalEnd * 0.9);
        const double labelY = y_(diagonalEnd * 0.9);
        const double angle = std::atan2(y_(diagonalEnd) - y_(0), x_(diagonalEnd) - x_(0)) * 180 / 3.14159265358979;
        Text(labelX, labelY + 13, "unchanged (1\u00d7)", "end",
             " fill=\"#777\" font-size=\"11\" transform=\"rotate(" + Number(angle) + ' ' + Number(labelX) + ' ' +
                 Number(labelY) + ")\"");

        const ResolvedRamp& r = plan_.ramp;
        const std::int32_t lastSource = plan_.clip.frameCount - 1;
        // Labels of levels closer than a line of text apart are pushed apart.
        const double gap = std::abs(y_(r.lastFrame) - y_(lastSource));
        ReferenceLevel(r.firstFrame, "first_frame " + std::to_string(r.firstFrame), 0);
        const bool crowded = lastSource != r.lastFrame && gap < 14;
        ReferenceLevel(r.lastFrame, "last_frame " + std::to_string(r.lastFrame), crowded ? 7 : 0);
        if (lastSource != r.lastFrame) {
            ReferenceLevel(lastSource, "last source frame " + std::to_string(lastSource), crowded ? -7 : 0);
        }
        Polyline(y_, false, kSourceStroke);
        WriteFrameTicks(kSourceBottom);
    }

    void WriteMultiplierPanel() {
        WriteGridAndYAxis(m_, multiplierStep_, kMultiplierTop, kMultiplierBottom, "multiplier (\u00d7)");
        Polyline(m_, true, kMultiplierStroke);
        WriteFrameTicks(kMultiplierBottom);
        Text((kPlotLeft + kPlotRight) / 2, kMultiplierBottom + 36, "output frame", "middle", " font-size=\"13\"");
    }

    // Output time in seconds under the frame axis, at the clip's real rate.
    void WriteTimeAxis() {
        const double fps = plan_.clip.RealFrameRate();
        if (!(fps > 0)) return;
        const double totalSeconds = x_.domainHigh / fps;
        const double step = NiceStep(totalSeconds, 10, 0.001);
        const double y = kMultiplierBottom + 62;
        Line(kPlotLeft, y - 12, kPlotRight, y - 12, "stroke=\"#aaa\"");
        for (double t : Ticks(0, totalSeconds, step)) {
            const double x = x_(t * fps);
            Line(x, y - 12, x, y - 8, "stroke=\"#777\"");
            Text(x, y + 2, TickText(t, step), "middle", " fill=\"#555\" font-size=\"11\"");
        }
        Text((kPlotLeft + kPlotRight) / 2, y + 20, "output time (s) at " + FrameRateText(plan_.clip), "middle",
             " fill=\"#555\"");
    }

    const RampPlan& plan_;
    std::ostream& out_;
    std::vector<FrameStep> frames_;
    Scale x_{};
    Scale y_{};
    Scale m_{};
    double sourceStep_ = 1;
    double multiplierStep_ = 1;
    double frameStep_ = 1;
};

}  // namespace

void WriteSvgPlot(const RampPlan& plan, std::ostream& out) { SvgPlot(plan, out).Write(); }

}  // namespace velocitor::plan
