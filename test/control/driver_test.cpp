// The whole program in-process: the mode sequence as the adapter sees it, the
// presets before each mode, the failure paths and what they leave in the log.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "control/driver.h"
#include "control_fixture.h"

#include "platform/draw/graphics.h"
#include "report_format.h"
#include "seams.h"
#include "timed/timed_tests.h"
#include "trace_names.h"

namespace {

using control_test::Args;
using control_test::exit_code_of;
using control_test::read_file;

// What one cycle of a mode did with its presets: the batches per burst of the
// tests whose calls give them away, and whether it closed with the banner
// sequence of a 256-colour mode.
struct Preset {
    int16_t mode;
    long putimage, ellipse, lineto, getput;
    bool banner_sequence;
    bool operator==(const Preset&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Preset& p) {
    return os << mode_name(p.mode) << ": " << p.putimage << ' ' << p.ellipse << ' ' << p.lineto << ' ' << p.getput
              << (p.banner_sequence ? " banner" : "");
}

constexpr int32_t batches640[6] = {5, 50, 3, 4, 50, 2};
constexpr int32_t batches800[6] = {2, 33, 2, 2, 50, 1};
constexpr int32_t batches1024[6] = {1, 35, 1, 1, 50, 1};

Preset preset(int16_t mode, const int32_t (&b)[6], int32_t colours256_mode) {
    return {mode, b[test_putimage], b[test_ellipse], b[test_lineto], b[test_getput], colours256_mode == 1};
}

// Watches the drawing calls of every cycle and reads its presets back: with a
// 250 ms clock step one run second is four bursts, a batch is 80 circles,
// 36 lines, 100 grabs and 101 puts of the strip, or two sweeps of puts of the
// pattern (272, 352 or 464 puts by resolution); the banner sequence adds 101
// grabs and 100 puts.
class PresetWatch {
public:
    PresetWatch() {
        seams::on_select_mode([this](int16_t mode) {
            if (mode != mode_text_startup) {
                mode_ = mode;
                start_ = seams::calls();
                waits_ = seams::waits().size();
                return;
            }
            const seams::Calls& now = seams::calls();
            long scrolls = 0;
            for (size_t i = waits_; i < seams::waits().size(); ++i)
                scrolls += seams::waits()[i].kind == seams::Wait::delay_ms && seams::waits()[i].amount == 30;
            const bool banner = scrolls == 100;
            const long grabs = now.grab_image - start_.grab_image - (banner ? 101 : 0);
            const long puts = now.putimage - start_.putimage - (banner ? 100 : 0);
            const long getput = (grabs - 3) / 400;
            const long sweeps = mode_ == 258 || mode_ == 259 ? 352 : mode_ == 260 || mode_ == 261 ? 464 : 272;
            seen.push_back({mode_, (puts - 404 * getput) / (4 * sweeps), (now.ellipse - start_.ellipse) / 320,
                            (now.lineto - start_.lineto) / 144, getput, banner});
        });
    }
    std::vector<Preset> seen;

private:
    int16_t mode_ = 0;
    seams::Calls start_;
    size_t waits_ = 0;
};

// The first three fields of every result line of the log.
std::vector<std::string> result_lines(const std::string& log) {
    std::vector<std::string> lines;
    for (const std::string& line : report_format::lines_of(log))
        if (report_format::is_log_line(line)) lines.push_back(line.substr(0, 14));
    return lines;
}

// True while this process holds a descriptor open on the file.
bool held_open(const std::filesystem::path& file) {
    const auto target = std::filesystem::weakly_canonical(file);
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link_ec;
        if (std::filesystem::read_symlink(fd.path(), link_ec) == target) return true;
    }
    return false;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class DriverTest : public control_test::ControlTest {
protected:
    int run(Args args) {
        return exit_code_of([&] { EXPECT_EQ(pixtimer_main(args.argc(), args.argv()), 0); });
    }

    std::vector<int16_t> modes() const {
        std::vector<int16_t> out;
        for (const auto& call : seams::mode_calls()) out.push_back(call.mode);
        return out;
    }
};

struct SequenceCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<Preset> presets;  // one per pass, in order
    std::vector<std::string> lines;
};

// Shown by name in test listings, not as raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

const std::vector<SequenceCase> sequences = {
    {"defaults", {}, {preset(18, batches640, 0), preset(257, batches640, 1)}, {"  640  480  16", "  640  480 256"}},
    {"R_800",
     {"R", "800"},
     {preset(258, batches800, 0), preset(259, batches800, 1)},
     {"  800  600  16", "  800  600 256"}},
    {"R_1024_before_R_640",
     {"R", "1024", "R", "640"},
     {preset(18, batches640, 0), preset(257, batches640, 1), preset(260, batches1024, 0), preset(261, batches1024, 1)},
     {"  640  480  16", "  640  480 256", " 1024  768  16", " 1024  768 256"}},
    {"C_256_P_3",
     {"C", "256", "P", "3"},
     {preset(257, batches640, 1), preset(257, batches640, 1), preset(257, batches640, 1)},
     {"  640  480 256", "  640  480 256", "  640  480 256"}},
};

class SequenceTest : public DriverTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SequenceTest, ModesPresetsReportsAndLogLines) {
    const SequenceCase& c = GetParam();
    PresetWatch watch;
    // E 1: the end of pass shows whether the cycle took its mode for a
    // 256-colour one (the waits take no time on the virtual clock).
    std::vector<std::string> args = {"S", "1", "E", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    EXPECT_EQ(run(Args(args)), -1) << console();

    EXPECT_EQ(watch.seen, c.presets);
    std::vector<int16_t> want_modes;
    for (const Preset& p : c.presets) want_modes.insert(want_modes.end(), {p.mode, mode_text_startup});
    EXPECT_EQ(modes(), want_modes);
    EXPECT_EQ(count_of(console(), "\nPixels "), static_cast<int>(c.presets.size()));
    EXPECT_EQ(count_of(console(), "Get/Put Image  "), static_cast<int>(c.presets.size()));
    EXPECT_EQ(count_of(console(), "Press any key"), 0);

    const std::string log = read_file("VideoLOG.txt");
    EXPECT_EQ(log.rfind("\r\n\r\n       DID Ovevo Rava Version 1.1, ", 0), 0u);
    EXPECT_EQ(result_lines(log), c.lines);
    EXPECT_FALSE(held_open("VideoLOG.txt"));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, SequenceTest, ::testing::ValuesIn(sequences),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DriverTest, OpeningScreenComesBeforeTheFirstTestScreenOfARunOnly) {
    EXPECT_EQ(run({"S", "1", "E", "5", "P", "2", "R", "640", "R", "800", "C", "256"}), -1);
    std::vector<int32_t> sleeps;
    for (const seams::Wait& w : seams::waits())
        if (w.kind == seams::Wait::sleep_seconds) sleeps.push_back(w.amount);
    // The 20 seconds of the opening screen, then each cycle's end of pass in
    // 256 colours (two pauses of E seconds each).
    EXPECT_EQ(sleeps, (std::vector<int32_t>{20, 5, 5, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(seams::waits().front().kind, seams::Wait::sleep_seconds);
}

TEST_F(DriverTest, ReportOfEachModeFollowsTheReturnToTextMode) {
    EXPECT_EQ(run({"S", "1", "E", "0", "C", "256"}), -1);
    const std::string& out = console();
    EXPECT_EQ(out.rfind("\n COMMAND Secs 1, Ending 0, Color 256, \n\n\nPixels 640 x 480 x 256 Colors 8 bits/pixel\n\n"
                        "Putimage       ",
                        0),
              0u)
        << out;
    const auto lines = report_format::lines_of(out);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_TRUE(report_format::is_report(lines, lines.size() - 6)) << out;
    // Back in the start-up text mode with the mode's text size put back.
    TextSettings text{};
    get_text_settings(&text);
    EXPECT_EQ(text.height, 24);
    EXPECT_EQ(text.width, 15);
    EXPECT_EQ(seams::mode_calls().back().mode, mode_text_startup);
}

TEST_F(DriverTest, NegativeEndingDelayPausesAfterEveryReport) {
    EXPECT_EQ(run({"S", "1", "E", "-1", "P", "2", "C", "16"}), -1);
    const std::string pause = "\nPress any key (Pause for key input mode only)\n";
    EXPECT_EQ(count_of(console(), pause), 2);
    EXPECT_EQ(console().substr(console().size() - pause.size()), pause);
    ASSERT_FALSE(seams::waits().empty());
    EXPECT_EQ(seams::waits().back().kind, seams::Wait::key);
}

TEST_F(DriverTest, RefusedModeEndsWithItsMessageAndKeepsFinishedLines) {
    seams::refuse_mode(mode_800x600x256);
    EXPECT_EQ(run({"S", "1", "E", "0", "R", "800"}), 1);
    EXPECT_EQ(console().substr(console().size() - 26), "Can't set graphics mode 4\n");
    ASSERT_EQ(seams::mode_calls().size(), 3u);
    EXPECT_EQ(seams::mode_calls()[2].mode, mode_800x600x256);
    EXPECT_EQ(seams::mode_calls()[2].result, 0);
    EXPECT_EQ(result_lines(read_file("VideoLOG.txt")), std::vector<std::string>{"  800  600  16"});
    EXPECT_FALSE(held_open("VideoLOG.txt"));
}

TEST_F(DriverTest, EveryFirstModeOfAResolutionHasItsOwnMessage) {
    const struct {
        int16_t refused;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {18, {}, "Can't set graphics mode 1\n"},
        {257, {"C", "256"}, "Can't set graphics mode 2\n"},
        {258, {"R", "800"}, "Can't set graphics mode 3\n"},
        {260, {"R", "1024"}, "Can't set graphics mode 5\n"},
        {261, {"R", "1024", "C", "256"}, "Can't set graphics mode 6\n"},
    };
    for (const auto& c : cases) {
        seams::reset();
        seams::capture_console();
        seams::use_virtual_clock(250);
        seams::refuse_mode(c.refused);
        EXPECT_EQ(run(Args(c.args)), 1) << c.refused;
        const std::string tail = "\n\n" + std::string(c.message);
        ASSERT_GE(console().size(), tail.size());
        EXPECT_EQ(console().substr(console().size() - tail.size()), tail) << c.refused;
        EXPECT_EQ(result_lines(read_file("VideoLOG.txt")).size(), 0u);
    }
}

TEST_F(DriverTest, NoGraphicsAdapterEndsBeforeTheLog) {
    for (const int16_t code : std::initializer_list<int16_t>{-1, 0, 1, 8, 300}) {
        seams::reset();
        seams::capture_console();
        seams::set_adapter(code);
        EXPECT_EQ(run({}), 1) << code;
        EXPECT_EQ(console(), "\n\nNo graphics adapter\n") << code;
        EXPECT_TRUE(seams::mode_calls().empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));

    // 2 (CGA) is the lowest code that passes.
    seams::reset();
    seams::capture_console();
    seams::use_virtual_clock(250);
    seams::set_adapter(2);
    EXPECT_EQ(run({"S", "1", "E", "0", "C", "16"}), -1);
    EXPECT_EQ(result_lines(read_file("VideoLOG.txt")).size(), 1u);
}

TEST_F(DriverTest, LogThatCannotBeOpenedEndsWithOneAndSetsNoMode) {
    std::filesystem::create_directory("adir");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);  // no reader: it would take the results and lose them
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"missing/log.txt", "No such file or directory"},
                 {"adir", "Is a directory"},
                 {".", "Is a directory"},
                 {"fifo", "a named pipe, not a file"}};
    for (const auto& c : cases) {
        const std::string name = c.name;
        seams::clear_console();
        EXPECT_EQ(run({"L", c.name}), 1) << name;
        EXPECT_EQ(console(), "\n COMMAND Log " + name + ", \n\n Cannot open results file\n\n " + name + ": " +
                                 c.reason + "\n\n End of program\n");
        EXPECT_TRUE(seams::mode_calls().empty());
    }
    EXPECT_FALSE(std::filesystem::exists("missing"));
    EXPECT_TRUE(std::filesystem::is_empty("adir"));
}

TEST_F(DriverTest, HelpScreenLeavesTheLogUntouched) {
    EXPECT_EQ(run({"S", "5", "Q", "1"}), 0);
    EXPECT_NE(console().find(" Press any key to end\n"), std::string::npos);
    EXPECT_TRUE(seams::mode_calls().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(DriverTest, HeaderThatCannotBeWrittenEndsBeforeAnyMode) {
    EXPECT_EQ(run({"L", "/dev/full"}), 1);
    EXPECT_NE(console().find(" Cannot write results file /dev/full: "), std::string::npos) << console();
    EXPECT_TRUE(seams::mode_calls().empty());
}

// The header fits under a file-size limit, the first result line does not:
// the program prints the mode's report, then the failure, from text mode, and
// ends with 1; the log is the header alone, no part of the line. (The run
// record does not fit either, which is said and costs nothing.)
TEST_F(DriverTest, LineThatCannotBeWrittenEndsInTextMode) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 330;  // the header is 300 bytes, a line 72
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int code = run({"S", "1", "E", "0"});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(code, 1);
    const std::string failure = "\n Cannot write results file VideoLOG.txt: File too large\n";
    ASSERT_GE(console().size(), failure.size());
    EXPECT_EQ(console().substr(console().size() - failure.size()), failure);
    const auto lines = report_format::lines_of(console());
    ASSERT_GE(lines.size(), 7u);
    EXPECT_TRUE(report_format::is_report(lines, lines.size() - 7)) << "the report comes first\n" << console();
    EXPECT_EQ(modes(), (std::vector<int16_t>{18, mode_text_startup}));
    const std::string log = read_file("VideoLOG.txt");
    EXPECT_EQ(log.substr(log.size() - 72),
              " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\r\n\r\n");
}

TEST_F(DriverTest, MemoryShortageInTheCycleKeepsTheFinishedLines) {
    // The first pass finishes; the second fails on its first image buffer.
    seams::on_select_mode([&](int16_t mode) {
        if (mode != mode_text_startup && seams::mode_calls().size() == 2) seams::fail_allocation(1);
    });
    EXPECT_EQ(run({"S", "1", "E", "0", "C", "16", "P", "2"}), 1);
    EXPECT_EQ(modes(), (std::vector<int16_t>{18, mode_text_startup, 18, mode_text_startup}));
    EXPECT_EQ(result_lines(read_file("VideoLOG.txt")), std::vector<std::string>{"  640  480  16"});
    EXPECT_FALSE(held_open("VideoLOG.txt"));
}

// Memory running out anywhere in a run, outside the image buffers too: the
// run ends with a line saying so (or an image buffer's own message), exit
// code 1, in text mode, the finished lines kept and the log closed.
TEST_F(DriverTest, MemoryRunningOutAnywhereEndsWithItsMessage) {
    const long before = seams::news();
    EXPECT_EQ(run({"S", "1", "E", "0", "C", "16"}), -1);
    const long in_a_run = seams::news() - before;
    ASSERT_GT(in_a_run, 5);
    int out_of_memory = 0;
    int named_step = 0;
    for (long nth = 1; nth <= in_a_run; nth += nth < 40 ? 1 : 13) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " of the run fails");
        seams::reset();
        seams::capture_console();
        seams::use_virtual_clock(250);
        std::filesystem::remove("VideoLOG.txt");
        Args args({"S", "1", "E", "0", "C", "16"});
        seams::fail_new(nth);
        const int code = exit_code_of([&] { EXPECT_EQ(pixtimer_main(args.argc(), args.argv()), 0); });
        seams::fail_new(0);
        if (code == -1) continue;  // this allocation was not needed after all
        EXPECT_EQ(code, 1) << console();
        const bool said = console().find("\n Out of memory while ") != std::string::npos ||
                          console().find("Can't allocate memory") != std::string::npos;
        EXPECT_TRUE(said) << console();
        out_of_memory += console().find("\n Out of memory while ") != std::string::npos;
        // The step that ran short is named, not the one around it.
        named_step += console().find("\n Out of memory while opening the results log") != std::string::npos;
        EXPECT_EQ(seams::framebuffer(), nullptr) << "graphics mode not left";
        EXPECT_FALSE(held_open("VideoLOG.txt"));
    }
    EXPECT_GT(out_of_memory, 0);
    EXPECT_GT(named_step, 0);
}

