// The log reader on logs as they are found: damaged, foreign, other editions; what it keeps and what it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_reader.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;
using results::LogFile;

// Both lines end in a line feed, which the cases below cut off or convert. They differ in colours,
// 16 against 256, so the reader counts their passes separately.
const std::string line_a = mode_line(640, 480, 16, rates(1));
const std::string line_b = mode_line(640, 480, 256, rates(2));
// Holds only when the log opens with one whole header from header(). Cases that put bytes in front
// of it or build their own header cannot use it.
constexpr std::size_t first_line = header_lines + 1;  // the line number of the first mode line after one header

struct DamageCase {
    const char* name;
    std::string bytes;
    // One entry for each run found, in log order. A run whose header has no usable line still
    // counts, as 0, so {0, 1} is two runs and {} is none.
    std::vector<std::size_t> lines_per_run;
    std::vector<std::size_t> noted_lines;  // line numbers reported, in order
    // Left empty, the case checks the noted line numbers but not the wording.
    const char* note = "";                 // what the first note says
};

// Each log is joined from whole pieces and then passed through crlf(), which leaves the line
// numbers as they were. For the line of five rates, cutting 10 characters from line_a removes the
// line feed and the last rate with its space, 1 + 9. The case with NUL bytes gives the string's
// length, 8, because a plain literal would end at the first NUL.
std::vector<DamageCase> damage_cases() {
    const std::string one = header() + line_a + line_b;
    // The same text as line_a without a line end, so a log ending in it looks cut off in the
    // middle of writing. Whole, it still parses and is kept; its first 20 characters do not and
    // are noted.
    const std::string torn = mode_text(640, 480, 16, rates(1));
    return {
        {"CrLf", crlf(one), {2}, {}},
        {"LfOnly", one, {2}, {}},
        {"MixedLineEnds", crlf(header()) + line_a + crlf(line_b), {2}, {}},
        {"TornLastLineThatParsesIsKept", crlf(header() + line_a) + torn, {2}, {}},
        {"TornLastLineThatDoesNotParse",
         crlf(header() + line_a) + torn.substr(0, 20),
         {1},
         {first_line + 1},
         "skipped: torn last line (no line end)"},
        {"ForeignLine",
         crlf(header() + line_a + "Copied from the old box\n" + line_b),
         {2},
         {first_line + 1},
         "skipped: not a result line"},
        {"BlankAndBlankishLinesAnywhere", crlf("\n  \n" + header() + "\t\n" + line_a + "   \n\n" + line_b), {2}, {}},
        {"LineOfFiveRatesUnderSixColumns",
         crlf(header() + line_a.substr(0, line_a.size() - 10) + "\n"),
         {0},
         {first_line},
         "skipped: 5 rates where its header has 6 columns"},
        {"LineOfTenRates", crlf(header() + line_a.substr(0, line_a.size() - 1) + " 1.000\n"), {0}, {first_line}},
        {"ModeLineBeforeAnyHeader",
         crlf(line_a + header() + line_b),
         {1},
         {1},
         "skipped: mode line before any run header"},
        {"HeaderWithNoLines", crlf(header() + header("Mon Dec 21 02:13:00 2026") + line_a), {0, 1}, {}},
        {"TwoRuns", crlf(one + header("Tue Dec 22 09:00:01 2026") + line_a), {2, 1}, {}},
        {"OtherEditionsAttribution",
         crlf(header("Sat Jan  3 10:00:00 2026", "Version 2.0", "Some other edition, elsewhere") + line_a),
         {1},
         {}},
        {"NoAttributionLine",
         crlf("\n       DID Ovevo Rava Version 1.1, Mon Dec 21 02:12:16 2026\n\n Wide High Col\n" + line_a),
         {1},
         {}},
        {"TitleWithoutADateIsForeign",
         crlf(header() + "   DID Ovevo Rava Version 1.1, yesterday\n" + line_a),
         {1},
         {first_line}},
        {"NulBytesInALine", crlf(header() + std::string("  640\0\0\0", 8) + "\n" + line_a), {1}, {first_line}},
        {"Empty", "", {}, {}},
    };
}

class DamagedLogs : public ::testing::TestWithParam<DamageCase> {};

