// Five requests of the size and shape people make, with the section table
// and the CSV's per-frame columns they gave when the tool was first checked
// frame by frame against the host. New notes, columns and options may come;
// the ramp these requests are shown to have must not change.
#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan_tool.h"

namespace tooltest {
namespace {

// Each request is run twice through the plan tool, once for its text report and once for its CSV,
// and both outputs are compared with recorded results. SectionTable cuts the stable part out of
// the report and compares it as plain text, while DigestOfFirstColumns folds the first five CSV
// columns of the data rows into one number through Fnv1a. Both helpers drop whatever surrounds
// those parts, so added notes or trailing columns pass. The expected values are literals in the
// parameter list at the end, so a one-character change in the table or in those columns fails the
// request.
struct RealisticRequest {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Used as it stands for the report and with the CSV option added for the second run, so both
    // outputs describe the same request.
    std::vector<std::string> arguments;
    // Compared character by character, so column padding, the blank line before the retimed length
    // and the final newline all count.
    const char* table;  // from the section header to the retimed length
    // Equals the sum of the table's output frame counts: for QuarterSpeedMomentAt24, 576 + 12 + 44
    // + 12 + 839 = 1483.
    std::size_t csvRows;  // without the header
    // FNV-1a (64 bit) of every row's first five CSV fields, each row ended by
    // a newline: a digest rather than the rows, some of which run to 18000.
    std::uint64_t csvDigest;
};

// The lines of the text report from the section header to the retimed
// length, which no note or option changes.
std::string SectionTable(const std::string& report) {
    // The leading newline ties the match to the start of a line, so the word inside a sentence of
    // a note is not taken for the header.
    const std::size_t start = report.find("\nsection ");
    // A marker text is returned instead of failing here, so the comparison in the test shows which
    // part was absent.
    if (start == std::string::npos) return "<no section table>";
    // Searching from the header onwards passes over the same words should they occur earlier in
    // the report.
    const std::size_t retimed = report.find("Retimed clip:", start);
    if (retimed == std::string::npos) return "<no retimed length>";
    // start is the newline before the header, so the length runs through the newline that ends the
    // retimed line: with start 10 and that newline at 50, 40 characters from 11 reach 50. Should
    // that newline be absent, the count is huge and substr stops at the report's end.
    return report.substr(start + 1, report.find('\n', retimed) - start);
}

// Takes the running hash and returns the new one, so calls can be chained and give the same result
// as one call on the joined text.
std::uint64_t Fnv1a(std::uint64_t hash, const std::string& bytes) {
    // Unsigned, because a negative char would be sign-extended and flip the upper bits of the hash
    // in the XOR.
    for (unsigned char c : bytes) {
        hash ^= c;
        // The product wraps modulo 2^64, which unsigned arithmetic defines and the hash relies on.
        hash *= 0x100000001b3u;
    }
    return hash;
}

// Rows after the header, cut to the columns the CSV had from the start.
std::uint64_t DigestOfFirstColumns(const std::vector<CsvRow>& rows) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    // Row 0 is the header, which the test checks separately by name.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::string line;
        // The second bound keeps a short row from being read past its end; it then hashes as a
        // shorter line and changes the digest.
        for (std::size_t f = 0; f < 5 && f < rows[i].fields.size(); ++f) {
            line += (f == 0 ? "" : ",") + rows[i].fields[f];
        }
        // Each row continues from the hash of the rows before it, so their order counts. The
        // newline marks where a row ends: without it, rows "1,2" and "3,4" would hash like the
        // single row "1,23,4".
        hash = Fnv1a(hash, line + "\n");
    }
    return hash;
}

// Holds no state; it only gives the test below its parameter.
class PlanRealisticRequest : public ::testing::TestWithParam<RealisticRequest> {};

TEST_P(PlanRealisticRequest, KeepsItsTableAndFrameColumns) {
    const RealisticRequest& c = GetParam();
    const ProcessResult report = RunPlan(c.arguments);
    // Stops here on failure, since a table cut from a failed run would only add a misleading
    // second difference.
    ASSERT_TRUE(report.exited && report.exitCode == 0) << Describe(report);
    EXPECT_EQ(SectionTable(report.out), c.table);

    const ProcessResult csv = RunPlan(With(c.arguments, {"--csv", "-"}));
    ASSERT_TRUE(csv.exited && csv.exitCode == 0) << Describe(csv);
    const std::vector<CsvRow> rows = ParseCsv(csv.out);
    // Guards both rows[0] and the later rows.size() - 1, which would wrap to a huge number for an
    // empty result.
    ASSERT_FALSE(rows.empty());
    // Capped at the row's own length, so a header with fewer than five columns fails the
    // comparison instead of being read past its end.
    const std::vector<std::string> header(rows[0].fields.begin(),
                                          rows[0].fields.begin() + std::min<std::size_t>(5, rows[0].fields.size()));
    EXPECT_EQ(header,
              (std::vector<std::string>{"output_frame", "source_frame", "multiplier", "section", "variable_text"}));
    // Checked apart from the digest, because a wrong number of frames is easier to understand than
    // a differing hash.
    EXPECT_EQ(rows.size() - 1, c.csvRows);
    std::ostringstream digest;
    // Both numbers are turned into hexadecimal text the same way, so a failure prints the digest
    // in the form used in the list below.
    digest << "0x" << std::hex << DigestOfFirstColumns(rows);
    std::ostringstream expected;
    expected << "0x" << std::hex << c.csvDigest;
    EXPECT_EQ(digest.str(), expected.str());
}

