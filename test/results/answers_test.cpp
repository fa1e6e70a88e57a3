// The A-or-B answer: geometric means and the summary on runs with a known answer, filters by every spelling,
// warnings of what differs, 80 columns with six-digit rates, and exports that read back.
#include <gtest/gtest.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

// The dates are written both in the log's headers and in the run objects; the ids tie the mode
// objects to their run. B is one minute later than A.
const char* const date_a = "Mon Dec 21 02:10:00 2026";
const char* const date_b = "Mon Dec 21 02:11:00 2026";
const char* const id_a = "2026-12-21T02:10:00+00:00/1";
const char* const id_b = "2026-12-21T02:11:00+00:00/2";

// A run object with one field of its defaults replaced: text is searched for and replaced in the fixture's object.
std::string run_with(const char* id, const char* date, const std::string& from = "", const std::string& to = "") {
    std::string object = run_object(id, date);
    // Replaces the first match only. Text that is not in the object makes replace throw, so a
    // misspelt case cannot pass unnoticed as "nothing changed".
    if (!from.empty()) object.replace(object.find(from), from.size(), to);
    return object;
}

// Base of the tests below. write_runs lays down a log and its record, run() executes one command
// on them, and the tests then search the text left in out and err or the files written to dir_.
class Answers : public ProgramRun {
protected:
    // Two runs of four passes in two modes (the fewest a verdict by the passes needs), B at factor times A's rates (the
    // passes a little apart), with records.
    void write_runs(double factor, double base_scale = 1, const std::string& from = "", const std::string& to = "") {
        std::string log;
        std::string record = run_object(id_a, date_a);
        // Host and label are put in as keys in front of "argv", so that key must be in the run
        // object.
        record.insert(record.find("\"argv\""), "\"host\":\"alpha\",\"label\":\"before\",");
        std::string b_object = run_with(id_b, date_b, from, to);
        b_object.insert(b_object.find("\"argv\""), "\"host\":\"beta\",\"label\":\"after\\u0001 the change\",");
        log += header(date_a);
        std::string later = header(date_b);
        // The modes are the outer loop and the passes the inner one. The exports keep this order,
        // and the row numbers used in their test depend on it.
        for (const int colours : {16, 256}) {
            for (int pass = 1; pass <= 4; ++pass) {
                // The passes differ by 0.1 %, from 1.001 to 1.004 times the base. B gets the same
                // steps as A, so pass against pass the ratio is the factor itself, and the range
                // around it stays as narrow as [1.25-1.25].
                const Rates a = rates(base_scale * (1 + 0.001 * pass));
                const Rates b = rates(base_scale * factor * (1 + 0.001 * pass));
                log += mode_line(640, 480, colours, a);
                later += mode_line(640, 480, colours, b);
                record += mode_object(id_a, 640, 480, colours, pass, a, mode_text(640, 480, colours, a));
                b_object += mode_object(id_b, 640, 480, colours, pass, b, mode_text(640, 480, colours, b));
            }
        }
        // A's text comes first, which makes A run 1 and B run 2 of the log. The log has CR LF line
        // ends, the record beside it does not.
        write("VideoLOG.txt", crlf(log + later));
        write("VideoLOG.txt.jsonl", record + b_object);
    }
};

TEST_F(Answers, TheGeometricMeanAndTheSummaryGiveTheKnownAnswer) {
    write_runs(1.25);
    // Given one log with two runs, compare takes the first as A and the second as B.
    ASSERT_EQ(run({"compare", "VideoLOG.txt"}), 0) << err;
    EXPECT_NE(out.find("  B is 1.25x A at 640x480x16 [1.25-1.25], faster\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  B is 1.25x A at 640x480x256 [1.25-1.25], faster\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Summary: B is 1.25x A over 2 modes [1.25-1.25], faster\n"), std::string::npos) << out;
    // Each side's own rate beside the ratio.
    EXPECT_NE(out.find("  Putimage          8831.410   11039.263    1.250  faster        passes ?\n"),
              std::string::npos)
        << out;

    // Half of the tests twice as fast and half as fast again: the mean is 1, and with tight passes it is said so.
    write_runs(0.8);
    // B's rates are now 0.8 times A's in every test, and the files of the first half are replaced.
    // The mode filter has to reach the summary too, which then counts 1 mode.
    ASSERT_EQ(run({"compare", "VideoLOG.txt", "--mode", "640x480x16"}), 0) << err;
    EXPECT_NE(out.find("B is 0.80x A at 640x480x16 [0.80-0.80], slower"), std::string::npos) << out;
    EXPECT_EQ(out.find("640x480x256"), std::string::npos) << out;
    EXPECT_NE(out.find("Summary: B is 0.80x A over 1 mode"), std::string::npos) << out;
}

