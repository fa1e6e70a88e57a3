// The commands in process: bad inputs with their messages and exit codes, outputs written whole, charts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

// Runs the results program's commands inside the test process and checks the exit code, the text
// in out and err, and the files left in the test directory. The fixture writes a log of three runs
// before each test, and tests add logs, records or directories of their own before calling run
// with the arguments after the program name. Each run leaves fresh text in out and err, so a test
// must check them before its next run. Rates are scaled by simple factors, which makes the
// expected medians, ratios and intervals possible to work out by hand.
class Program : public ProgramRun {
protected:
    // GoogleTest calls only the most derived SetUp, so the base's set-up has to be called here,
    // before write is used.
    void SetUp() override {
        ProgramRun::SetUp();
        std::string log;
        // Run r, counted from 0, gets the factors 1.00, 1.01 and 1.02 plus r in 640x480x16 and 1.5
        // plus r once in 640x480x256. The 16-colour medians are therefore at 1.01, 2.01 and 3.01,
        // which the show and history tests rely on, and each run has four mode lines, which the
        // export test counts.
        for (int run = 0; run < 3; ++run) {
            log += header("Mon Dec 21 02:1" + std::to_string(run) + ":00 2026");
            for (int pass = 0; pass < 3; ++pass) log += mode_line(640, 480, 16, rates(1 + 0.01 * pass + run));
            log += mode_line(640, 480, 256, rates(1.5 + run));
        }
        // The text is built with plain line ends and converted once at the end; converting a part
        // twice is what the tests that extend this log have to avoid.
        log_ = write("VideoLOG.txt", crlf(log));
    }

    // The path write returned for VideoLOG.txt, kept for tests that read the log back to extend
    // it.
    std::string log_;
};

// One command line that must fail, with the exit code and the words that tell the user why.
struct BadInput {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::vector<std::string> args;
    // In this table 2 goes with a command line that is wrong in itself, such as a missing
    // subcommand or an unknown format, and 1 with files, runs, modes, tests or output paths that
    // cannot be used.
    int code;
    // Matched as a part of the text, so a case may give just the telling words of a longer
    // message.
    const char* message;  // in err
};

// Joins the three-run log with the table's parameter; the log is written again for each case, so
// cases do not depend on their order.
class BadInputs : public Program, public ::testing::WithParamInterface<BadInput> {};

