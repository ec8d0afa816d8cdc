// The README's tables that velocitor-plan generates, so that the README
// says exactly what the code does: the script function's arguments, from
// the layer's own parameter list, and the lip-sync offsets of both audio
// modes at the common frame and audio rates, from the plans of one ramp.
#ifndef VELOCITOR_PLAN_README_TABLES_H
#define VELOCITOR_PLAN_README_TABLES_H

#include <ostream>
#include <string_view>

namespace velocitor::plan {

// The names --markdown-table accepts.
inline constexpr std::string_view kArgumentTable = "arguments";
inline constexpr std::string_view kLipSyncTable = "lip-sync";
inline constexpr std::string_view kVapourSynthArgumentTable = "vapoursynth-arguments";
inline constexpr std::string_view kRampsArgumentTable = "ramps-arguments";

// The call's signature and one row per parameter: name, type, default,
// meaning, in the words --help uses.
void WriteArgumentTable(std::ostream& out);

// The same for VapourSynth's Ramp and RampAudio: both calls, then one row
// per argument with the functions that take it, from the same list.
void WriteVapourSynthArgumentTable(std::ostream& out);
// The same for VelocitorRamps: its per-ramp parameters as arrays.
void WriteRampsArgumentTable(std::ostream& out);

// The stated ramp (a 10-minute clip, ramped from 2:00 to 8:00 at
// full_multiplier 2 with one second up and one down) planned at 23.976 to
// 60 fps and 44.1, 48 and 96 kHz: the largest lead and lag of each mode
// over the whole clip, and of today's mode after the ramp.
void WriteLipSyncTable(std::ostream& out);

}  // namespace velocitor::plan

#endif  // VELOCITOR_PLAN_README_TABLES_H