// The run record beside the log: the run, one object per log line with the
// same rates at full precision, and how the run ended.
TEST_F(DriverTest, RunRecordHoldsTheRunEveryModeLineAndTheEnd) {
    seams::set_calendar_time(826016823);  // Tue Mar  5 09:07:03 1996 in UTC
    EXPECT_EQ(run({"S", "1", "E", "0", "C", "16", "P", "2"}), -1);
    const std::vector<std::string> lines = report_format::lines_of(read_file("VideoLOG.txt.jsonl"));
    ASSERT_EQ(lines.size(), 4u);
    std::vector<nlohmann::json> objects;
    for (const std::string& line : lines) objects.push_back(nlohmann::json::parse(line));

    const nlohmann::json& head = objects[0];
    EXPECT_EQ(head["type"], "run");
    EXPECT_EQ(head["format"], 1);
    EXPECT_EQ(head["version"], "1.1");
    EXPECT_EQ(head["argv"], (std::vector<std::string>{"S", "1", "E", "0", "C", "16", "P", "2"}));
    EXPECT_EQ(head["settings"]["passes"], 2);
    EXPECT_EQ(head["settings"]["resolutions"], std::vector<int>{640});
    EXPECT_EQ(head["settings"]["colours"], std::vector<int>{16});
    EXPECT_EQ(head["log"], "VideoLOG.txt");
    EXPECT_EQ(head["display"]["backend"], "headless");
    EXPECT_GT(head["machine"]["logical_cores"].get<int>(), 0);
    EXPECT_FALSE(head["build"]["compiler"].get<std::string>().empty());
    EXPECT_TRUE(head["host"].is_string());
    EXPECT_TRUE(head.contains("label"));  // PIXTIMER_LABEL, or null
    // The log header's date and the record's agree.
    EXPECT_NE(read_file("VideoLOG.txt").find(head["date_stamp"].get<std::string>()), std::string::npos);
    const std::string start = head["start"];
    ASSERT_EQ(start.size(), 25u) << start;  // 1996-03-05T09:07:03+00:00 in this zone's time
    EXPECT_EQ(start.substr(22, 1), ":");

    std::vector<std::string> logged;
    for (const std::string& line : report_format::lines_of(read_file("VideoLOG.txt")))
        if (report_format::is_log_line(line)) logged.push_back(line.substr(0, line.size() - 1));
    ASSERT_EQ(logged.size(), 2u);
    for (int pass = 1; pass <= 2; ++pass) {
        const nlohmann::json& mode = objects[static_cast<size_t>(pass)];
        EXPECT_EQ(mode["type"], "mode");
        EXPECT_EQ(mode["run"], head["run"]);
        EXPECT_EQ(mode["mode"], 18);
        EXPECT_EQ(mode["pass"], pass);
        EXPECT_EQ(mode["passes"], 2);
        EXPECT_EQ(mode["log_line"], logged[static_cast<size_t>(pass - 1)]);
        ASSERT_EQ(mode["tests"].size(), 6u);
        std::string again = "  640  480  16";
        for (int t = 0; t < test_count; ++t) {
            const nlohmann::json& test = mode["tests"][static_cast<size_t>(t)];
            EXPECT_EQ(test["name"], timed_tests[t].name);
            char rate[40];
            std::snprintf(rate, sizeof rate, " %8.3f", test["mpixels_per_second"].get<double>());
            again += rate;
            EXPECT_GE(test["seconds"].get<double>(), 1.0);
            EXPECT_GT(test["batches"].get<int64_t>(), 0);
        }
        EXPECT_EQ(again, logged[static_cast<size_t>(pass - 1)]) << "the log's rates are the record's, rounded";
    }
    const nlohmann::json& end = objects[3];
    EXPECT_EQ(end["type"], "end");
    EXPECT_EQ(end["status"], "complete");
    EXPECT_TRUE(end["reason"].is_null());
    EXPECT_EQ(end["exit_code"], 0);
    EXPECT_EQ(end["modes_done"], 2);
}