// Every case gets the same set of odd files, whether it uses them or not, so the table can name
// any of them. The directory is listed before and after the command, and the two lists must be
// equal.
TEST_P(BadInputs, SayWhatIsWrongAndLeaveNoFile) {
    fs::create_directory(dir_ / "logs");
    // A directory where an output file is wanted: the name has a valid chart ending, so the
    // command gets as far as writing and fails there.
    fs::create_directory(dir_ / "taken.svg");
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E would be read as part of it. The length 16 is given because the text holds zero
    // bytes, at which the string would otherwise end.
    write("binary.log", std::string("\x7f"
                                    "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                                    16) +
                            std::string(200, '\0'));
    // Holds no zero byte, unlike binary.log, so it has to be recognised by its 400 control bytes
    // against nine characters of text.
    write("noise.log", std::string(400, '\x01') + "some text");
    write("empty.log", "");
    write("one.log", crlf(header() + mode_line(640, 480, 16, rates(1))));
    // Only the header goes through crlf, since the result line written by hand already has its own
    // line end.
    write("plain.log", crlf(header()) + "  640  480  16 1.000 2.000 3.000 4.000 5.000 6.000\r\n");
    // Taken after the inputs are written and before the command runs; taken any earlier, the
    // inputs themselves would count as left behind.
    const std::vector<std::string> before = names();
    const BadInput& c = GetParam();
    EXPECT_EQ(run(c.args), c.code) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(names(), before) << "an output file or temporary was left behind";
}

// The cases cover reading a file, picking a run, picking a mode or test, writing the output and
// parsing the command line. Those that name an output with -o also prove that a failure creates no
// such file.
INSTANTIATE_TEST_SUITE_P(
    Program, BadInputs,
    ::testing::Values(
        BadInput{"MissingFile", {"show", "missing.log"}, 1, "missing.log: cannot read: No such file or directory"},
        BadInput{"Directory", {"list", "logs"}, 1, "logs: is a directory, not a results log"},
        BadInput{"BinaryFile", {"list", "binary.log"}, 1, "binary.log: binary data, not a results log"},
        BadInput{"MostlyControlBytes", {"show", "noise.log"}, 1, "noise.log: binary data, not a results log"},
        BadInput{"NoRuns", {"show", "empty.log"}, 1, "empty.log: holds no runs"},
        BadInput{"RunPastTheEnd",
                 {"show", "VideoLOG.txt:4"},
                 1,
                 "VideoLOG.txt:4: no such run; VideoLOG.txt holds 3 runs (1 to 3, or -1 to -3 from the end)"},
        BadInput{
            "RunBeforeTheStart", {"compare", "VideoLOG.txt:1", "VideoLOG.txt:-4"}, 1, "VideoLOG.txt:-4: no such run"},
        BadInput{"RunZero", {"show", "VideoLOG.txt:0"}, 1, "VideoLOG.txt:0: no such run"},
        BadInput{
            "ExportOfAMissingRun", {"export", "VideoLOG.txt:9", "--format", "csv", "-o", "out.csv"}, 1, "no such run"},
        BadInput{"ChartOfAMissingFile",
                 {"chart", "VideoLOG.txt", "missing.log", "-o", "out.png"},
                 1,
                 "missing.log: cannot read"},
        BadInput{"UnknownMode",
                 {"history", "VideoLOG.txt", "--mode", "vga", "--test", "putimage"},
                 1,
                 "unknown mode \"vga\": write it as WIDTHxHEIGHTxCOLOURS, one of 640x480x16, 640x480x256, 800x600x16"},
        BadInput{"ModeNotInTheLog",
                 {"history", "VideoLOG.txt", "--mode", "800x600x16", "--test", "putimage", "-o", "h.svg"},
                 1,
                 "--mode 800x600x16 matches nothing: the runs have 640x480x16, 640x480x256"},
        BadInput{"UnknownTest",
                 {"history", "VideoLOG.txt", "--mode", "640x480x16", "--test", "circle"},
                 1,
                 "unknown test \"circle\": the tests are putimage, ellipse, rectfill, setpixel, lineto, getput"},
        BadInput{"OutputIntoAMissingDirectory",
                 {"export", "VideoLOG.txt", "--format", "json", "-o", "no/out.json"},
                 1,
                 "no/out.json: cannot write: No such file or directory"},
        BadInput{"OutputOverADirectory",
                 {"chart", "VideoLOG.txt", "-o", "taken.svg"},
                 1,
                 "taken.svg: cannot write: Is a directory"},
        BadInput{"ChartOfAnotherKind", {"chart", "VideoLOG.txt", "-o", "out.gif"}, 2, "FILE.svg or FILE.png"},
        BadInput{"UnknownFormat", {"export", "VideoLOG.txt", "--format", "xml"}, 2, "--format"},
        BadInput{"CompareOfOneNamedRun",
                 {"compare", "VideoLOG.txt:2"},
                 2,
                 "compare takes two or more runs, or one FILE for its last two runs"},
        BadInput{"CompareOfAFileWithOneRun", {"compare", "one.log"}, 1, "one.log: holds 1 run; compare needs two"},
        BadInput{"TestThatNoRunHas",
                 {"show", "plain.log", "--test", "circle"},
                 1,
                 "unknown test \"circle\": the tests are putimage"},
        BadInput{"ModeFilterOfAnotherRun",
                 {"compare", "VideoLOG.txt", "--mode", "1024x768x256"},
                 1,
                 "--mode 1024x768x256 matches nothing: the runs have 640x480x16, 640x480x256"},
        BadInput{"MinChangeThatIsNotANumber",
                 {"compare", "VideoLOG.txt", "--min-change", "lots"},
                 2,
                 "--min-change lots: give a percentage, e.g. 5%"},
        BadInput{"NoCommand", {}, 2, "A subcommand is required"},
        BadInput{
            "UnknownCommand", {"plot", "VideoLOG.txt"}, 2, "unknown command \"plot\": the commands are list, show"},
        BadInput{"HistoryWithoutItsMode", {"history", "VideoLOG.txt", "--test", "putimage"}, 2, "--mode"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Program, ARecordNamedAsALogIsRefused) {
    // The record is well formed and stands under the name a log's record has, so the refusal is
    // about its kind and not about damage.
    write("VideoLOG.txt.jsonl", run_object("x", "Mon Dec 21 02:10:00 2026"));
    EXPECT_EQ(run({"list", "VideoLOG.txt.jsonl"}), 1);
    // The whole of err is compared, so a second message, such as one about lines that could not be
    // read, would fail the test.
    EXPECT_EQ(err, "VideoLOG.txt.jsonl: a run record, not a results log; give the log it belongs to\n");
}

TEST_F(Program, UnreadableFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    // The content is a valid header, which leaves the permissions as the only reason to fail.
    const std::string locked = write("locked.log", crlf(header()));
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(run({"list", "locked.log"}), 1);
    EXPECT_EQ(err, "locked.log: cannot read: Permission denied\n");
}

TEST_F(Program, ListGoesOnPastAFileItCannotRead) {
    write("damaged.log", crlf(header() + "stray words\n" + mode_line(640, 480, 16, rates(1))) + "  640  48");
    // One file that cannot be read makes the exit code 1, yet the files after it are still listed.
    EXPECT_EQ(run({"list", "missing.log", "damaged.log", "VideoLOG.txt"}), 1);
    EXPECT_EQ(err,
              "missing.log: cannot read: No such file or directory\n"
              "damaged.log:12: skipped: not a result line\n"
              "damaged.log:14: skipped: torn last line (no line end)\n");
    EXPECT_NE(out.find("damaged.log: 1 run\n"), std::string::npos) << out;
    EXPECT_NE(out.find("VideoLOG.txt: 3 runs\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    3  Mon Dec 21 02:12:00 2026  passes 1-3 640x480x16 640x480x256\n"), std::string::npos)
        << out;
}

TEST_F(Program, RunsAreNamedFromEitherEnd) {
    // With three runs, -3 counts back from the end to run 1, and the heading shows the run by its
    // positive number.
    ASSERT_EQ(run({"show", "VideoLOG.txt:-3"}), 0) << err;
    // rfind with position 0 can match only at the start, so this checks that the output begins
    // with the text.
    EXPECT_EQ(out.rfind("VideoLOG.txt:1\n   Mon Dec 21 02:10:00 2026", 0), 0u) << out;
    // A file without a run number stands for its last run.
    ASSERT_EQ(run({"show", "VideoLOG.txt"}), 0) << err;
    EXPECT_EQ(out.rfind("VideoLOG.txt:3\n   Mon Dec 21 02:12:00 2026", 0), 0u) << out;
    // The median of run 3's passes at 3.00, 3.01 and 3.02 is the middle one, 3.01 times the base
    // rate.
    EXPECT_NE(out.find("\n  median  26516.255"), std::string::npos) << out;
    // A file whose own name ends in a colon and digits.
    write("odd:2", crlf(header("Mon Dec 21 05:00:00 2026")));
    // There is no file named odd here, so reading the ending as a run number would fail; the name
    // of an existing file has to win.
    ASSERT_EQ(run({"show", "odd:2"}), 0) << err;
    EXPECT_NE(out.find("Mon Dec 21 05:00:00 2026"), std::string::npos) << out;
}

// compare FILE goes by the last two runs with results: a run that ended before its first mode is skipped and said.
TEST_F(Program, CompareOfAFileSkipsRunsWithoutResults) {
    // The fixture's three runs, then an empty run that the record says was stopped, then whatever the case adds.
    const std::string three = read_file(log_), empty_4 = header("Mon Dec 21 02:20:00 2026");
    // Holds objects for run 4 alone, tied to its header by the date. A fifth run has no record, so
    // for that one the program can only say that it ended early or is still running.
    const std::string record = run_object("r4", "Mon Dec 21 02:20:00 2026") +
                               "{\"type\":\"end\",\"run\":\"r4\",\"status\":\"stopped\",\"reason\":\"Stopped by "
                               "SIGINT\",\"exit_code\":130,\"modes_done\":0}\n";
    // The same words serve for the skipped line, the warning about B and the refusal about A, each
    // with its own text around them.
    const std::string skipped_4 =
        "VideoLOG.txt:4 (Mon Dec 21 02:20:00 2026), which has no results: it stopped before its first mode (Stopped "
        "by SIGINT)";
    // One log and command line with the result expected; the failing case leaves a and b empty
    // because there is no report to check.
    struct Case {
        const char* name;
        std::string more;  // after the empty run
        std::vector<std::string> args;
        int code;
        // The whole text expected in err, so both a missing notice and an extra one fail the case.
        std::string err;
        std::string a, b;  // the runs compared
    };
    // For example, with run 4 empty and run 5 holding results, the last two runs with results are
    // 3 and 5, and these are the A and B expected. Two empty runs at the end move the pair back to
    // 2 and 3, with one notice for each run passed over.
    const Case cases[] = {
        {"the last run is empty",
         "",
         {"compare", "VideoLOG.txt"},
         0,
         "compare: skipped " + skipped_4 + "\n",
         "VideoLOG.txt:2",
         "VideoLOG.txt:3"},
        {"an empty run between two",
         header("Mon Dec 21 02:30:00 2026") + mode_line(640, 480, 16, rates(3)),
         {"compare", "VideoLOG.txt"},
         0,
         "compare: skipped " + skipped_4 + "\n",
         "VideoLOG.txt:3",
         "VideoLOG.txt:5"},
        {"two empty runs last",
         header("Mon Dec 21 02:30:00 2026"),
         {"compare", "VideoLOG.txt"},
         0,
         "compare: skipped " + skipped_4 +
             "\ncompare: skipped VideoLOG.txt:5 (Mon Dec 21 02:30:00 2026), which has no results: it ended before "
             "its first mode, or is still running\n",
         "VideoLOG.txt:2",
         "VideoLOG.txt:3"},
        // Named one by one, runs are compared as named, and an empty one is said.
        {"an empty run named",
         "",
         {"compare", "VideoLOG.txt:3", "VideoLOG.txt:4"},
         0,
         "warning: B is " + skipped_4 + "\n",
         "VideoLOG.txt:3",
         "VideoLOG.txt:4"},
        {"an empty base named",
         "",
         {"compare", "VideoLOG.txt:4", "VideoLOG.txt:3"},
         1,
         "A is " + skipped_4 + "; nothing to compare\n",
         "",
         ""},
    };
    for (const Case& c : cases) {
        // The first part already has its line ends converted, so only the added runs go through
        // crlf.
        write("VideoLOG.txt", three + crlf(empty_4 + c.more));
        write("VideoLOG.txt.jsonl", record);
        EXPECT_EQ(run(c.args), c.code) << c.name << '\n' << err;
        EXPECT_EQ(err, c.err) << c.name;
        // A refused comparison has no A and B headings to look for.
        if (c.code != 0) continue;
        EXPECT_EQ(out.rfind("A  " + c.a + "\n", 0), 0u) << c.name << '\n' << out;
        EXPECT_NE(out.find("\nB  " + c.b + "\n"), std::string::npos) << c.name << '\n' << out;
    }

    // Fewer than two runs with results: nothing to compare, and why.
    write("short.log", crlf(header("Mon Dec 21 02:10:00 2026") + mode_line(640, 480, 16, rates(1)) +
                            header("Mon Dec 21 02:11:00 2026")));
    // Run 2 is only a header and there is no record beside the log, so one run with results is
    // left and the reason given is the general one.
    EXPECT_EQ(run({"compare", "short.log"}), 1);
    EXPECT_EQ(err,
              "short.log: holds 2 runs, only 1 with results; compare needs two\n"
              "  short.log:2 (Mon Dec 21 02:11:00 2026), which has no results: it ended before its first mode, or is "
              "still running\n");
}

TEST_F(Program, CompareSaysTheVerdictAndTheMethod) {
    // Run 2 is twice run 1 in 640x480x16 with four tight passes; 640x480x256 has one pass and one earlier run.
    std::string log;
    for (int r = 0; r < 2; ++r) {
        log += header("Mon Dec 21 03:1" + std::to_string(r) + ":00 2026");
        // The factors are 1.00 to 1.03 in the first run and 2.00 to 2.03 in the second, so the
        // medians are 1.015 and 2.015.
        for (int pass = 0; pass < 4; ++pass) log += mode_line(640, 480, 16, rates(1 + 0.01 * pass + r));
        log += mode_line(640, 480, 256, rates(1.5 + r));
    }
    write("four.log", crlf(log));
    ASSERT_EQ(run({"compare", "four.log:1", "four.log:2"}), 0) << err;
    // The ratio's interval from the 16 pairs of passes and the least change it could see; what the one-pass mode
    // needs.
    const std::string under(4, ' ');
    // The ratio is 2.015 / 1.015 = 1.985. Among the pairs of passes the lowest ratio is 2.00 /
    // 1.03 = 1.94 and the highest 2.03 / 1.00 = 2.03, the two ends of the interval. The mark is ?
    // because this log has no record.
    EXPECT_NE(out.find("  Putimage          8941.528   17750.915    1.985  faster        passes ?\n" + under +
                       "[1.94-2.03], sees 2.2%\n"),
              std::string::npos)
        << out;
    // The ratio 2.5 / 1.5 = 1.667 is still printed, but one pass a side shows no spread to weigh
    // it against, so the verdict is withheld and the line says what would allow one.
    EXPECT_NE(out.find("  Putimage         13214.081   22023.468    1.667  cannot judge  ?\n" + under +
                       "needs P 4 or more, or 2 more earlier runs\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("warning: B / A could not see"), std::string::npos) << out;
    // A threshold of 1% lies below the 2.2% these passes can show, which brings the warning. It
    // counts the six tests of 640x480x16 only; the cells of the one-pass mode, which could not be
    // judged, are not among the 6.
    ASSERT_EQ(run({"compare", "four.log:1", "four.log:2", "--threshold", "1%"}), 0) << err;
    EXPECT_NE(out.find("warning: B / A could not see a change of 1.0% in 6 of 6 cells (at worst 2.2%,\n  640x480x16 "),
              std::string::npos)
        << out;
    // A threshold that is not a percentage is an error in the command line, hence 2 and not 1.
    EXPECT_EQ(run({"compare", "four.log:1", "four.log:2", "--threshold", "none"}), 2);
}

// The pixel proof's marks: a cell is + when both runs verified it in every
// pass, ! when either did not (never called faster), ? when a run's record
// is from before the proof; list and show say whether each run was verified
// throughout.
TEST_F(Program, AnUnverifiedCellIsNeverCalledFaster) {
    // The test objects' proof: true, false, or none (a record from before it).
    const auto with_proof = [](std::string object, const std::vector<const char*>& verified) {
        // The end of one test's object. Its occurrences follow the order of the tests, so the nth
        // entry of verified goes with the nth test in the line.
        const std::string end = "\"pixels_per_batch\":6184.5}";
        size_t at = 0;
        for (const char* v : verified) {
            at = object.find(end, at);
            // An empty string leaves the object as it is, as in a record written before the proof.
            if (*v != '\0')
                object.replace(at, end.size(),
                               "\"pixels_per_batch\":6184.5,\"proof\":{\"verified\":" + std::string(v) + "}}");
            // Steps past the start of this match; without it a test left unchanged would be found
            // again for the next entry.
            at += 1;
        }
        return object;
    };
    const char* ids[] = {"run/1", "run/2", "run/3"};
    const char* dates[] = {"Mon Dec 21 03:10:00 2026", "Mon Dec 21 03:11:00 2026", "Mon Dec 21 03:12:00 2026"};
    std::string log, record;
    // Runs 2 and 3 have the same rates and differ only in their proof, so any difference between
    // their comparisons with run 1 comes from the marks.
    for (int r = 0; r < 3; ++r) {
        log += header(dates[r]);
        record += run_object(ids[r], dates[r]);
        for (int pass = 1; pass <= 4; ++pass) {
            const Rates exact = rates((1 + 0.01 * pass + (r > 0 ? 1 : 0)) * 1.0000001);
            // The same text goes into the log and into the mode object, which lets the reader
            // match the two.
            const std::string text = mode_text(640, 480, 16, exact);
            log += text + "\n";
            // One entry for each of the six tests, putimage first and ellipse second; run 3 gets
            // empty entries and so no proof at all.
            std::vector<const char*> verified(6, r == 2 ? "" : "true");
            if (r == 1 && pass == 3) verified[1] = "false";  // run 2's ellipse, in one pass
            record += with_proof(mode_object(ids[r], 640, 480, 16, pass, exact, text), verified);
        }
        std::string end = end_object(ids[r]);
        // The insertion point is just before the closing brace and the line end, which keeps the
        // object on one line of valid JSON. The 24 tests are 4 passes of 6 tests.
        if (r < 2)
            end.insert(end.size() - 2, std::string(",\"proof\":{\"tests_checked\":24,\"tests_unverified\":") +
                                           (r == 1 ? "1" : "0") + "}");
        record += end;
    }
    write("proof.log", crlf(log));
    // The record is found by its name, the log's own with .jsonl added.
    write("proof.log.jsonl", record);

    ASSERT_EQ(run({"compare", "proof.log:1", "proof.log:2"}), 0) << err;
    // Twice as fast and verified in both: faster; the ellipse, unverified in B: not faster.
    EXPECT_NE(out.find("1.976  faster        passes +\n    [1.93-2.02], sees 2.2%\n  Ellipse "), std::string::npos)
        << out;
    // One unverified pass out of four is enough to withhold the verdict, although the ratio and
    // interval equal those of putimage.
    EXPECT_NE(out.find("1.976  cannot judge  passes !\n    [1.93-2.02], sees 2.2%\n  Rectangle Fill"),
              std::string::npos)
        << out;
    ASSERT_EQ(run({"compare", "proof.log:1", "proof.log:3"}), 0) << err;
    // A proof that was never made does not withhold the verdict as a failed one does; it only
    // changes the mark to ?.
    EXPECT_NE(out.find("1.976  faster        passes ?\n"), std::string::npos) << out;

    ASSERT_EQ(run({"list", "proof.log"}), 0) << err;
    EXPECT_NE(out.find("       proof:   verified throughout (24 tests)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("       proof:   unverified: 1 of 24 tests\n"), std::string::npos) << out;
    EXPECT_NE(out.find("       proof:   not checked\n"), std::string::npos) << out;
    ASSERT_EQ(run({"show", "proof.log:2"}), 0) << err;
    EXPECT_NE(out.find("   proof:   unverified: 1 of 24 tests\n"), std::string::npos) << out;

    // Export gives each row its mark, the median row the cell's; a record from before the proof, not checked.
    ASSERT_EQ(
        run({"export", "proof.log:2", "proof.log:3", "--test", "ellipse,putimage", "--summary", "--format", "json"}), 0)
        << err;
    // Rows are reduced to test, row kind and mark, so the comparison covers their order and number
    // too: two runs of 4 passes and a median for two tests make 20 rows.
    std::vector<std::string> marks;
    for (const nlohmann::json& row : nlohmann::json::parse(out)) {
        marks.push_back(row["test"].get<std::string>() + " " + row["row"].get<std::string>() + " " +
                        row["proof"].get<std::string>());
    }
    std::vector<std::string> expected;
    // Run 2's rows come first and then run 3's, so a mark starting with v stands for run 2.
    // Putimage comes before ellipse although the command names them the other way round.
    for (const char* mark : {"verified", "not checked"}) {
        for (int pass = 1; pass <= 4; ++pass) {
            expected.push_back(std::string("putimage pass ") + mark);
            expected.push_back(std::string("ellipse pass ") + (pass == 3 && *mark == 'v' ? "unverified" : mark));
        }
        expected.push_back(std::string("putimage median ") + mark);
        expected.push_back(std::string("ellipse median ") + (*mark == 'v' ? "unverified" : mark));
    }
    EXPECT_EQ(marks, expected);
    ASSERT_EQ(run({"export", "proof.log:2", "--test", "ellipse", "--format", "markdown"}), 0) << err;
    // The many decimals show that the rates come from the record, as the log's lines carry three.
    EXPECT_NE(out.find("| 3 | Ellipse | 9986.699678669867 | ! |\n"), std::string::npos) << out;
    EXPECT_NE(out.find("| 4 | Ellipse | 10035.895243589423 | + |\n"), std::string::npos) << out;
}

TEST_F(Program, ExportReplacesItsFileWhole) {
    write("out.json", "old");
    // The format name is accepted in capitals.
    ASSERT_EQ(run({"export", "VideoLOG.txt:1", "VideoLOG.txt:3", "--format", "JSON", "-o", "out.json"}), 0) << err;
    EXPECT_EQ(out, "");
    const nlohmann::json rows = nlohmann::json::parse(read_file(dir_ / "out.json"));
    // Two runs of four mode lines each, with one row for each test of a line.
    EXPECT_EQ(rows.size(), 2 * 4 * tests_per_line);
    // The exact list of names also shows that no temporary file stays beside the finished output.
    EXPECT_EQ(names(), (std::vector<std::string>{"VideoLOG.txt", "out.json"}));
    // Failing later leaves the earlier output as it was.
    EXPECT_EQ(run({"export", "VideoLOG.txt:7", "--format", "csv", "-o", "out.json"}), 1);
    EXPECT_EQ(nlohmann::json::parse(read_file(dir_ / "out.json")).size(), rows.size());
    ASSERT_EQ(run({"export", "VideoLOG.txt:1", "--format", "csv"}), 0) << err;
    EXPECT_EQ(out.rfind("file,run,date,", 0), 0u) << out;
}

TEST_F(Program, HistoryPrintsASparkline) {
    // Both names are given loosely: the mode in capitals, and the test by the start of its display
    // name.
    ASSERT_EQ(run({"history", "VideoLOG.txt", "--mode", "640X480X16", "--test", "Get/Put"}), 0) << err;
    EXPECT_NE(out.find("640x480x16  Get/Put Image"), std::string::npos) << out;
    // Each run gives one bar for its median, at the factors 1.01, 2.01 and 3.01. The middle run
    // lies halfway between the lowest and the highest, so its bar is the fifth of the eight block
    // heights.
    EXPECT_NE(out.find("\u2581\u2585\u2588  min 11670.484  max 34780.354"), std::string::npos) << out;
}

// Tags balanced, each opened tag closed in order: enough to know the SVG is whole XML.
bool balanced_xml(const std::string& text) {
    // The names of the tags still open, the innermost last.
    std::vector<std::string> open;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        const std::size_t end = text.find('>', at);
        // A tag with no end means the text was cut off inside it.
        if (end == std::string::npos) return false;
        const std::string tag = text.substr(at + 1, end - at - 1);
        at = end + 1;
        // Prologs, declarations, comments and self-closing tags open nothing that would need
        // closing.
        if (tag.empty() || tag[0] == '?' || tag[0] == '!' || tag.back() == '/') continue;
        // The search for the name's end starts at 1 so that the slash of a closing tag is not
        // taken for it. For "svg width=..." it stops at 3 and gives "svg"; for "/svg" nothing is
        // found, and the huge count takes the rest after the slash.
        const std::string name = tag.substr(tag[0] == '/' ? 1 : 0, tag.find_first_of(" \n\t/", 1) - (tag[0] == '/'));
        if (tag[0] != '/') {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return false;
        } else {
            open.pop_back();
        }
    }
    // Tags left open mean the text stops too early. Text without any tags also passes, so callers
    // that need a drawing look for its contents as well.
    return open.empty();
}

TEST_F(Program, ChartsAsSvgAndPng) {
    ASSERT_EQ(run({"chart", "VideoLOG.txt:1", "VideoLOG.txt:-1", "-o", "runs.svg"}), 0) << err;
    const std::string svg = read_file(dir_ / "runs.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_TRUE(balanced_xml(svg));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("A  VideoLOG.txt:1  Mon Dec 21 02:10:00 2026"), std::string::npos);
    // The run asked for as -1 is labelled with its positive number.
    EXPECT_NE(svg.find("B  VideoLOG.txt:3  Mon Dec 21 02:12:00 2026"), std::string::npos);
    EXPECT_NE(svg.find("640 x 480 x 256 colours"), std::string::npos);

    // The capital ending checks that the image format is chosen without regard to case.
    ASSERT_EQ(run({"chart", "VideoLOG.txt:1", "VideoLOG.txt:2", "VideoLOG.txt:3", "-o", "runs.PNG"}), 0) << err;
    const std::string png = read_file(dir_ / "runs.PNG");
    // Stops the test here if the file is too short, since the reads below go up to byte 23.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // A PNG starts with 8 signature bytes and the first chunk's 4-byte length, so the chunk's type
    // is at 12, the width at 16 and the height at 20.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    const auto be32 = [&](std::size_t at) {
        // PNG numbers have their highest byte first. The cast to unsigned char comes before the
        // shift because a plain char of 0x80 or more may be negative and would spill ones into the
        // higher bits.
        return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 960u);
    EXPECT_GT(be32(20), 2u * 250u);  // two panels, one per mode
    EXPECT_GT(png.size(), 5000u);    // drawn, not blank

    ASSERT_EQ(run({"history", "VideoLOG.txt", "--mode", "640x480x16", "--test", "lineto", "-o", "h.png"}), 0) << err;
    EXPECT_EQ(read_file(dir_ / "h.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    // DrawLine is taken as another name for lineto, and the title checked below shows the name
    // lineto whichever was typed.
    ASSERT_EQ(run({"history", "VideoLOG.txt", "--mode", "640x480x16", "--test", "DrawLine", "-o", "h.svg"}), 0) << err;
    const std::string line_svg = read_file(dir_ / "h.svg");
    EXPECT_TRUE(balanced_xml(line_svg));
    EXPECT_NE(line_svg.find("<title>VideoLOG.txt  640x480x16  lineto</title>"), std::string::npos);
}

TEST_F(Program, HelpForTheProgramAndEachCommand) {
    EXPECT_EQ(run({"--help"}), 0);
    for (const char* command : {"list", "show", "compare", "history", "export", "chart"}) {
        EXPECT_NE(out.find(command), std::string::npos) << command;
    }
    EXPECT_NE(out.find("FILE:N"), std::string::npos);
    for (const char* command : {"list", "show", "compare", "history", "export", "chart"}) {
        // Help must work without the file arguments that the command otherwise needs.
        EXPECT_EQ(run({command, "--help"}), 0) << command;
        EXPECT_NE(out.find("Usage"), std::string::npos) << command << out;
    }
}

}  // namespace
