// The run record reader and how a record's objects are matched to the log's headers and lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs.h"
#include "record_reader.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

// Feeds logs and run records to the results reader as strings in memory and checks which log lines
// get which record objects. Most tests build a pass as a pair, a line for the log and an object
// for the record, then join chosen pieces and give both texts to from_bytes. They follow the
// result through the runs, their lines and the pointers to the matched record, which are null
// where nothing matched. Whatever could not be used has to appear in the notes. The last test
// calls read_record directly, without a log.
TEST(Record, GivesMatchedLinesFullPrecisionAndTheMachine) {
    const Pass a = pass_of(id_1, 16, 1, 1);
    const Pass b = pass_of(id_1, 16, 2, 1.01);
    const std::string record = run_object(id_1, date_1) + a.object + b.object + end_object(id_1, "stopped");
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", crlf(header(date_1) + a.line + b.line), record);
    // No notes means that every line of the record was both read and matched.
    EXPECT_TRUE(file->record_notes().empty());
    ASSERT_EQ(file->run_count(), 1u);
    const results::Run& run = file->run(0);
    ASSERT_NE(run.record, nullptr);
    EXPECT_EQ(run.record->machine.cpu, "Test CPU 9000");
    EXPECT_EQ(run.record->machine.virtual_machine, "none");
    // This is 24 times 2 to the 30th, too large for 32 bits, so a narrower field on the way would
    // show here.
    EXPECT_EQ(run.record->machine.memory_bytes, 25769803776);
    EXPECT_EQ(run.record->run_seconds, 1.0);
    EXPECT_EQ(run.record->end->status, "stopped");
    ASSERT_EQ(run.lines.size(), 2u);
    for (const results::ModeLine& line : run.lines) {
        ASSERT_NE(line.record_mode, nullptr);
        // Compared exactly on purpose: the value must come through the JSON with every digit of
        // the double kept.
        EXPECT_EQ(line.record_mode->tests[0].seconds, 1.0009999999999999);
        EXPECT_NE(results::rate_of(line, 0), line.rates[0]);  // the log's three decimals, the record's all
        // Rounding to three decimals moves a value by at most half of 0.001.
        EXPECT_NEAR(results::rate_of(line, 0), line.rates[0], 0.0005);
    }
}

// The dates cannot tell these runs apart, so the first header takes the first run object and the
// second header the second.
TEST(Record, RunsOfTheSameSecondMatchInOrderAndInterleavedLinesFindTheirRun) {
    // Two runs started in the same second and wrote at the same time: both headers first, then their lines mixed.
    const Pass a1 = pass_of(id_1, 16, 1, 1);
    const Pass b1 = pass_of(id_2, 16, 1, 2);
    const Pass a2 = pass_of(id_1, 16, 2, 1.02);
    const Pass b2 = pass_of(id_2, 16, 2, 2.02);
    // Both headers stand before all the lines, so by position alone the four lines would go to the
    // second run. Only the record can give two of them back to the first.
    const std::string log = crlf(header(date_1) + header(date_1) + a1.line + b1.line + a2.line + b2.line);
    const std::string record = run_object(id_1, date_1, "CPU one") + run_object(id_2, date_1, "CPU two") + a1.object +
                               b1.object + a2.object + b2.object;
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", log, record);
    ASSERT_EQ(file->run_count(), 2u);
    const results::Run& first = file->run(0);
    const results::Run& second = file->run(1);
    ASSERT_NE(first.record, nullptr);
    ASSERT_NE(second.record, nullptr);
    EXPECT_EQ(first.record->machine.cpu, "CPU one");
    EXPECT_EQ(second.record->machine.cpu, "CPU two");
    ASSERT_EQ(first.lines.size(), 2u);
    ASSERT_EQ(second.lines.size(), 2u);
    // The kept text has no line end, so the newline is cut from the line that was written.
    EXPECT_EQ(first.lines[1].text, a2.line.substr(0, a2.line.size() - 1));
    EXPECT_EQ(first.lines[1].pass, 2);
    EXPECT_EQ(second.lines[0].pass, 1);
    EXPECT_EQ(second.lines[1].pass, 2);
    EXPECT_TRUE(file->record_notes().empty());
}

