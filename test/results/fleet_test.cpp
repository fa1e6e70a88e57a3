// The fleet and report commands over gathered folders: damaged, missing and foreign inputs named while the rest is
// tabled, machines' names and their escaping, the reference, and the page's structure.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

// A log of one run with four passes of two modes (the fewest a verdict by the passes needs), each test's rates scaled
// by factor, and optionally its record.
struct Gathering {
    std::string log;
    std::string record;
};
Gathering gathering(double factor, std::string_view date, std::string_view cpu) {
    const std::string id = "2026-12-21T08:00:00+00:00/" + std::string(cpu.substr(0, 3));
    Gathering g;
    g.log = header(date);
    g.record = run_object(id, date, cpu);
    for (const int colours : {16, 256}) {
        for (int pass = 1; pass <= 4; ++pass) {
            const Rates r = rates(factor * (1 + 0.01 * pass) * (colours == 16 ? 1 : 1.5));
            g.log += mode_line(640, 480, colours, r);
            g.record += mode_object(id, 640, 480, colours, pass, r, mode_text(640, 480, colours, r));
        }
    }
    g.log = crlf(g.log);
    g.record += end_object(id);
    return g;
}

std::string facts(std::string_view label_json, std::string_view hostname) {
    return "{\"inventory_name\": \"x\", \"label\": " + std::string(label_json) + ", \"hostname\": \"" +
           std::string(hostname) +
           "\", \"cpu\": \"Facts CPU\", \"cores\": \"8\", \"memory_mb\": 16000, \"kernel\": \"Linux 6.1.0 x86_64\", "
           "\"os\": \"Debian 12\", \"virtualisation\": \"kvm guest\", \"load_before\": \"0.10 0.20 0.30 1/99 42\", "
           "\"exit_code\": 0}\n";
}

class Fleet : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        // alpha: a whole gathering, and a later one that failed.
        const Gathering alpha = gathering(1, "Mon Dec 21 08:00:00 2026", "Alpha CPU");
        put("collected/alpha/20261221T080000Z/VideoLOG.txt", alpha.log);
        put("collected/alpha/20261221T080000Z/VideoLOG.txt.jsonl", alpha.record);
        put("collected/alpha/20261221T080000Z/facts.json", facts("null", "alpha-host"));
        put("collected/alpha/20261221T080000Z/core", "foreign");
        put("collected/alpha/20261221T090000Z/failure.txt", "Run PIXTIMER headless: pixtimer exited with 1\n");
        // beta: twice as fast, a label with a control byte and markup, a damaged line, no record.
        const Gathering beta = gathering(2, "Mon Dec 21 08:01:00 2026", "Beta CPU");
        put("collected/beta/20261221T080000Z/VideoLOG.txt", beta.log + "  640  480  16 garbled\r\n");
        put("collected/beta/20261221T080000Z/facts.json", facts("\"Desk\\u0007 2 <b>\"", "beta-host"));
        // gamma never answered; delta's log holds no run.
        put("collected/gamma/20261221T080000Z/failure.txt", "unreachable: the host did not answer over SSH\n");
        put("collected/delta/20261221T080000Z/VideoLOG.txt", "");
        put("collected/notes.txt", "foreign");
    }

    void put(const std::string& name, std::string_view bytes) {
        fs::create_directories((dir_ / name).parent_path());
        write(name, bytes);
    }
};