TEST_F(Answers, MinChangeHidesTheSmallerChangesButNotTheirMean) {
    write_runs(1.25);
    // B is 25 % faster throughout, below the 30 % asked for, so all six rows go. The mean is still
    // taken over them: hiding is a matter of display and must not change the answer.
    ASSERT_EQ(run({"compare", "VideoLOG.txt", "--min-change", "30%"}), 0) << err;
    EXPECT_EQ(out.find("  Putimage "), std::string::npos) << out;
    EXPECT_NE(out.find("  (6 tests within 30% of A not shown)\n  B is 1.25x A at 640x480x16"), std::string::npos)
        << out;
    // The percent sign may be left out, and 24.9 lies just under the change of 25 %, so the rows
    // come back.
    for (const char* shown : {"20%", "20", "24.9%"}) {
        ASSERT_EQ(run({"compare", "VideoLOG.txt", "--min-change", shown}), 0) << shown << err;
        EXPECT_NE(out.find("  Putimage "), std::string::npos) << shown;
        EXPECT_EQ(out.find("not shown"), std::string::npos) << shown;
    }
}

TEST_F(Answers, FiltersTakeEveryNameAUserHasSeen) {
    write_runs(1.25);
    // Output of the first spelling. The others must match it character for character, so the
    // spelling typed may not leak into the text.
    std::string first;
    for (const char* spelling : {"lineto", "DrawLine", "Draw Line", "draw line", "LINETO"}) {
        // The number after the colon picks a run of the log, counted from 1.
        ASSERT_EQ(run({"compare", "VideoLOG.txt:1", "VideoLOG.txt:2", "--test", spelling}), 0) << spelling << err;
        EXPECT_NE(out.find("  Draw Line "), std::string::npos) << spelling;
        EXPECT_EQ(out.find("  Putimage "), std::string::npos) << spelling;
        if (first.empty()) first = out;
        EXPECT_EQ(out, first) << spelling;
    }
    for (const char* command : {"show", "export", "chart"}) {
        // A name with a slash and a space, and a mode with capital X, go through the other
        // commands too.
        std::vector<std::string> args = {command, "VideoLOG.txt", "--test", "Get/Put Image", "--mode", "640X480X256"};
        // These two need an option more than show: export its format and chart a file to write.
        if (std::string(command) == "export") args.insert(args.end(), {"--format", "json"});
        if (std::string(command) == "chart") args.insert(args.end(), {"-o", "c.svg"});
        EXPECT_EQ(run(args), 0) << command << err;
    }
    ASSERT_EQ(run({"export", "VideoLOG.txt", "--format", "json", "--test", "getput,rectfill", "--mode", "640x480x256"}),
              0);
    const nlohmann::json rows = nlohmann::json::parse(out);
    // Four passes of two tests, in the one mode asked for. That is one run's worth: a log named
    // without a number gives the export one of its two runs.
    EXPECT_EQ(rows.size(), 4u * 2);
    for (const auto& row : rows) EXPECT_EQ(row["mode"], "640x480x256");
    EXPECT_EQ(run({"history", "VideoLOG.txt", "--mode", "640x480x16", "--test", "Set Pixel"}), 0) << err;

    // A filter that matches nothing says so.
    EXPECT_EQ(run({"show", "VideoLOG.txt", "--mode", "800x600x16"}), 1);
    EXPECT_EQ(err, "--mode 800x600x16 matches nothing: the runs have 640x480x16, 640x480x256\n");
}

