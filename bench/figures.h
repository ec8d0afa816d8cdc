// Figures the benchmarks compute from their own measurements (ratios against
// a baseline timed in the same benchmark), kept by name so that the run can
// close with one table of the targets they are held to.
#ifndef VELOCITOR_BENCH_FIGURES_H
#define VELOCITOR_BENCH_FIGURES_H

#include <iosfwd>
#include <string>
#include <vector>

namespace velocitor::bench {

// Keeps the latest value of a figure (benchmarks run one at a time).
void RecordFigure(const std::string& name, double value);

// A figure a target applies to, its bound, and which side of it passes;
// Shown marks a figure printed for reference, without a bound.
struct Target {
    std::string description;
    std::string figure;
    enum class Pass { AtMost, AtLeast, Shown } pass;
    double bound = 0;
};

// One line per target: the figure, the bound, and "met", "MISSED" or "not
// measured" (its benchmark was filtered out or could not run). Returns true
// when every measured target is met.
bool PrintTargets(std::ostream& out, const std::vector<Target>& targets);

}  // namespace velocitor::bench

#endif  // VELOCITOR_BENCH_FIGURES_H
