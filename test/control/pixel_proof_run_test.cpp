// The pixel proof in whole runs, in-process: the seed and every cell's proof
// in the run record, and a wrong drawing that lets the run finish and then
// ends it with the proof's own exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "control/driver.h"
#include "control_fixture.h"
#include "platform/draw/graphics.h"
#include "report_format.h"
#include "seams.h"
#include "timed/planted_faults.h"
#include "timed/proof/proof_result.h"
#include "timed/timed_tests.h"
#include "trace_names.h"

namespace {

using control_test::Args;
using control_test::exit_code_of;
using control_test::read_file;

// Runs pixtimer_main inside the test process with short settings, then judges the run by its exit
// code, its standard error and its record of one JSON object per line. The first object holds the
// proof's seed, the next ones hold a mode each with its tests, and the last holds the outcome and
// totals. A clean run must verify each test. With a planted fault the run must still finish its
// modes, mark just the faulty test unverified and end with exit_wrong_pixels. A bad seed must stop
// the run before it leaves a log or sets a mode.
class PixelProofRun : public control_test::ControlTest {
protected:
    // The environment belongs to the whole process, so a seed left set would reach the tests that
    // run after this one.
    void TearDown() override {
        unsetenv("PIXTIMER_PROOF_SEED");
        ControlTest::TearDown();
    }

    // Gives the exit code of a run that ends the program, or -1 when pixtimer_main simply returns.
    int run(std::initializer_list<std::string> words) {
        Args args(words);
        return exit_code_of([&] { pixtimer_main(args.argc(), args.argv()); });
    }

    // A line that is not whole JSON makes parse throw, which fails the test, so reading the record
    // also checks that its lines are intact.
    std::vector<nlohmann::json> record() const {
        std::vector<nlohmann::json> objects;
        for (const std::string& line : report_format::lines_of(read_file("VideoLOG.txt.jsonl")))
            objects.push_back(nlohmann::json::parse(line));
        return objects;
    }
};

TEST_F(PixelProofRun, EveryCellOfARunIsVerifiedAndTheSeedIsRecorded) {
    setenv("PIXTIMER_PROOF_SEED", "2026", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"S", "1", "E", "0"}), -1);
    // Warnings about the machine are dropped first, since they vary with where the tests run;
    // nothing else may be said.
    EXPECT_EQ(report_format::without_system_warnings(testing::internal::GetCapturedStderr()), "");
    const std::vector<nlohmann::json> objects = record();
    // One object for the start, one for each of the two default modes (640 x 480 in 16 and in 256
    // colours) and one for the end.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0]["proof"]["seed"], 2026);
    EXPECT_EQ(objects[0]["proof"]["digest"], "crc32");
    for (size_t m = 1; m <= 2; ++m) {
        for (const nlohmann::json& test : objects[m]["tests"]) {
            SCOPED_TRACE(test["name"].get<std::string>());
            const nlohmann::json& proof = test["proof"];
            EXPECT_EQ(proof["verified"], true);
            EXPECT_EQ(proof["check"]["passed"], true);
            EXPECT_EQ(proof["check"]["expected"], proof["check"]["found"]);
            // The proof must cover as many batches as were timed, so that no timed drawing goes
            // unchecked.
            EXPECT_EQ(proof["check"]["batches"], test["batches"]);
            EXPECT_TRUE(proof["check"]["difference"].is_null());
            ASSERT_FALSE(proof["probes"].empty());
            EXPECT_EQ(proof["region"].size(), 4u);
        }
    }
    EXPECT_EQ(objects[3]["status"], "complete");
    // Six tests in each of two modes.
    EXPECT_EQ(objects[3]["proof"]["tests_checked"], 12);
    EXPECT_EQ(objects[3]["proof"]["tests_unverified"], 0);
}