// Compares the kept lines run by run, then the noted line numbers in order, so a row lost without
// a note fails as surely as a wrong note.
TEST_P(DamagedLogs, KeepsTheRowsAndReportsTheRest) {
    const DamageCase& c = GetParam();
    const LogFile log = results::read_log(c.bytes);
    std::vector<std::size_t> lines;
    for (const results::Run& run : log.runs) lines.push_back(run.lines.size());
    EXPECT_EQ(lines, c.lines_per_run);
    std::vector<std::size_t> noted;
    for (const results::Note& note : log.notes) noted.push_back(note.line);
    EXPECT_EQ(noted, c.noted_lines);
    // Only the first note's wording is compared. The check for an empty list keeps front() valid;
    // a note that should be there but is missing has already failed the comparison above.
    if (!log.notes.empty() && *c.note != '\0') {
        EXPECT_EQ(log.notes.front().message, c.note);
    }
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(LogReader, DamagedLogs, ::testing::ValuesIn(damage_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(LogReader, ReadsTheHeaderAndRatesPushedRightByAWideRate) {
    // Written out by hand because 18309.707 takes nine characters where a column holds eight,
    // which shifts each later rate by one. A reader that cut at fixed columns would get them
    // wrong.
    const std::string wide = "  640  480  16 18309.707 3163.121 36696.745  581.306 3384.016 11554.935\r\n";
    const LogFile log = results::read_log(crlf(header("Mon Dec  1 02:12:16 2026")) + wide);
    ASSERT_EQ(log.runs.size(), 1u);
    const results::Run& run = log.runs[0];
    EXPECT_EQ(run.version, "Version 1.1");
    EXPECT_EQ(run.date_stamp, "Mon Dec  1 02:12:16 2026");
    // The key is the date's digits from year down to second, 2026 12 01 02 12 16, so later dates
    // compare greater. It needs more than 32 bits.
    EXPECT_EQ(run.date_key, 20261201021216);
    EXPECT_EQ(run.edition, "Portable edition for Linux");
    EXPECT_EQ(run.line, 3u);
    ASSERT_EQ(run.lines.size(), 1u);
    const results::ModeLine& line = run.lines[0];
    EXPECT_EQ(line.mode, (results::ModeKey{640, 480, 16}));
    EXPECT_EQ(line.rates, (std::vector<double>{18309.707, 3163.121, 36696.745, 581.306, 3384.016, 11554.935}));
    EXPECT_EQ(line.line, first_line);
    // The kept text is the line as found, without its two line end bytes.
    EXPECT_EQ(line.text, wide.substr(0, wide.size() - 2));
    EXPECT_TRUE(log.notes.empty());
}

// The first run holds a a a b b and gives 1 2 3 1 2. The second holds a b a and gives 1 1 2:
// counting starts afresh with the new header, and the b between does not reset a.
TEST(LogReader, CountsPassesPerModeWithinEachRun) {
    const std::string log_text = crlf(header() + line_a + line_a + line_a + line_b + line_b +
                                      header("Mon Dec 21 03:00:00 2026") + line_a + line_b + line_a);
    const LogFile log = results::read_log(log_text);
    ASSERT_EQ(log.runs.size(), 2u);
    std::vector<int> passes;
    for (const auto& run : log.runs) {
        for (const auto& line : run.lines) passes.push_back(line.pass);
    }
    // A mode that comes back later in a run goes on counting.
    EXPECT_EQ(passes, (std::vector<int>{1, 2, 3, 1, 2, 1, 1, 2}));
}

TEST(LogReader, DateStamps) {
    EXPECT_EQ(results::parse_date_stamp("Thu Jan  1 00:00:00 1970"), 19700101000000);
    // Second 60 is accepted, as a leap second needs.
    EXPECT_EQ(results::parse_date_stamp("Fri Dec 31 23:59:60 9999"), 99991231235960);
    // In order: empty, no year, no seconds, unknown weekday, unknown month, day 32, hour 24, text
    // after the year, and a day of three digits.
    for (const char* bad : {"", "Mon Dec 21 02:12:16", "Mon Dec 21 02:12 2026", "Xyz Dec 21 02:12:16 2026",
                            "Mon Dez 21 02:12:16 2026", "Mon Dec 32 02:12:16 2026", "Mon Dec 21 24:00:00 2026",
                            "Mon Dec 21 02:12:16 2026 extra", "Mon Dec 021 02:12:16 2026"}) {
        EXPECT_FALSE(results::parse_date_stamp(bad)) << bad;
    }
}

}  // namespace