TEST(Record, DamagedRecordLinesAreReportedAndTheRestStillMatches) {
    const Pass a = pass_of(id_1, 16, 1, 1);
    const Pass lost = pass_of(id_1, 256, 1, 1);                                   // in the record, not in the log
    const std::string record = std::string("not json at all\n") +                 // 1
                               "[1, 2, 3]\n" +                                    // 2
                               run_object(id_1, date_1) +                         // 3
                               "{\"type\":\"mode\",\"run\":\"nobody\"}\n" +       // 4
                               "{\"type\":\"lap\",\"run\":\"" + id_1 + "\"}\n" +  // 5
                               "{\"type\":\"mode\",\"run\":\"" + id_1 + "\",\"width\":\"wide\"}\n" +  // 6
                               a.object +                                                             // 7
                               lost.object +                                                          // 8
                               run_object(id_2, date_2) +                                             // 9
                               run_object(id_1, date_1) +                                             // 10
                               a.object +                                                             // 11
                               a.object.substr(0, 40);                                                // 12, torn
    // The log has one header and one 16-colour line, so the 256-colour object and the second run
    // have nothing to match.
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", crlf(header(date_1) + a.line), record);
    std::vector<std::pair<std::size_t, std::string>> notes;
    // Reduced to pairs so that one comparison checks the numbers, the words and the order of all
    // the notes.
    for (const results::Note& note : file->record_notes()) notes.emplace_back(note.line, note.message);
    // The notes are in the order of the record's lines, although those saying skipped come from
    // reading an object and those saying not matched from comparing it with the log.
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {1, "skipped: not a JSON line"},
        {2, "skipped: not a JSON object"},
        {4, "skipped: mode object of run nobody, which has no run object before it"},
        {5, "skipped: unknown object type \"lap\""},
        {6, "skipped: mode object with no usable width"},
        {8, "not matched: mode object with no line in the log"},
        {9, "not matched: run 2026-12-21T02:13:40+00:00/4343 (Mon Dec 21 02:13:40 2026) has no header in the log"},
        {10, "skipped: a second run object for run 2026-12-21T02:12:16+00:00/4242"},
        {11, "skipped: a second mode object of run 2026-12-21T02:12:16+00:00/4242 for pass 1 of 640x480x16"},
        {12, "skipped: torn last line (no line end)"},
    };
    EXPECT_EQ(notes, expected);
    ASSERT_EQ(file->run_count(), 1u);
    ASSERT_EQ(file->run(0).lines.size(), 1u);
    EXPECT_NE(file->run(0).lines[0].record_mode, nullptr);
}

// A log and its record each appended to itself read as the runs and then their copies: each run keeps its own
// passes once, and a copy, whose header finds its run object taken, is the log's alone.
TEST(Record, ALogAppendedToItselfReadsAsTheRunsAndTheirCopies) {
    const Pass a1 = pass_of(id_1, 16, 1, 1);
    const Pass a2 = pass_of(id_1, 16, 2, 1.02);
    const Pass b1 = pass_of(id_2, 16, 1, 2);
    const std::string log = crlf(header(date_1) + a1.line + a2.line + header(date_2) + b1.line);
    const std::string record = run_object(id_1, date_1) + run_object(id_2, date_2) + a1.object + a2.object + b1.object;
    // Each text is doubled as a whole, so the log's second half brings the same headers again, and
    // the record's second half the same run ids.
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", log + log, record + record);
    ASSERT_EQ(file->run_count(), 4u);
    // Passes in each run: the two originals, then their copies in the same order.
    const std::size_t passes[] = {2, 1, 2, 1};
    for (std::size_t r = 0; r < 4; ++r) {
        SCOPED_TRACE("run " + std::to_string(r + 1));
        const results::Run& run = file->run(r);
        EXPECT_EQ(run.record != nullptr, r < 2);
        ASSERT_EQ(run.lines.size(), passes[r]);
        for (std::size_t p = 0; p < passes[r]; ++p) {
            // Passes count from 1 again in a copy, even though no record gives their numbers
            // there.
            EXPECT_EQ(run.lines[p].pass, static_cast<int>(p + 1));
            EXPECT_EQ(run.lines[p].record_mode != nullptr, r < 2);
        }
    }
}

TEST(Record, ALineTheRecordDoesNotHoldKeepsTheLogsRates) {
    const Pass a = pass_of(id_1, 16, 1, 1);
    // A valid line in the same mode as the recorded one, but with no object for it in the record.
    const std::string unrecorded = mode_line(640, 480, 16, rates(3));
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", crlf(header(date_1) + a.line + unrecorded),
                                                       run_object(id_1, date_1) + a.object);
    const results::Run& run = file->run(0);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[1].record_mode, nullptr);
    // The pass number follows from the line's place among the run's lines of that mode, as no mode
    // object supplies it.
    EXPECT_EQ(run.lines[1].pass, 2);
    // Without a record object the rate falls back to the one parsed from the log. The comparison
    // allows for the last bits of a double only, so the three decimals in the log must be enough
    // to hold this rate.
    EXPECT_DOUBLE_EQ(results::rate_of(run.lines[1], 0), rates(3)[0]);
}

TEST(Record, ModeObjectsNeedTheirTestsEachOnce) {
    const std::string id = id_1;
    // Everything before the tests is usable, which leaves the tests as the only reason to skip the
    // object.
    const std::string base = "{\"type\":\"mode\",\"run\":\"" + id +
                             "\",\"width\":640,\"height\":480,\"colours\":16,\"pass\":1,\"log_line\":\"x\",\"tests\":";
    const std::string one = "{\"name\":\"putimage\",\"mpixels_per_second\":1}";
    const std::string unnamed = "{\"mpixels_per_second\":1}";
    // In order: no tests, the same test twice, a test without a name, an object in place of the
    // array, and a number.
    const std::vector<std::string> damaged = {"[]", "[" + one + "," + one + "]", "[" + one + "," + unnamed + "]", "{}",
                                              "7"};
    for (const std::string& tests : damaged) {
        // Only the record is read, so no notes about unmatched objects can mix with the one
        // expected.
        const results::RecordFile record = results::read_record(run_object(id, date_1) + base + tests + "}\n");
        // Has to stop the test on failure, because the next line reads the first note.
        ASSERT_EQ(record.notes.size(), 1u) << tests;
        EXPECT_EQ(record.notes[0].message, "skipped: mode object with no usable tests") << tests;
    }
}

}  // namespace