TEST_F(PixelProofRun, AWrongDrawingFinishesTheRunThenEndsItWithItsOwnStatus) {
    // Every circle at the grid's top-left corner has one pixel one colour off.
    const planted_faults::Fault& fault = planted_faults::faults[0];
    // The messages below name the ellipse test, so a reordered fault table must stop the test
    // here.
    ASSERT_EQ(fault.test, test_ellipse);
    fault.plant();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"S", "1", "E", "0"}), exit_wrong_pixels);
    const std::string said = testing::internal::GetCapturedStderr();
    // The searched text stops before the burst's number, so the test does not depend on which
    // burst showed the fault.
    EXPECT_NE(said.find("pixtimer: wrong pixels in the ellipse test, 640 x 480 x 16, pass 1, after burst "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("pixtimer: wrong pixels in the ellipse test, 640 x 480 x 256, pass 1, after burst "),
              std::string::npos)
        << said;
    // The same test fails once in each mode, hence 2.
    EXPECT_NE(said.find("pixtimer: 2 tests drew wrong pixels: their rates are unverified\n"), std::string::npos)
        << said;

    // Both modes ran to the end: their reports, log lines and records.
    int logged = 0;
    for (const std::string& line : report_format::lines_of(read_file("VideoLOG.txt")))
        logged += report_format::is_log_line(line);
    // One line for each mode: the wrong pixels found in the first did not keep the second from
    // running.
    EXPECT_EQ(logged, 2);
    const std::vector<nlohmann::json> objects = record();
    ASSERT_EQ(objects.size(), 4u);
    for (size_t m = 1; m <= 2; ++m) {
        for (const nlohmann::json& test : objects[m]["tests"]) {
            const bool ellipse = test["name"] == "ellipse";
            EXPECT_EQ(test["proof"]["verified"], !ellipse) << test["name"];
            EXPECT_EQ(test["proof"]["check"]["difference"].is_object(), ellipse);
        }
    }
    EXPECT_EQ(objects[3]["status"], "failed");
    EXPECT_EQ(objects[3]["reason"], "Wrong pixels drawn");
    EXPECT_EQ(objects[3]["exit_code"], exit_wrong_pixels);
    // The total still counts all twelve, so checking goes on after a failure.
    EXPECT_EQ(objects[3]["proof"]["tests_checked"], 12);
    EXPECT_EQ(objects[3]["proof"]["tests_unverified"], 2);
}

// Each planted fault, in a whole run: its test named on standard error, its
// cell and no other unverified in the record, the proof's exit status.
TEST_F(PixelProofRun, EachPlantedFaultEndsTheRunWithTheProofsStatus) {
    for (const planted_faults::Fault& fault : planted_faults::faults) {
        SCOPED_TRACE(fault.what);
        // The results log is appended to, so files left by the round before would mix two runs and
        // upset the counts below.
        std::filesystem::remove("VideoLOG.txt");
        std::filesystem::remove("VideoLOG.txt.jsonl");
        // Comes before the capture, the clock and the fault, so that it clears the round before
        // and not the setup of this one.
        seams::reset();
        seams::capture_console();
        seams::use_virtual_clock(250);
        fault.plant();
        testing::internal::CaptureStderr();
        // C 16 leaves a single mode, which is why the record has three objects and one unverified
        // test.
        EXPECT_EQ(run({"S", "1", "E", "0", "C", "16"}), exit_wrong_pixels);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("pixtimer: wrong pixels in the " + std::string(timed_tests[fault.test].name) + " test"),
                  std::string::npos)
            << said;
        const std::vector<nlohmann::json> objects = record();
        ASSERT_EQ(objects.size(), 3u);
        for (const nlohmann::json& test : objects[1]["tests"])
            EXPECT_EQ(test["proof"]["verified"], test["name"] != timed_tests[fault.test].name) << test["name"];
        EXPECT_EQ(objects[2]["exit_code"], exit_wrong_pixels);
        EXPECT_EQ(objects[2]["proof"]["tests_unverified"], 1);
    }
}

TEST_F(PixelProofRun, ASeedThatIsNotANumberEndsBeforeAnything) {
    setenv("PIXTIMER_PROOF_SEED", "lucky", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"S", "1", "E", "0"}), 1);
    // Compared unfiltered, so the seed must be refused before a warning about the machine could be
    // printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pixtimer: PIXTIMER_PROOF_SEED: not a number from 0 to 4294967295\n");
    EXPECT_FALSE(std::filesystem::exists("VideoLOG.txt"));
    EXPECT_TRUE(seams::mode_calls().empty());
}

}  // namespace