// One difference between the runs and the warning it must give. Empty from and to leave B's object
// as it is. The name becomes part of the test's name and also decides how many warnings are
// expected.
struct MismatchCase {
    const char* name;
    std::string from;  // in B's run object
    std::string to;
    const char* warning;
};

// Adds the parameter to the fixture, so that each case runs as a test of its own on newly written
// files.
class Mismatches : public Answers, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(Mismatches, AreSaidOneLineEach) {
    const MismatchCase& c = GetParam();
    // Factor 1: the rates are equal, and the settings alone differ.
    write_runs(1, 1, c.from, c.to);
    ASSERT_EQ(run({"compare", "VideoLOG.txt"}), 0) << err;
    EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    // The host differs in every case here, so the machine's line is there too; nothing else is.
    std::size_t lines = 0;
    // Counts by the prefix and not by lines, so the build warning, which runs on to an indented
    // second line, counts once. Searching from at + 1 steps past the match just found.
    for (std::size_t at = out.find("warning: "); at != std::string::npos; at = out.find("warning: ", at + 1)) ++lines;
    EXPECT_EQ(lines, std::string(c.name) == "SameSettings" ? 1u : 2u) << out;
}

// The function at the end names the tests by their case. The test framework takes only letters,
// digits and underscores there, so the names are written without spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, Mismatches,
    ::testing::Values(
        MismatchCase{"SameSettings", "", "", "warning: B ran on beta, Test CPU 9000, 4 cores; A on alpha"},
        MismatchCase{"Seconds", "\"run_seconds\":1", "\"run_seconds\":10", "warning: B ran 10 s per test, A 1 s"},
        MismatchCase{"Build", "\"Release\"", "\"Debug\"",
                     "warning: B is built GCC 12.2.0 Debug -O2 -DNDEBUG,\n  A GCC 12.2.0 Release -O2 -DNDEBUG\n"},
        MismatchCase{"VectorBuild", "\"avx2\"", "\"baseline\"", "warning: B draws with baseline rows, A avx2"},
        MismatchCase{"Display", "\"headless\"", "\"window\"",
                     "warning: B ran on the window display, A on the headless"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Answers, PassesAndAMissingRecordAreSaid) {
    write_runs(1);
    std::string log = read_file(dir_ / "VideoLOG.txt");
    // A third run is added to the log alone, with one pass of one mode and nothing in the record.
    // It has its rates, but nothing can be known of its settings.
    log += crlf(header("Mon Dec 21 02:12:00 2026") + mode_line(640, 480, 16, rates(1)));
    write("VideoLOG.txt", log);
    ASSERT_EQ(run({"compare", "VideoLOG.txt:1", "VideoLOG.txt:3"}), 0) << err;
    EXPECT_NE(out.find("warning: B has 1 passes of each mode, A 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("warning: B has no record: its seconds, build, display and machine are unknown\n"),
              std::string::npos)
        << out;
}

TEST_F(Answers, ShowAndATwoRunCompareFitEightyColumnsWithSixDigitRates) {
    // Rectangle fill above 900,000, and B built with flags longer than a line.
    write_runs(1.01, 25, "\"flags\":\"-O2 -DNDEBUG\"",
               "\"flags\":\"-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all\"");
    // List is checked for width only, as it need not show rates.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", "VideoLOG.txt"}, std::vector<std::string>{"compare", "VideoLOG.txt"},
          std::vector<std::string>{"list", "VideoLOG.txt"}}) {
        ASSERT_EQ(run(args), 0) << err;
        if (args[0] != "list") {
            // Makes sure that the wide numbers are really there; otherwise the width check would
            // prove little.
            ASSERT_NE(out.find(" 92"), std::string::npos) << out;  // B's six-digit rectangle fill
        }
        std::istringstream lines(out);
        std::vector<std::size_t> rate_ends;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << args[0] << ": " << line;
        }
    }
    // The rates stand in columns: each row of a block ends its numbers at the same places.
    ASSERT_EQ(run({"show", "VideoLOG.txt:2"}), 0);
    std::istringstream lines(out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        // Keeps the rows of rates: lines with a decimal point, without those that carry a date or
        // a colon, such as headings and named values.
        if (line.find('.') != std::string::npos && line.find("Mon") == std::string::npos &&
            line.find(':') == std::string::npos) {
            rows.push_back(line);
        }
    }
    // At least eight rows must have been found, or the loop below would pass on next to nothing
    // and rows[0] might not exist.
    ASSERT_GE(rows.size(), 8u) << out;
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), rows[0].size()) << row;
        // The first row is the pattern: wherever it has a decimal point the others must have one
        // too. With equal lengths this means that the columns line up.
        for (std::size_t at = 0; at < rows[0].size(); ++at) {
            if (rows[0][at] == '.') {
                EXPECT_EQ(row[at], '.') << row;
            }
        }
    }
}

