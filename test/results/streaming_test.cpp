// The streaming reader gives the answers of reading whole, and logs and records are read by their column titles
// and test names, whatever their number.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "inputs.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

struct Case {
    const char* name;
    std::string log;
    std::string record;  // empty: none
};

std::vector<Case> cases() {
    const Pass a1 = pass_of(id_1, 16, 1, 1);
    const Pass a2 = pass_of(id_1, 16, 2, 1.02);
    const Pass a3 = pass_of(id_1, 256, 1, 1.5);
    const Pass b1 = pass_of(id_2, 16, 1, 2);
    const Pass b2 = pass_of(id_2, 16, 2, 2.02);
    const std::string both = run_object(id_1, date_1) + run_object(id_2, date_2, "CPU two");
    const char* const date_3 = "Mon Dec 21 02:14:00 2026";
    const char* const id_3 = "2026-12-21T02:14:00+00:00/4444";
    const Pass c1 = pass_of(id_3, 16, 1, 3);
    return {
        {"LogAlone", crlf(header(date_1) + a1.line + a2.line + header(date_2) + b1.line), ""},
        {"OneRunWithItsRecord", crlf(header(date_1) + a1.line + a2.line + a3.line),
         run_object(id_1, date_1) + a1.object + a2.object + a3.object + end_object(id_1)},
        // B started while A ran: A's last lines landed in B's block.
        {"ALineInTheNextRunsBlock", crlf(header(date_1) + a1.line + header(date_2) + a2.line + b1.line + b2.line),
         both + a1.object + a2.object + b1.object + b2.object},
        {"TwoRunsOfOneSecondInterleaved", crlf(header(date_1) + header(date_1) + a1.line + b1.line + a2.line),
         run_object(id_1, date_1) + run_object(id_2, date_1) + a1.object + b1.object + a2.object},
        {"DamagedRecordLines", crlf(header(date_1) + a1.line + a2.line + header(date_2) + b1.line),
         both + a1.object + "{\"type\":\"mode\",\"run\":\"" + id_1 + "\",\"tests\":7}\n" + "not json\n" + b1.object +
             pass_of(id_2, 256, 1, 9).object + a2.object.substr(0, 40)},
        {"RecordOfARunTheLogLacks", crlf(header(date_1) + a1.line),
         run_object(id_2, date_2) + b1.object + run_object(id_1, date_1) + a1.object},
        // A's record lacks the object of its second line (a record write that failed), so its block balances its
        // objects, yet its third line landed in B's block: it is still A's.
        {"ALineWithoutItsObjectAndOneInTheNextBlock",
         crlf(header(date_1) + a1.line + a2.line + header(date_2) + a3.line + b1.line),
         both + a1.object + b1.object + a3.object},
        // The same with the next run's lines the ones without objects (a run whose record was lost): B's lines
        // balance A's count, and A's last line is in C's block.
        {"LinesOfARunWithoutARecordBetween",
         crlf(header(date_1) + a1.line + header(date_2) + b1.line + header(date_3) + a3.line + c1.line),
         run_object(id_1, date_1) + run_object(id_3, date_3) + a1.object + c1.object + a3.object},
        // A's two passes of the same rates, the second's line in B's block: the text stands in A's own block too,
        // yet the second object is free for the line in B's.
        {"ARepeatedLineInTheNextBlock", crlf(header(date_1) + a1.line + header(date_2) + a1.line + b1.line),
         both + a1.object + pass_of(id_1, 16, 2, 1).object + b1.object},
        // The log and its record appended to themselves: the second run objects are dropped, and every run of
        // the first half keeps free objects for the lines of the second.
        {"ALogAppendedToItself",
         crlf(header(date_1) + a1.line + a2.line + header(date_2) + b1.line + b2.line + header(date_1) + a1.line +
              a2.line + header(date_2) + b1.line + b2.line),
         both + a1.object + a2.object + b1.object + b2.object + both + a1.object + a2.object + b1.object + b2.object},
        {"LinesBeforeAnyHeaderAndATornEnd", crlf(a1.line + header(date_1) + a1.line) + a2.line.substr(0, 30),
         run_object(id_1, date_1) + a1.object},
    };
}

class Streaming : public ScratchDir, public ::testing::WithParamInterface<Case> {};

std::string describe(const results::Run& run) {
    std::ostringstream text;
    text << run.line << ' ' << run.date_stamp << " record " << (run.record ? run.record->id : "-") << '\n';
    for (const results::ModeCount& mode : run.modes)
        text << "  mode " << mode.mode.width << 'x' << mode.mode.colours << ' ' << mode.lines << '\n';
    for (const results::ModeLine& line : run.lines) {
        text << "  " << line.line << " pass " << line.pass << " [" << line.text << "]";
        for (std::size_t t = 0; t < run.tests.size(); ++t) text << ' ' << results::rate_of(line, t);
        if (line.record_mode != nullptr) text << " record line " << line.record_mode->line;
        text << '\n';
    }
    return text.str();
}

