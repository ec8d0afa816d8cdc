// The synced timeline's exact positions, and sine tones through the
// band-limited resampler measured against the sine at those positions: the error in 5 ms windows along
// a ramp, and at a steady speed the tone's gain and what else comes out.
// The positions are computed here from the pieces, in the order
// synced_audio.h defines, not by the resampler's own code.
#ifndef VELOCITOR_TESTS_TONE_MEASURE_H
#define VELOCITOR_TESTS_TONE_MEASURE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "velocitor/frontend/smooth_audio.h"
#include "velocitor/synced_audio.h"

namespace velocitor::testing {

// P(s) in source samples and its slope dP/ds, as synced_audio.h defines
// them (a smooth ramp's pieces by the timeline's own evaluation of their
// formula); nothing where s - reference does not fit 64 bits (far outside
// any clip).
struct ExactPosition {
    double position;
    double speed;
};

inline std::optional<ExactPosition> ExactPositionOf(const SyncedAudioTimeline& timeline, std::int64_t s) {
    const SyncedAudioPiece& p = timeline.Pieces()[timeline.PieceIndexOf(s)];
    if (p.kind != SyncedAudioPieceKind::Polynomial) {
        const SyncedAudioPosition exact = timeline.ExactPositionAt(s);
        return ExactPosition{exact.position, exact.speed};
    }
    const std::int64_t from = p.descending ? s : p.reference;
    const std::int64_t to = p.descending ? p.reference : s;
    if ((from < 0 && to > INT64_MAX + from) || (from > 0 && to < INT64_MIN + from)) return std::nullopt;
    const auto w = static_cast<double>(to - from);
    const double inner = p.b + w * p.c;
    return ExactPosition{p.descending ? p.a - w * inner : p.a + w * inner, p.b + 2.0 * w * p.c};
}

inline double PositionOf(const SyncedAudioTimeline& timeline, std::int64_t s) {
    return ExactPositionOf(timeline, s)->position;
}

// Output samples from..to - 1 of a mono float source holding
// sin(2 pi f i / rate) at every source sample i of `sourceSamples`.
inline std::vector<float> ToneThrough(const SyncedAudioTimeline& timeline, std::int64_t sourceSamples,
                                      double frequency, double rate, std::int64_t from, std::int64_t to) {
    std::vector<float> out(static_cast<std::size_t>(to - from));
    const double pi = 3.14159265358979323846;
    SmoothAudio(timeline, {velocitor::SampleFormat::Float32, 1, sourceSamples}, out.data(), from, to - from,
                [&](void* buffer, std::int64_t start, std::int64_t count) {
                    auto* samples = static_cast<float*>(buffer);
                    for (std::int64_t i = 0; i < count; ++i) {
                        samples[i] = static_cast<float>(std::sin(2.0 * pi * frequency *
                                                                 static_cast<double>(start + i) / rate));
                    }
                });
    return out;
}

// The worst 5 ms window (rate / 200 samples) of output samples from..to - 1:
// the error's power over the ideal sine's, in dB.
inline double WorstWindowErrorDb(const SyncedAudioTimeline& timeline, std::int64_t sourceSamples, double frequency,
                                 double rate, std::int64_t from, std::int64_t to) {
    const std::vector<float> out = ToneThrough(timeline, sourceSamples, frequency, rate, from, to);
    const double pi = 3.14159265358979323846;
    const auto window = static_cast<std::int64_t>(rate / 200.0);
    double worst = -1000.0;
    for (std::int64_t w = from; w + window <= to; w += window) {
        double error = 0;
        double signal = 0;
        for (std::int64_t s = w; s < w + window; ++s) {
            const double ideal = std::sin(2.0 * pi * frequency * PositionOf(timeline, s) / rate);
            const double e = out[static_cast<std::size_t>(s - from)] - ideal;
            error += e * e;
            signal += ideal * ideal;
        }
        worst = std::max(worst, 10.0 * std::log10(error / signal));
    }
    return worst;
}

struct SteadyTone {
    double gainDb;      // of the sine at the output's positions
    double residualDb;  // everything else, against the input sine's power
    double totalDb;     // all of the output, against the input sine's power
};

// A sine of `frequency` through output samples from..to - 1: the least
// squares fit of sin and cos of 2 pi f P(s) / rate to the output.
inline SteadyTone MeasureSteadyTone(const SyncedAudioTimeline& timeline, std::int64_t sourceSamples,
                                    double frequency, double rate, std::int64_t from, std::int64_t to) {
    const std::vector<float> out = ToneThrough(timeline, sourceSamples, frequency, rate, from, to);
    const double pi = 3.14159265358979323846;
    std::vector<double> sines, cosines;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0, yy = 0;
    for (std::int64_t s = from; s < to; ++s) {
        const double phase = 2.0 * pi * frequency * PositionOf(timeline, s) / rate;
        const double y = out[static_cast<std::size_t>(s - from)];
        sines.push_back(std::sin(phase));
        cosines.push_back(std::cos(phase));
        ss += sines.back() * sines.back();
        cc += cosines.back() * cosines.back();
        sc += sines.back() * cosines.back();
        ys += y * sines.back();
        yc += y * cosines.back();
        yy += y * y;
    }
    const double determinant = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / determinant;
    const double b = (yc * ss - ys * sc) / determinant;
    double residual = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double e = out[i] - (a * sines[i] + b * cosines[i]);
        residual += e * e;
    }
    const double n = static_cast<double>(out.size());
    return {20.0 * std::log10(std::sqrt(a * a + b * b)), 10.0 * std::log10(residual / n / 0.5),
            10.0 * std::log10(yy / n / 0.5)};
}

}  // namespace velocitor::testing

#endif  // VELOCITOR_TESTS_TONE_MEASURE_H