TEST_F(Answers, VerdictsAreColouredOnlyWhenAsked) {
    write_runs(1.25);
    // The second argument of run asks for colour. 32 is the terminal's code for green and 0 sets
    // it back, so the colour ends with the word. Without it the output may not hold a single
    // escape character.
    ASSERT_EQ(run({"compare", "VideoLOG.txt"}, true), 0);
    EXPECT_NE(out.find("\033[32mfaster\033[0m"), std::string::npos) << out;
    ASSERT_EQ(run({"compare", "VideoLOG.txt"}, false), 0);
    EXPECT_EQ(out.find('\033'), std::string::npos) << out;
}

TEST_F(Answers, LabelsAndHostsNameTheRunsShownCut) {
    write_runs(1);
    std::string record = read_file(dir_ / "VideoLOG.txt.jsonl");
    const std::string long_label = std::string(300, 'x');
    // 8 is the length of "before" with its two quotes.
    record.replace(record.find("\"before\""), 8, "\"" + long_label + "\"");
    write("VideoLOG.txt.jsonl", record);
    ASSERT_EQ(run({"compare", "VideoLOG.txt"}), 0) << err;
    // 37 characters and three dots: a shown label is cut to 40.
    EXPECT_NE(out.find("A  VideoLOG.txt:1  \"" + std::string(37, 'x') + "...\" on alpha\n"), std::string::npos) << out;
    // The control character in B's label comes out as "?", so a label cannot disturb the terminal
    // or the layout.
    EXPECT_NE(out.find("B  VideoLOG.txt:2  \"after? the change\" on beta\n"), std::string::npos) << out;
    ASSERT_EQ(run({"list", "VideoLOG.txt"}), 0);
    EXPECT_NE(out.find("       name:    \"after? the change\" on beta\n"), std::string::npos) << out;
    ASSERT_EQ(run({"export", "VideoLOG.txt:1", "--format", "json"}), 0);
    EXPECT_EQ(nlohmann::json::parse(out)[0]["label"], long_label);  // the export keeps it whole
    ASSERT_EQ(run({"chart", "VideoLOG.txt:1", "VideoLOG.txt:2", "-o", "c.svg"}), 0);
    const std::string svg = read_file(dir_ / "c.svg");
    // In the SVG the quotes around the label are escaped, as XML text.
    EXPECT_NE(svg.find("&quot;after? the change&quot; on beta"), std::string::npos);
    EXPECT_NE(svg.find("</desc>"), std::string::npos);
    // B's line of the description follows a line end. If control characters were replaced after
    // the lines had been joined, that line end would turn into "?" and give "?B"; so the replacing
    // may touch the names but not the finished text.
    EXPECT_EQ(svg.substr(svg.find("<desc>"), svg.find("</desc>") - svg.find("<desc>")).find("?B"), std::string::npos)
        << "line ends of the description kept";
}

