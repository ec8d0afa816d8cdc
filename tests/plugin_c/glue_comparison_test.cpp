// The C plugin gives the C++ plugin's results exactly. One table of calls
// (the worked examples, every refusal with its message, every sample type
// and channel count, synced audio, published variables, frame properties at each
// interface version, cache hints, failing sources, and generated ramps; and
// the VelocitorRamps calls) runs
// through both built plugins in the minimal host, and everything observable
// of each call must be equal: frames and their pixels, properties and
// variable texts, audio bytes with the guard bytes around them, answers to
// the host's queries, every request made of the source, and every message.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "glue_calls.h"
#include "glue_observation.h"

namespace {

class GlueComparison : public testing::TestWithParam<std::size_t> {
protected:
    static const gluetest::Call& TheCall() { return gluetest::AllCalls().at(GetParam()); }
};

TEST_P(GlueComparison, TheCPluginShowsWhatTheCxxPluginShows) {
    const gluetest::Call& call = TheCall();
    const gluetest::Observation cxx = gluetest::Observe(gluetest::kCxxPlugin, call);
    const gluetest::Observation c = gluetest::Observe(gluetest::kCPlugin, call);
    std::string report;
    for (const std::string& difference : gluetest::Differences(cxx, c)) report += "\n  " + difference;
    EXPECT_TRUE(report.empty()) << call.name << ":" << report;
}

INSTANTIATE_TEST_SUITE_P(Calls, GlueComparison, testing::Range<std::size_t>(0, gluetest::AllCalls().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return gluetest::AllCalls()[info.param].name;
                         });

class RampsGlueComparison : public testing::TestWithParam<std::size_t> {};

TEST_P(RampsGlueComparison, TheCPluginShowsWhatTheCxxPluginShows) {
    const gluetest::Call& call = gluetest::RampsCalls().at(GetParam());
    const gluetest::Observation cxx = gluetest::Observe(gluetest::kCxxPlugin, call);
    const gluetest::Observation c = gluetest::Observe(gluetest::kCPlugin, call);
    std::string report;
    for (const std::string& difference : gluetest::Differences(cxx, c)) report += "\n  " + difference;
    EXPECT_TRUE(report.empty()) << call.name << ":" << report;
}

INSTANTIATE_TEST_SUITE_P(Calls, RampsGlueComparison, testing::Range<std::size_t>(0, gluetest::RampsCalls().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return gluetest::RampsCalls()[info.param].name;
                         });

}  // namespace
