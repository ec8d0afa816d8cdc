// The table of `Velocitor` calls that holds every glue to the C++ plugin:
// the worked examples, every refusal with its message, every sample type
// and channel count, synced audio, published variables, frame properties at
// each interface version, cache hints, failing sources, and generated ramps.
#ifndef VELOCITOR_TESTS_PLUGIN_C_GLUE_CALLS_H
#define VELOCITOR_TESTS_PLUGIN_C_GLUE_CALLS_H

#include <vector>

#include "glue_observation.h"

namespace gluetest {

const std::vector<Call>& AllCalls();

// The same for `VelocitorRamps`: chains of two and five ramps, one ramp as
// a single value, smooth audio and blended frames, refusals, interface
// versions, the cache and a failing source.
const std::vector<Call>& RampsCalls();

}  // namespace gluetest

#endif  // VELOCITOR_TESTS_PLUGIN_C_GLUE_CALLS_H