TEST_F(Fleet, TablesTheMachinesWithRunsAndNamesEachProblem) {
    EXPECT_EQ(run({"fleet", "collected"}), 1);  // gamma and delta gave no run
    // alpha is the reference, beta named by its label, escaped; twice as fast by its four passes.
    EXPECT_NE(out.find("* alpha  collected/alpha/20261221T080000Z  Mon Dec 21 08:00:00 2026  passes 4  complete"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Desk\\x07 2 <b> / alpha"), std::string::npos) << out;
    EXPECT_EQ(out.find('\a'), std::string::npos);
    EXPECT_EQ(err.find('\a'), std::string::npos);
    EXPECT_NE(out.find("  Putimage       9029.622 ?    "), std::string::npos) << out;
    EXPECT_NE(out.find("    2.000  faster       [1.942 2.059] ?\n  Ellipse"), std::string::npos) << out;
    // beta's description comes from its facts, having no record.
    EXPECT_NE(out.find("Facts CPU, 8 logical cores, 15.6 GiB, Linux 6.1.0 x86_64, virtual machine kvm guest"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("gamma  collected/gamma/20261221T080000Z  no runs: unreachable"), std::string::npos) << out;
    for (const char* problem : {
             "collected/beta/20261221T080000Z/VideoLOG.txt:20: skipped",
             "collected/beta/20261221T080000Z/VideoLOG.txt: no run record beside it",
             "collected/alpha/20261221T090000Z: no runs (Run PIXTIMER headless: pixtimer exited with 1); "
             "collected/alpha/20261221T080000Z, gathered before, is tabled",
             "collected/alpha/20261221T080000Z/core: skipped: not a file of a gathering",
             "collected/gamma/20261221T080000Z: no runs: unreachable: the host did not answer over SSH",
             "collected/delta/20261221T080000Z: no runs: collected/delta/20261221T080000Z/VideoLOG.txt holds no runs",
             "collected/notes.txt: skipped: not a host's folder",
         }) {
        EXPECT_NE(err.find(problem), std::string::npos) << problem << "\n" << err;
    }
}

struct Choice {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* out;  // in out, when the code is 0
    const char* err;  // in err, when it is not
};

class Choices : public Fleet, public ::testing::WithParamInterface<Choice> {};

TEST_P(Choices, ChooseTheReferenceModesAndTests) {
    const Choice& c = GetParam();
    std::vector<std::string> args = {"fleet", "collected/alpha", "collected/beta/"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args), c.code) << err;
    if (c.code == 0) {
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
    } else {
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fleet, Choices,
    ::testing::Values(Choice{"ByNumber", {"--reference", "2"}, 0, "alpha / Desk\\x07 2 <b>", nullptr},
                      Choice{
                          "ByEscapedName", {"--reference", "Desk\\x07 2 <b>"}, 0, "  Putimage      18059.243", nullptr},
                      Choice{"UnknownReference",
                             {"--reference", "zeta"},
                             1,
                             nullptr,
                             "reference \"zeta\": no such machine; the machines with runs are alpha Desk\\x07 2 <b>"},
                      Choice{"ModeNoMachineHas",
                             {"--mode", "1024x768x16"},
                             1,
                             nullptr,
                             "no machine has mode 1024x768x16; their runs have 640x480x16 640x480x256"},
                      Choice{"UnknownTest", {"--test", "spline"}, 1, nullptr, "unknown test \"spline\""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Fleet, OneModeAndTestLeaveTheRestOut) {
    ASSERT_EQ(run({"fleet", "collected/alpha", "collected/beta", "--mode", "640x480x256", "--test", "rectfill"}), 0);
    EXPECT_EQ(out.find("640x480x16 "), std::string::npos) << out;
    EXPECT_EQ(out.find("Putimage"), std::string::npos) << out;
    EXPECT_NE(out.find("Rectfill"), std::string::npos) << out;
}

TEST_F(Fleet, NamesAGatheringByItsLabelElseItsHostsFolder) {
    // Given one gathering directly: a stamp folder is named for the host's folder above it, another for itself.
    put("mine/VideoLOG.txt", gathering(1, "Mon Dec 21 08:00:00 2026", "Own CPU").log);
    ASSERT_EQ(run({"fleet", "collected/alpha/20261221T080000Z", "mine", "collected/beta/20261221T080000Z"}), 0) << err;
    EXPECT_NE(out.find("* alpha  collected/alpha/20261221T080000Z"), std::string::npos) << out;
    EXPECT_NE(out.find("  mine  mine  "), std::string::npos) << out;
    EXPECT_NE(out.find("  Desk\\x07 2 <b>  collected/beta/"), std::string::npos) << out;
    // Two machines of one name are told apart.
    ASSERT_EQ(run({"fleet", "collected/alpha", "collected/alpha/20261221T080000Z"}), 0) << err;
    EXPECT_NE(out.find("alpha #2 / alpha"), std::string::npos) << out;
}

TEST_F(Fleet, PassesTheRecordMarksInterferedAreCountedInTheirCell) {
    Gathering alpha = gathering(1, "Mon Dec 21 08:00:00 2026", "Alpha CPU");
    // The first mode object's putimage: the first test of the record.
    const std::string first_test = "\"pixels_per_batch\":6184.5}";
    alpha.record.replace(alpha.record.find(first_test), first_test.size(),
                         "\"pixels_per_batch\":6184.5,\"interference\":{\"interfered\":true,\"lost\":0.4}}");
    put("marked/20261221T080000Z/VideoLOG.txt", alpha.log);
    put("marked/20261221T080000Z/VideoLOG.txt.jsonl", alpha.record);
    ASSERT_EQ(run({"fleet", "collected/beta", "marked", "--mode", "640x480x16", "--test", "putimage"}), 0) << err;
    EXPECT_NE(out.find("0.500  slower"), std::string::npos) << out;
    EXPECT_NE(out.find("1 interfered\n"), std::string::npos) << out;
    ASSERT_EQ(run({"report", "collected/beta", "marked", "-o", "page.html"}), 0) << err;
    const std::string page = read_file(dir_ / "page.html");
    EXPECT_NE(page.find(" passes, 1 interfered, not checked</small>"), std::string::npos);
    EXPECT_NE(page.find("interfered: 1 of "), std::string::npos);
}

TEST_F(Fleet, NothingToTableIsAFailure) {
    // Every host failed, as when none answered: each one's failure is said, then that there is nothing to table.
    put("collected/epsilon/20261221T080000Z/failure.txt", "unreachable: ssh: connect to host port 22: No route\n");
    EXPECT_EQ(run({"fleet", "collected/gamma", "collected/epsilon"}), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("collected/gamma/20261221T080000Z: no runs: unreachable: the host did not answer over SSH\n"
                       "collected/epsilon/20261221T080000Z: no runs: unreachable: ssh: connect to host port 22: "
                       "No route\nno machine has a run to table"),
              std::string::npos)
        << err;
    EXPECT_EQ(run({"fleet", "collected/notes.txt"}), 1);
    EXPECT_NE(err.find("collected/notes.txt"), std::string::npos) << err;
}

TEST_F(Fleet, ReportIsOnePageWithEscapedNamesAChartPerModeAndTheProblems) {
    EXPECT_EQ(run({"report", "collected", "-o", "report.html"}), 1);
    const std::string page = read_file(dir_ / "report.html");
    ASSERT_FALSE(page.empty()) << err;
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_EQ(page.find('\a'), std::string::npos);
    EXPECT_NE(page.find("Desk\\x07 2 &lt;b&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    for (const char* absent : {"<script", "http://", "https://", "@import", "<?xml"}) {
        // The SVG namespaces name the W3C without fetching anything.
        std::string rest = page;
        for (const char* ns : {"http://www.w3.org/2000/svg", "http://www.w3.org/1999/xlink"}) {
            for (std::size_t at; (at = rest.find(ns)) != std::string::npos;) rest.erase(at, std::string(ns).size());
        }
        EXPECT_EQ(rest.find(absent), std::string::npos) << absent;
    }
    std::size_t charts = 0;
    for (std::size_t at = 0; (at = page.find("<svg", at)) != std::string::npos; ++at) ++charts;
    EXPECT_EQ(charts, 2U);
    // Every id once in the page, so that no chart draws another's glyphs.
    std::set<std::string> ids;
    for (std::size_t at = 0; (at = page.find(" id=\"", at)) != std::string::npos;) {
        at += 5;
        const std::string name = page.substr(at, page.find('"', at) - at);
        EXPECT_TRUE(ids.insert(name).second) << name;
    }
    EXPECT_GT(ids.size(), 10U);
    EXPECT_NE(page.find("<li>collected/gamma/20261221T080000Z: no runs: unreachable"), std::string::npos);
    EXPECT_NE(page.find("; not checked</td>"), std::string::npos);
}

TEST_F(Fleet, ReportOfPlainRuns) {
    const Gathering one = gathering(1, "Mon Dec 21 08:00:00 2026", "Own CPU");
    const Gathering two = gathering(1.5, "Mon Dec 21 09:00:00 2026", "Own CPU");
    put("VideoLOG.txt", one.log + two.log);
    ASSERT_EQ(run({"report", "VideoLOG.txt:1", "VideoLOG.txt:2", "-o", "history.html"}), 0) << err;
    const std::string page = read_file(dir_ / "history.html");
    EXPECT_NE(page.find("<th>VideoLOG.txt:2<small>ratio to VideoLOG.txt:1</small></th>"), std::string::npos);
    EXPECT_NE(page.find("1.500 faster"), std::string::npos);
    // A page that cannot be written leaves nothing.
    EXPECT_EQ(run({"report", "VideoLOG.txt", "-o", "no/such/folder/page.html"}), 1);
    EXPECT_NE(err.find("no/such/folder/page.html: "), std::string::npos) << err;
}

}  // namespace
