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

}  // namespace gluetest

#endif  // VELOCITOR_TESTS_PLUGIN_C_GLUE_CALLS_H
