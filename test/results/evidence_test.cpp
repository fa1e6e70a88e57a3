// What the record's evidence gives the results program: slices and interference read (and their absence in
// records from before them), the best slice, interfered passes left out, and the plan of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "compare.h"
#include "inputs.h"
#include "pass_evidence.h"
#include "plan.h"
#include "program.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

const char* const test_fields = "\"pixels_per_batch\":6184.5}";

// The mode object with evidence added to its tests, one text per test from the first ("" leaves a test bare).
std::string with_evidence(std::string object, const std::vector<std::string>& evidence) {
    std::size_t at = 0;
    for (const std::string& fields : evidence) {
        at = object.find(test_fields, at);
        if (at == std::string::npos) break;
        const std::string replaced = fields.empty() ? test_fields : "\"pixels_per_batch\":6184.5," + fields + "}";
        object.replace(at, std::string(test_fields).size(), replaced);
        at += replaced.size();
    }
    return object;
}

std::string interference(bool interfered, double lost) {
    return "\"interference\":{\"cpu_share\":" + std::to_string(1 - lost) + ",\"lost\":" + std::to_string(lost) +
           ",\"interfered\":" + (interfered ? "true" : "false") + "}";
}

// A log of one run of `scales.size()` passes of 640x480x16 with its record; evidence per pass.
std::unique_ptr<results::ResultsFile> run_of(const std::vector<double>& scales,
                                             const std::vector<std::vector<std::string>>& evidence) {
    std::string log = header(), record = run_object("r1", "Mon Dec 21 02:12:16 2026");
    for (std::size_t p = 0; p < scales.size(); ++p) {
        const std::string line = mode_text(640, 480, 16, rates(scales[p]));
        log += line + "\n";
        const std::string object = mode_object("r1", 640, 480, 16, static_cast<int>(p + 1), rates(scales[p]), line);
        record += p < evidence.size() ? with_evidence(object, evidence[p]) : object;
    }
    return results::ResultsFile::from_bytes("VideoLOG.txt", crlf(log), record + end_object("r1"));
}

TEST(Evidence, RecordGivesSlicesAndInterferenceAndOldRecordsReadAsBefore) {
    const std::string slices =
        "\"slices\":[{\"stretch\":0,\"ns\":500500000,\"batches\":700,\"pixels\":1},"
        "{\"stretch\":1,\"ns\":500500000,\"batches\":725,\"pixels\":1},"
        "{\"stretch\":2,\"ns\":\"soon\",\"batches\":9000},{\"stretch\":3,\"ns\":-5,\"batches\":9000}]";
    const auto file = run_of({1.0}, {{slices + "," + interference(true, 0.25), slices}});
    const results::RecordTest& first = file->run(0).lines[0].record_mode->tests[0];
    ASSERT_EQ(first.slices.size(), 2u);  // the slices of the wrong type are left out
    EXPECT_EQ(first.interfered, true);
    EXPECT_EQ(first.lost, 0.25);
    // 725 of 1425 batches in half of the 1.001 seconds.
    EXPECT_NEAR(*results::best_slice_rate(first), *first.mpixels_per_second * 725 / 1425 * 2, 1e-6);

    const results::RecordTest& second = file->run(0).lines[0].record_mode->tests[1];
    EXPECT_FALSE(second.interfered);
    EXPECT_TRUE(results::best_slice_rate(second));

    const results::RecordTest& bare = file->run(0).lines[0].record_mode->tests[2];
    EXPECT_TRUE(bare.slices.empty());
    EXPECT_FALSE(bare.interfered);
    EXPECT_FALSE(bare.lost);
    EXPECT_FALSE(results::best_slice_rate(bare));
}

TEST(Evidence, InterferedPassesAreLeftOutOfVerdicts) {
    const std::string hit = interference(true, 0.4), clear = interference(false, 0.01);
    const auto file = run_of({1.0, 0.6, 1.01, 0.99}, {{clear}, {hit}, {clear}, {clear}});
    const results::CellRates cell = results::cell_rates(file->run(0), {640, 480, 16}, 0);
    EXPECT_EQ(cell.all.size(), 4u);
    EXPECT_EQ(cell.interfered, 1u);
    EXPECT_EQ(cell.clean, (std::vector<double>{cell.all[0], cell.all[2], cell.all[3]}));
    EXPECT_EQ(&results::verdict_rates(cell), &cell.clean);

    // Every pass interfered: the verdict goes by all of them rather than by none.
    const auto all_hit = run_of({1.0, 0.6}, {{hit}, {hit}});
    const results::CellRates hit_cell = results::cell_rates(all_hit->run(0), {640, 480, 16}, 0);
    EXPECT_TRUE(hit_cell.clean.empty());
    EXPECT_EQ(&results::verdict_rates(hit_cell), &hit_cell.all);
    // Without a record nothing is known to be interfered.
    const auto log_only = results::ResultsFile::from_bytes(
        "VideoLOG.txt", crlf(header() + mode_line(640, 480, 16, rates(1)) + mode_line(640, 480, 16, rates(2))),
        std::nullopt);
    EXPECT_EQ(results::cell_rates(log_only->run(0), {640, 480, 16}, 3).clean.size(), 2u);
}

