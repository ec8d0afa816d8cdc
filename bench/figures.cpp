#include "figures.h"

#include <iomanip>
#include <map>
#include <ostream>

namespace velocitor::bench {
namespace {

std::map<std::string, double>& Figures() {
    static std::map<std::string, double> figures;
    return figures;
}

}  // namespace

void RecordFigure(const std::string& name, double value) { Figures()[name] = value; }

bool PrintTargets(std::ostream& out, const std::vector<Target>& targets) {
    bool allMet = true;
    out << "\nTargets and figures (ratios and costs measured in this run)\n";
    for (const Target& target : targets) {
        const auto found = Figures().find(target.figure);
        out << "  " << std::left << std::setw(64) << target.description << ' ';
        const char* bound = target.pass == Target::Pass::AtMost ? "<= " : ">= ";
        if (found == Figures().end()) {
            out << "not measured\n";
            continue;
        }
        const double value = found->second;
        if (target.pass == Target::Pass::Shown) {
            out << std::right << std::setw(12) << std::setprecision(4) << value << "  (no target)\n";
            continue;
        }
        const bool met = target.pass == Target::Pass::AtMost ? value <= target.bound : value >= target.bound;
        allMet = allMet && met;
        out << std::right << std::setw(12) << std::setprecision(4) << value << "  (" << bound << target.bound
            << ")  " << (met ? "met" : "MISSED") << '\n';
    }
    return allMet;
}

}  // namespace velocitor::bench