// The requests reach different corners of the ramp. At quarter speed the source frame steps back
// from 594 to 593 where the ramp down begins. Ending at half speed, the table names source frame
// 1500 although a 1500-frame clip ends at 1499, so the number is kept unclamped. With every
// default, the ramps start at frame 0 and end at 2399, leaving the outer sections empty and
// printed as dashes; no audio rate is given, so the retimed line has no audio part. A digest
// cannot be worked out from its table and has to come from the CSV rows.
INSTANTIATE_TEST_SUITE_P(
    Requests, PlanRealisticRequest,
    ::testing::Values(
        RealisticRequest{
            "TenMinutesAt2997RampedToFourTimes",
            {"--frames", "17982", "--fps", "30000/1001", "--audio-rate", "48000", "--first_frame", "5400",
             "--last_frame", "12600", "--full_multiplier", "4", "--up_seconds", "2", "--down_seconds", "2"},
            "section              output frames  source frames         multiplier   seconds\n"
            "               first   last  count   first   last     first     last\n"
            "before             0   5399   5400       0   5399    1.0000   1.0000   180.180\n"
            "ramp up         5400   5457     58    5400   5543    1.0000   4.0000     1.935\n"
            "full speed      5458   7185   1728    5547  12455    4.0000   4.0000    57.658\n"
            "ramp down       7186   7243     58   12459  12600    4.0000   1.0000     1.935\n"
            "after           7244  12624   5381   12601  17981    1.0000   1.0000   179.546\n"
            "\n"
            "Retimed clip: 12625 frames, 421.254 s; 20212225 audio samples, 421.088 s\n",
            12625, 0x5f92168ce6910b77u},
        RealisticRequest{
            "QuarterSpeedMomentAt24",
            {"--frames", "1440", "--fps", "24", "--audio-rate", "48000", "--first_frame", "576", "--last_frame",
             "600", "--full_multiplier", "0.25", "--up_seconds", "0.5", "--down_seconds", "0.5"},
            "section              output frames  source frames         multiplier   seconds\n"
            "               first   last  count   first   last     first     last\n"
            "before             0    575    576       0    575    1.0000   1.0000    24.000\n"
            "ramp up          576    587     12     576    583    1.0000   0.2500     0.500\n"
            "full speed       588    631     44     583    594    0.2500   0.2500     1.833\n"
            "ramp down        632    643     12     593    600    0.2500   1.0000     0.500\n"
            "after            644   1482    839     601   1439    1.0000   1.0000    34.958\n"
            "\n"
            "Retimed clip: 1483 frames, 61.792 s; 2958008 audio samples, 61.625 s\n",
            1483, 0x5955b0f4894d85du},
        RealisticRequest{
            "FiveMinutesAt5994With48kHz",
            {"--frames", "17982", "--fps", "60000/1001", "--audio-rate", "48000", "--first_frame", "3000",
             "--last_frame", "12000", "--up_seconds", "1", "--down_seconds", "1"},
            "section              output frames  source frames         multiplier   seconds\n"
            "               first   last  count   first   last     first     last\n"
            "before             0   2999   3000       0   2999    1.0000   1.0000    50.050\n"
            "ramp up         3000   3058     59    3000   3087    1.0000   2.0000     0.984\n"
            "full speed      3059   7470   4412    3089  11911    2.0000   2.0000    73.607\n"
            "ramp down       7471   7529     59   11913  12000    2.0000   1.0000     0.984\n"
            "after           7530  13510   5981   12001  17981    1.0000   1.0000    99.783\n"
            "\n"
            "Retimed clip: 13511 frames, 225.409 s; 10808800 audio samples, 225.183 s\n",
            13511, 0x71d9cb02d6ec9a0bu},
        RealisticRequest{
            "EndingAtHalfSpeedAt25",
            {"--frames", "1500", "--fps", "25", "--audio-rate", "48000", "--first_frame", "500", "--last_frame",
             "1000", "--end_multiplier", "0.5", "--up_seconds", "1", "--down_seconds", "1"},
            "section              output frames  source frames         multiplier   seconds\n"
            "               first   last  count   first   last     first     last\n"
            "before             0    499    500       0    499    1.0000   1.0000    20.000\n"
            "ramp up          500    524     25     500    536    1.0000   2.0000     1.000\n"
            "full speed       525    740    216     538    968    2.0000   2.0000     8.640\n"
            "ramp down        741    765     25     970   1000    2.0000   0.5000     1.000\n"
            "after            766   1763    998    1001   1500    0.5000   0.5000    39.920\n"
            "\n"
            "Retimed clip: 1764 frames, 70.560 s; 3387120 audio samples, 70.565 s\n",
            1764, 0x3efcb838bc90b12cu},
        RealisticRequest{
            "EveryDefaultAt23976",
            {"--frames", "2400", "--fps", "24000/1001"},
            "section              output frames  source frames         multiplier   seconds\n"
            "               first   last  count   first   last     first     last\n"
            "before             -      -      0       -      -         -        -     0.000   (empty)\n"
            "ramp up            0    598    599       0    897    1.0000   2.0000    24.983\n"
            "full speed       599    900    302     899   1501    2.0000   2.0000    12.596\n"
            "ramp down        901   1499    599    1503   2399    2.0000   1.0000    24.983\n"
            "after              -      -      0       -      -         -        -     0.000   (empty)\n"
            "\n"
            "Retimed clip: 1500 frames, 62.562 s\n",
            1500, 0x68a2bf0a81c9767cu}),
    [](const ::testing::TestParamInfo<RealisticRequest>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tooltest
