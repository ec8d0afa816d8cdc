// The first of kept pitch's two passes over the input: the file opened
// again, and each kept audio stream decoded from its sample 0 to the end of
// what its stretch reads, into KeptPitchSamples::Study.
#ifndef VELOCITOR_RETIME_TOOL_STUDY_PASS_H
#define VELOCITOR_RETIME_TOOL_STUDY_PASS_H

#include <string>
#include <vector>

#include "kept_pitch.h"

namespace velocitor::retime_tool {

// `streams[i]` is the input's stream whose sound `stretches[i]` stretches.
void StudyInput(const std::string& path, const std::vector<int>& streams,
                const std::vector<KeptPitchSamples*>& stretches);

}  // namespace velocitor::retime_tool

#endif  // VELOCITOR_RETIME_TOOL_STUDY_PASS_H