std::string describe(const std::vector<results::Note>& notes) {
    std::vector<std::string> lines;
    for (const results::Note& note : notes) lines.push_back(std::to_string(note.line) + ": " + note.message);
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

TEST_P(Streaming, GivesTheAnswersOfReadingWhole) {
    const Case& c = GetParam();
    const std::string path = write("VideoLOG.txt", c.log);
    if (!c.record.empty()) write("VideoLOG.txt.jsonl", c.record);
    const auto whole = results::ResultsFile::from_bytes(
        path, c.log, c.record.empty() ? std::nullopt : std::optional<std::string>(c.record));
    std::string problem;
    std::ostringstream err;
    const auto streamed = results::ResultsFile::open(path, problem, err);
    ASSERT_NE(streamed, nullptr) << problem;
    ASSERT_EQ(streamed->run_count(), whole->run_count());
    // The last run first: a run is read on its own, with the runs it shares lines with.
    for (std::size_t i = streamed->run_count(); i-- > 0;) {
        EXPECT_EQ(describe(streamed->run(i)), describe(whole->run(i))) << "run " << i + 1;
    }
    EXPECT_EQ(describe(streamed->log_notes()), describe(whole->log_notes()));
    EXPECT_EQ(describe(streamed->record_notes()), describe(whole->record_notes()));

    // A run let go and read again is the same run, and its notes are not said twice.
    const std::string said = err.str();
    for (std::size_t i = 0; i < streamed->run_count(); ++i) {
        streamed->forget(i);
        EXPECT_FALSE(streamed->is_read(i));
        EXPECT_EQ(describe(streamed->run(i)), describe(whole->run(i))) << "run " << i + 1 << " read again";
    }
    EXPECT_EQ(describe(streamed->record_notes()), describe(whole->record_notes()));
    EXPECT_EQ(err.str(), said);
}

INSTANTIATE_TEST_SUITE_P(Reader, Streaming, ::testing::ValuesIn(cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A header whose column titles are the given ones, and a line of as many rates.
std::string header_of(const std::string& titles) {
    std::string text = header(date_1);
    const std::string standard = " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put";
    text.replace(text.find(standard), standard.size(), " Wide High Col" + titles);
    return text;
}

TEST(Reader, LogsOfFiveAndSevenColumnsReadByTheirTitles) {
    const std::string five =
        crlf(header_of(" Putimage  Ellipse Rectfill SetPixel DrawLine") +
             "  640  480  16 1.000 2.000 3.000 4.000 5.000\n" + "  640  480  16 1.000 2.000 3.000 4.000 5.000 6.000\n");
    const auto five_file = results::ResultsFile::from_bytes("five.txt", five, std::nullopt);
    const results::Run& run5 = five_file->run(0);
    EXPECT_EQ(run5.tests, (std::vector<std::string>{"putimage", "ellipse", "rectfill", "setpixel", "lineto"}));
    ASSERT_EQ(run5.lines.size(), 1u);
    EXPECT_EQ(run5.lines[0].rates, (std::vector<double>{1, 2, 3, 4, 5}));
    ASSERT_EQ(five_file->log_notes().size(), 1u);
    EXPECT_EQ(five_file->log_notes()[0].message, "skipped: 6 rates where its header has 5 columns");

    // A seventh test, with its record: the record's tests are matched to the log's columns by name.
    const std::string text = "  640  480  16 1.000 2.000 3.000 4.000 5.000 6.000 7.000";
    const std::string seven =
        crlf(header_of(" Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put   Circle")) + text + "\r\n";
    std::string tests;
    for (const char* name : {"circle", "lineto", "putimage", "ellipse", "rectfill", "setpixel", "getput"}) {
        const double rate = std::string(name) == "circle" ? 7.25 : std::string(name) == "lineto" ? 5.25 : 1;
        tests += std::string(tests.empty() ? "" : ",") + "{\"name\":\"" + name +
                 "\",\"mpixels_per_second\":" + std::to_string(rate) + "}";
    }
    const std::string record = run_object(id_1, date_1) + "{\"type\":\"mode\",\"run\":\"" + id_1 +
                               "\",\"width\":640,\"height\":480,\"colours\":16,\"pass\":1,\"tests\":[" + tests +
                               "],\"log_line\":\"" + text + "\"}\n";
    const auto seven_file = results::ResultsFile::from_bytes("seven.txt", seven, record);
    const results::Run& run7 = seven_file->run(0);
    ASSERT_EQ(run7.tests.size(), 7u);
    EXPECT_EQ(run7.tests[6], "circle");
    ASSERT_EQ(run7.lines.size(), 1u);
    ASSERT_NE(run7.lines[0].record_mode, nullptr);
    EXPECT_EQ(results::rate_of(run7.lines[0], 6), 7.25);
    EXPECT_EQ(results::rate_of(run7.lines[0], 4), 5.25);
    EXPECT_TRUE(seven_file->record_notes().empty());
}

TEST(Reader, ALineMovesOnlyToARunOfTheSameColumns) {
    // A's record claims a six-column line that stands in B's block; A has seven columns, so the line stays B's.
    const Pass b1 = pass_of(id_2, 16, 1, 2);
    const std::string log =
        crlf(header_of(" Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put   Circle") + header(date_2) + b1.line);
    const std::string record = run_object(id_1, date_1) + run_object(id_2, date_2) + pass_of(id_1, 16, 1, 2).object;
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", log, record);
    ASSERT_EQ(file->run_count(), 2u);
    EXPECT_TRUE(file->run(0).lines.empty());
    ASSERT_EQ(file->run(1).lines.size(), 1u);
    EXPECT_EQ(file->run(1).lines[0].record_mode, nullptr);
    ASSERT_EQ(file->record_notes().size(), 1u);
    EXPECT_EQ(file->record_notes()[0].message, "not matched: mode object with no line in the log");
}

}  // namespace