TEST_F(Answers, ExportsReadBackToTheSameNumbers) {
    // A factor so close to 1 gives rates with many digits, which an export rounded to a few
    // decimals would not bring back.
    write_runs(1.0000003);
    ASSERT_EQ(run({"export", "VideoLOG.txt:2", "--format", "csv", "--summary"}), 0) << err;
    const std::string csv = out;
    ASSERT_EQ(run({"export", "VideoLOG.txt:2", "--format", "json", "--summary"}), 0) << err;
    const nlohmann::json rows = nlohmann::json::parse(out);
    ASSERT_EQ(rows.size(), 2u * (4 + 1) * tests_per_line);  // per mode: four passes and a median row, six tests
    // The CSV's rates in their shortest form read back to exactly the JSON's doubles.
    std::istringstream lines(csv);
    std::string line;
    // Skips the line of column names, so that row 0 here is row 0 of the JSON.
    std::getline(lines, line);
    std::size_t row = 0;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        // Splits at plain commas without looking at quotes, which holds as long as no field up to
        // column 17 contains a comma.
        for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
        ASSERT_GT(fields.size(), 17u);
        double value = 0;
        const std::string& text = fields[12];
        // from_chars ignores the locale and gives the nearest double, so the comparison below can
        // be exact. Text that is not a number leaves value at 0 and fails there.
        std::from_chars(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(value, rows[row]["mpixels_per_second"].get<double>()) << text;
        EXPECT_EQ(fields[17], rows[row]["row"].get<std::string>());
        ++row;
    }
    // Both exports must have the same number of rows, or the CSV could stop early without notice.
    EXPECT_EQ(row, rows.size());
    // Within a mode the rows go pass by pass, tests_per_line at a time, so the medians follow
    // after four passes. The rates rise with the pass, so the middle two are passes 2 and 3, whose
    // first tests are at tests_per_line and 2 * tests_per_line: 1.002 and 1.003 times the base
    // give 1.0025.
    EXPECT_EQ(rows[4 * tests_per_line]["row"], "median");
    // A median belongs to no single pass.
    EXPECT_TRUE(rows[4 * tests_per_line]["pass"].is_null());
    // The median of four passes: the mean of the middle two.
    EXPECT_DOUBLE_EQ(rows[4 * tests_per_line]["mpixels_per_second"].get<double>(),
                     (rows[tests_per_line]["mpixels_per_second"].get<double>() +
                      rows[2 * tests_per_line]["mpixels_per_second"].get<double>()) /
                         2);

    ASSERT_EQ(run({"export", "VideoLOG.txt:2", "--format", "markdown", "--test", "lineto"}), 0) << err;
    std::istringstream table(out);
    std::vector<std::vector<std::string>> cells;
    while (std::getline(table, line)) {
        ASSERT_EQ(line.front(), '|') << line;
        ASSERT_EQ(line.back(), '|') << line;
        std::vector<std::string> parts;
        // Starts behind the leading bar and takes what lies between two bars. A cell is padded
        // with a space on either side, which the substr takes off again.
        std::size_t at = 1;
        for (std::size_t bar = line.find('|', at); bar != std::string::npos; bar = line.find('|', at)) {
            std::string cell = line.substr(at, bar - at);
            parts.push_back(cell.substr(1, cell.size() - 2));
            at = bar + 1;
        }
        cells.push_back(parts);
    }
    ASSERT_EQ(cells.size(), 2u + 8);  // the head, its rule, four passes of two modes
    EXPECT_EQ(cells[0], (std::vector<std::string>{"run", "name", "mode", "pass", "test", "M pixels/s", "proof"}));
    // Rows 0 and 1 are the head and its rule, so 2 is the first with data.
    EXPECT_EQ(cells[2][6], "?");
    EXPECT_EQ(cells[2][1], "after? the change on beta");
    EXPECT_EQ(cells[2][4], "Draw Line");
    double value = 0;
    std::from_chars(cells[2][5].data(), cells[2][5].data() + cells[2][5].size(), value);
    ASSERT_EQ(run({"export", "VideoLOG.txt:2", "--format", "json", "--test", "lineto"}), 0);
    // The first row of either export is the same test of the same pass, so Markdown must keep the
    // full number as well.
    EXPECT_EQ(value, nlohmann::json::parse(out)[0]["mpixels_per_second"].get<double>());
}

}  // namespace