// Two runs of five passes, the later one's second pass interfered and slow: it is left out, said, and the verdict
// goes by the four others; the base's best slice is that of its fastest pass.
TEST(Evidence, ComparisonLeavesInterferedPassesOutAndSaysSo) {
    const std::string clear = interference(false, 0.01), hit = interference(true, 0.45);
    const std::string slices =
        "\"slices\":[{\"stretch\":0,\"ns\":500500000,\"batches\":700},"
        "{\"stretch\":1,\"ns\":500500000,\"batches\":725}]";
    const std::vector<std::string> plain(6, clear + "," + slices), slow(6, hit);
    std::string log = header("Mon Dec 21 02:12:16 2026");
    std::string record = run_object("r1", "Mon Dec 21 02:12:16 2026") + run_object("r2", "Mon Dec 21 02:13:16 2026");
    const double base[] = {1.0, 1.01, 0.99, 1.0, 1.005}, later[] = {1.0, 0.5, 1.01, 0.99, 1.0};
    for (int p = 0; p < 5; ++p) {
        const std::string line = mode_text(640, 480, 16, rates(base[p]));
        log += line + "\n";
        record += with_evidence(mode_object("r1", 640, 480, 16, p + 1, rates(base[p]), line), plain);
    }
    log += header("Mon Dec 21 02:13:16 2026");
    for (int p = 0; p < 5; ++p) {
        const std::string line = mode_text(640, 480, 16, rates(later[p]));
        log += line + "\n";
        record += with_evidence(mode_object("r2", 640, 480, 16, p + 1, rates(later[p]), line), p == 1 ? slow : plain);
    }
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", crlf(log), record);
    const std::vector<results::RunRef> runs = {{file.get(), 0}, {file.get(), 1}};
    const results::Comparison c = results::compare_runs(runs, {file.get()});
    ASSERT_EQ(c.tables.size(), 1u);
    const results::CompareRow& row = c.tables[0].rows[0];
    // The interfered 0.5 would have made it slower.
    EXPECT_EQ(row.cells[0].judgement.verdict, results::Verdict::within_noise);
    EXPECT_EQ(row.cells[0].notes.back(), "1 interfered left out");
    EXPECT_NEAR(*results::cell_rates(file->run(0), {640, 480, 16}, 0).best_slice, 8809.387 * 1.01 * 725 / 1425 * 2,
                1e-3 * 8809.387);
    std::ostringstream out;
    results::print_comparison(c, out);
    // The notes under the ratio, the line having no room for them.
    EXPECT_NE(out.str().find("within noise  passes ?\n" + std::string(4, ' ') +
                             "[0.99-1.01], sees 1.3%, 1 interfered left out\n"),
              std::string::npos)
        << out.str();
    // The mode's line leaves the interfered pass out as its cells do.
    EXPECT_NE(out.str().find("B is 1.00x A at 640x480x16 [0.99-1.01], within noise\n"), std::string::npos) << out.str();
}

TEST(Evidence, PrecisionIsAPercentage) {
    EXPECT_EQ(results::parse_precision("2%"), 0.02);
    EXPECT_EQ(results::parse_precision("2 %"), 0.02);
    EXPECT_EQ(results::parse_precision("0.5"), 0.005);
    for (const char* bad : {"", "%", "0", "-1%", "100", "two", "2%%", "nan"}) {
        EXPECT_FALSE(results::parse_precision(bad)) << bad;
    }
}

