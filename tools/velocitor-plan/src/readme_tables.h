// The README's tables that velocitor-plan generates, so that the README
// says exactly what the code does: the script function's arguments, from
// the layer's own parameter list.
#ifndef VELOCITOR_PLAN_README_TABLES_H
#define VELOCITOR_PLAN_README_TABLES_H

#include <ostream>
#include <string_view>

namespace velocitor::plan {

// The names --markdown-table accepts.
inline constexpr std::string_view kArgumentTable = "arguments";

// The call's signature and one row per parameter: name, type, default,
// meaning, in the words --help uses.
void WriteArgumentTable(std::ostream& out);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_README_TABLES_H