namespace {

// Which machine counts as the reference is decided by the latest run by date, not by the order of
// the files on the command line.
TEST_F(Answers, HistoryKeepsToTheLatestRunsMachineAcrossLogsUnlessAskedForAll) {
    // Two logs of one machine a day apart, and a third log of another machine in between.
    const auto log_of = [&](const char* name, const char* date, const char* id, const char* cpu, double scale) {
        const Rates r = rates(scale);
        write(name, crlf(header(date) + mode_line(640, 480, 16, r)));
        write(std::string(name) + ".jsonl",
              run_object(id, date, cpu) + mode_object(id, 640, 480, 16, 1, r, mode_text(640, 480, 16, r)));
    };
    log_of("monday.txt", "Mon Dec 21 02:10:00 2026", "m/1", "Test CPU 9000", 1);
    log_of("other.txt", "Tue Dec 22 02:10:00 2026", "o/1", "Other CPU", 5);
    log_of("wednesday.txt", "Wed Dec 23 02:10:00 2026", "w/1", "Test CPU 9000", 2);
    // The logs are named out of order on purpose. Wednesday's run is the latest, so its machine is
    // kept and Tuesday's run is dropped.
    ASSERT_EQ(run({"history", "wednesday.txt", "monday.txt", "other.txt", "--mode", "640x480x16", "--test",
                   "Rectangle Fill"}),
              0)
        << err;
    // In date order whatever the order given; the other machine left out and said so.
    const std::size_t monday = out.find("Mon Dec 21 02:10:00 2026");
    const std::size_t wednesday = out.find("Wed Dec 23 02:10:00 2026");
    ASSERT_NE(monday, std::string::npos) << out;
    ASSERT_NE(wednesday, std::string::npos) << out;
    EXPECT_LT(monday, wednesday);
    EXPECT_EQ(out.find("Tue Dec 22"), std::string::npos) << out;
    EXPECT_NE(out.find("1 run of other machines or settings left out (--all shows them)"), std::string::npos) << out;

    // With --all the other machine's run stays in and is marked by a star, so that it is not
    // mistaken for a change on the same machine.
    ASSERT_EQ(run({"history", "monday.txt", "other.txt", "wednesday.txt", "--mode", "640x480x16", "--test", "rectfill",
                   "--all", "-o", "h.svg"}),
              0)
        << err;
    const std::string svg = read_file(dir_ / "h.svg");
    EXPECT_NE(svg.find("other.txt:1 *"), std::string::npos) << "the other machine's run marked";
    // Without Wednesday's log the latest run is Tuesday's, on the other machine, so the star moves
    // to Monday's run.
    ASSERT_EQ(run({"history", "monday.txt", "other.txt", "--mode", "640x480x16", "--test", "rectfill", "--all"}), 0);
    EXPECT_NE(out.find("* Mon Dec 21 02:10:00 2026"), std::string::npos) << out;  // the latest is the other machine's
}

TEST_F(Answers, ChartsRelativeToTheFirstRunAndOnALinearScale) {
    write_runs(1.25);
    // The two options change the scale named in the chart; the second run writes over the same
    // file without them and must give absolute rates on a log scale.
    ASSERT_EQ(run({"chart", "VideoLOG.txt:1", "VideoLOG.txt:2", "--relative", "--linear", "-o", "r.svg"}), 0) << err;
    const std::string svg = read_file(dir_ / "r.svg");
    EXPECT_NE(svg.find("Scale: ratio to A, linear"), std::string::npos);
    ASSERT_EQ(run({"chart", "VideoLOG.txt:1", "VideoLOG.txt:2", "-o", "r.svg"}), 0) << err;
    EXPECT_NE(read_file(dir_ / "r.svg").find("Scale: M pixels per second, log"), std::string::npos);
}

}  // namespace