// Passes of 100, 102, 98 and 100 spread by 1.63 % in logarithms: 2 pi / 3 (1.96 x 0.01633 / ln 1.02)^2 = 5.5,
// so P 6 sees 2 %.
TEST(Evidence, PlanGivesThePassesForThePrecision) {
    const auto file = run_of({1.0, 1.02, 0.98, 1.0}, {});
    const results::Plan plan = results::plan_run(file->run(0), 0.02);
    ASSERT_EQ(plan.cells.size(), 6u);
    for (const results::PlanCell& cell : plan.cells) {
        EXPECT_EQ(cell.passes, 4u);
        EXPECT_NEAR(*cell.spread, 0.01633, 1e-4);
        EXPECT_EQ(cell.needed, 6u);
    }
    EXPECT_EQ(plan.needed, 6u);
    // Halving the precision asks four times the passes, near enough.
    EXPECT_EQ(results::plan_run(file->run(0), 0.01).needed, 22u);

    // One pass: no spread to plan by.
    const auto one = run_of({1.0}, {});
    const results::Plan none = results::plan_run(one->run(0), 0.02);
    EXPECT_EQ(none.needed, 0u);
    std::ostringstream out;
    results::print_plan({one.get(), 0}, none, out);
    EXPECT_NE(out.str().find("needs P 2 or more to see the spread"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("No mode has two passes"), std::string::npos) << out.str();
}

// Cells without a spread say why: too few passes, or passes that exist but were interfered, where more passes
// on a busy machine would not help.
TEST(Evidence, PlanSaysWhyACellHasNoSpread) {
    const std::string hit = interference(true, 0.4), clear = interference(false, 0.01);
    const std::vector<std::string> all_hit(6, hit), all_clear(6, clear);
    struct Case {
        const char* name;
        std::vector<double> scales;
        std::vector<std::vector<std::string>> evidence;
        std::string putimage;  // its row
        std::vector<std::string> said, not_said;
    };
    const Case cases[] = {
        {"every pass interfered",
         {1.0, 0.6, 0.7, 0.8},
         {all_hit, all_hit, all_hit, all_hit},
         "  Putimage         0           4       -  no clean pass, all 4 interfered\n",
         {"No clean spread was measured", "Rerun on a quieter machine"},
         {"P 2 or more", "No mode has two passes"}},
        {"one clean pass of three",
         {1.0, 0.6, 0.7},
         {all_clear, all_hit, all_hit},
         "  Putimage         1           2       -  one clean pass, 2 interfered\n",
         {"No clean spread was measured"},
         {"P 2 or more"}},
        // Only Putimage was interfered: the others plan, and the summary does not claim every cell.
        {"one test interfered",
         {1.0, 1.02, 0.98, 1.0},
         {{hit}, {hit}, {hit}, {hit}},
         "  Putimage         0           4       -  no clean pass, all 4 interfered\n",
         {"P 6 reaches 2 % in every cell with a clean spread",
          "1 cell has no clean spread, its passes interfered: rerun on a quieter machine to plan it."},
         {"No clean spread"}},
        {"one pass",
         {1.0},
         {},
         "  Putimage         1           0       -  needs P 2 or more to see the spread\n",
         {"No mode has two passes"},
         {"interfered\n", "quieter"}},
    };
    for (const Case& c : cases) {
        const auto file = run_of(c.scales, c.evidence);
        std::ostringstream out;
        results::print_plan({file.get(), 0}, results::plan_run(file->run(0), 0.02), out);
        EXPECT_NE(out.str().find(c.putimage), std::string::npos) << c.name << '\n' << out.str();
        for (const std::string& text : c.said)
            EXPECT_NE(out.str().find(text), std::string::npos) << c.name << '\n' << out.str();
        for (const std::string& text : c.not_said)
            EXPECT_EQ(out.str().find(text), std::string::npos) << c.name << '\n' << out.str();
    }
}

class PlanCommand : public ScratchDir {
protected:
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "pixtimer-results");
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        std::ostringstream out_stream, err_stream;
        const int code =
            results::run_results_program(static_cast<int>(argv.size()), argv.data(), out_stream, err_stream);
        out = out_stream.str();
        err = err_stream.str();
        return code;
    }
    std::string out, err;
};

TEST_F(PlanCommand, PrintsEachCellAndTheWholeRun) {
    std::string log = header();
    for (const double scale : {1.0, 1.02, 0.98, 1.0}) log += mode_line(640, 480, 16, rates(scale));
    write("VideoLOG.txt", crlf(log));
    ASSERT_EQ(run({"plan", (dir_ / "VideoLOG.txt").string(), "--precision", "2%"}), 0) << err;
    EXPECT_NE(out.find("  Putimage         4           0   1.6 %        6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("P 6 reaches 2 % in every cell (the widest spread: 640x480x16 "), std::string::npos) << out;
    EXPECT_EQ(run({"plan", (dir_ / "VideoLOG.txt").string(), "--precision", "lots"}), 2);
    EXPECT_NE(err.find("write it as a percentage"), std::string::npos) << err;
    EXPECT_EQ(run({"plan", (dir_ / "missing.txt").string()}), 1);
}

}  // namespace
