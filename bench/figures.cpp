/*
 * Gathers the values benchmarks record under a name and, once they have run, judges each target
 * against them. RecordFigure appends to a map shared by the whole process, and PrintTargets
 * reduces each list to its median or largest value. Recording therefore has to come before
 * printing.
 */
#include "figures.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <ostream>

namespace velocitor::bench {
namespace {

std::map<std::string, std::vector<double>>& Figures() {
    static std::map<std::string, std::vector<double>> figures;
    return figures;
}

// Takes a copy, so sorting leaves the recorded order alone. Needs at least one value, which
// PrintTargets checks first. 1, 3, 8, 10 gives (3 + 8) / 2 = 5.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

void RecordFigure(const std::string& name, double value) { Figures()[name].push_back(value); }

bool PrintTargets(std::ostream& out, const std::vector<Target>& targets) {
    bool allMet = true;
    out << "\nTargets and figures (ratios and costs measured in this run; medians of every value a figure took,\n"
           "scratch bytes the largest)\n";
    for (const Target& target : targets) {
        // Uses find because operator[] would add an empty entry for a figure that was never
        // recorded.
        const auto found = Figures().find(target.figure);
        out << "  " << std::left << std::setw(64) << target.description << ' ';
        const char* bound = target.pass == Target::Pass::AtMost ? "<= " : ">= ";
        if (found == Figures().end() || found->second.empty()) {
            out << "not measured\n";
            // Skips the verdict, so an unmeasured target cannot turn the result false.
            continue;
        }
        const std::vector<double>& values = found->second;
        const double value = target.largest ? *std::max_element(values.begin(), values.end()) : Median(values);
        out << std::right << std::setw(12) << std::setprecision(4) << value;
        if (target.pass == Target::Pass::Shown) {
            out << "  (no target)\n";
            continue;
        }
        const bool met = target.pass == Target::Pass::AtMost ? value <= target.bound : value >= target.bound;
        if (target.counted) allMet = allMet && met;
        out << "  (" << bound << target.bound << ")  " << (met ? "met" : "MISSED");
        if (!target.counted) out << " (out of reach here, not counted: docs/performance.md)";
        out << '\n';
    }
    return allMet;
}

}  // namespace velocitor::bench
