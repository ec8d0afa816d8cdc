// The Velocitor filter on the host's C interface: every output frame and
// audio sample is an unchanged copy of the source position the ramps name,
// as with the C++ interface's filter.
#ifndef VELOCITOR_C_FILTER_H
#define VELOCITOR_C_FILTER_H

#include "avisynth_c_prepared.h"

#include "velocitor/frontend/retiming.h"

namespace velocitor_c {

// Makes `fi`, a filter just made by avs_new_c_filter around the call's clip,
// the filter of `retiming`: its clip properties, callbacks and state. Detects
// here, once, whether the host carries frame properties. Throws
// std::exception when it cannot, leaving `fi` as it was.
void BecomeVelocitor(AVS_FilterInfo* fi, const velocitor::Retiming& retiming, AVS_ScriptEnvironment* env);

}  // namespace velocitor_c

#endif  // VELOCITOR_C_FILTER_H
