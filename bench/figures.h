// Figures the benchmarks compute from their own measurements (ratios against
// a baseline timed in the same benchmark), kept by name so that the run can
// close with one table of the targets they are held to.
#ifndef VELOCITOR_BENCH_FIGURES_H
#define VELOCITOR_BENCH_FIGURES_H

#include <iosfwd>
#include <string>
#include <vector>

namespace velocitor::bench {

// Keeps every value a figure takes in the run: a benchmark function runs
// once per repetition (and more often while Google Benchmark settles its
// iteration count), each time recording its figures.
void RecordFigure(const std::string& name, double value);

// A figure a target applies to, its bound, and which side of it passes;
// Shown marks a figure printed for reference, without a bound. A target is
// judged on the median of the figure's values, or on the largest where
// `largest` is set. One that is out of reach on this host, for reasons
// docs/performance.md gives, is still judged and printed but leaves the
// exit status alone (`counted` false), so that the status keeps telling
// whether anything else regressed.
struct Target {
    std::string description;
    std::string figure;
    enum class Pass { AtMost, AtLeast, Shown } pass;
    double bound = 0;
    bool largest = false;
    bool counted = true;
};

// One line per target: the figure, the bound, and "met", "MISSED" or "not
// measured" (its benchmark was filtered out or could not run). Returns true
// when every measured target that counts is met.
bool PrintTargets(std::ostream& out, const std::vector<Target>& targets);

}  // namespace velocitor::bench

#endif  // VELOCITOR_BENCH_FIGURES_H