TEST_F(DriverTest, RunRecordSaysHowARunFailed) {
    seams::refuse_mode(mode_640x480x256);
    EXPECT_EQ(run({"S", "1", "E", "0"}), 1);
    const std::vector<std::string> lines = report_format::lines_of(read_file("VideoLOG.txt.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    const nlohmann::json end = nlohmann::json::parse(lines[2]);
    EXPECT_EQ(end["status"], "failed");
    EXPECT_EQ(end["reason"], "Can't set graphics mode 2");
    EXPECT_EQ(end["exit_code"], 1);
    EXPECT_EQ(end["modes_done"], 1);
}

// The record is an addition: one that cannot be written is said once on
// standard error, never in the console's text, and the run and its log go on
// as before.
TEST_F(DriverTest, RunRecordThatCannotBeWrittenCostsNothing) {
    std::filesystem::create_directory("VideoLOG.txt.jsonl");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"S", "1", "E", "0", "C", "16", "P", "2"}), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(err, "pixtimer: cannot write run record VideoLOG.txt.jsonl: Is a directory\n"), 1) << err;
    EXPECT_EQ(console().find("run record"), std::string::npos) << console();
    EXPECT_EQ(result_lines(read_file("VideoLOG.txt")), (std::vector<std::string>{"  640  480  16", "  640  480  16"}));
}

}  // namespace
