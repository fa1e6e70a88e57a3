// The parameter reader: command lines against the settings, the echo and
// whether the help screen follows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "control/parameters.h"
#include "control/run_settings.h"
#include "control_fixture.h"
#include "seams.h"

namespace {

using control_test::Args;
using control_test::exit_code_of;

// Feeds command lines to read_parameters and compares three things for each: the echo on the
// console, whether the help screen follows, and the settings left behind. A case holds a function
// that edits default settings into the wanted ones, so it states just what differs from the
// defaults. Where help is due the call must end the program with 0; otherwise it must return. Two
// further tests pin the help screen's whole text and the switch values that runs_resolution and
// runs_colours accept. The constant below is the help title up to its date, the mark that splits
// echo from help.
constexpr const char* help_first_line = "\n\n     HELP  DID Ovevo Rava Version 1.1 ";

// A case that ends in help can still change settings: "Secs 20 P" stores 20 seconds before the
// lone P is refused, so its expect function sets run_seconds to 20 although help is true.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string echo;  // console text before the help screen (all of it when none)
    bool help;
    std::function<void(RunSettings&)> expect;  // applied to the defaults
};

// googletest finds this through the namespace of Case, so the two must stay together. Without it a
// failing case would be printed as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Field by field, so that a failure names the setting that differs. A field added to RunSettings
// needs a line here, or no case will notice a wrong value in it.
void same_settings(const RunSettings& got, const RunSettings& want) {
    EXPECT_EQ(got.run_seconds, want.run_seconds);
    EXPECT_EQ(got.passes, want.passes);
    EXPECT_EQ(got.res640, want.res640);
    EXPECT_EQ(got.res800, want.res800);
    EXPECT_EQ(got.res1024, want.res1024);
    EXPECT_EQ(got.colours16, want.colours16);
    EXPECT_EQ(got.colours256, want.colours256);
    EXPECT_EQ(got.ending_delay, want.ending_delay);
    // Compared as text up to the NUL: bytes left in the array behind a shorter name do not count.
    EXPECT_STREQ(got.log_name, want.log_name);
}

// One character more than the longest name accepted below. The reader refuses it, yet echoes its
// first 79 characters. It must be defined above the table, which uses it while the file's globals
// are initialised in order.
const std::string long_name(80, 'n');

// The echo shows how far the reader got. A number that can be read but is out of range is echoed
// and then refused (Secs 601), while an unreadable one leaves the bare COMMAND. No arguments give
// no echo at all. R 800 alone switches the default 640 off, but an R 640 anywhere on the line
// keeps it on, in either order. Each C switches the other depth off, so C 256 followed by C 16
// leaves just 16.
const std::vector<Case> cases = {
    {"no arguments", {}, "", false, [](RunSettings&) {}},
    {"secs 600", {"S", "600"}, "\n COMMAND Secs 600, ", false, [](RunSettings& s) { s.run_seconds = 600; }},
    {"secs 601", {"S", "601"}, "\n COMMAND Secs 601, ", true, [](RunSettings&) {}},
    {"secs 0", {"Secs", "0"}, "\n COMMAND Secs 0, ", true, [](RunSettings&) {}},
    {"lone trailing keyword",
     {"Secs", "20", "P"},
     "\n COMMAND Secs 20, ",
     true,
     [](RunSettings& s) { s.run_seconds = 20; }},
    {"H", {"H"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"question mark", {"?"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"unknown letter with value", {"X", "5"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"R 800 only", {"R", "800"}, "\n COMMAND Res 800, ", false, [](RunSettings& s) { s.res640 = 0, s.res800 = 1; }},
    {"R 640 and R 800",
     {"R", "640", "R", "800"},
     "\n COMMAND Res 640, Res 800, ",
     false,
     [](RunSettings& s) { s.res640 = 1, s.res800 = 1; }},
    {"R 1024 before R 640",
     {"R", "1024", "R", "640"},
     "\n COMMAND Res 1024, Res 640, ",
     false,
     [](RunSettings& s) { s.res640 = 1, s.res1024 = 1; }},
    {"R 640 twice", {"R", "640", "R", "640"}, "\n COMMAND Res 640, Res 640, ", false, [](RunSettings&) {}},
    {"R 700", {"R", "700"}, "\n COMMAND Res 700, ", true, [](RunSettings&) {}},
    {"C 256 then C 16",
     {"C", "256", "C", "16"},
     "\n COMMAND Color 256, Color 16, ",
     false,
     [](RunSettings& s) { s.colours16 = 16, s.colours256 = 0; }},
    {"C 256",
     {"Color", "256"},
     "\n COMMAND Color 256, ",
     false,
     [](RunSettings& s) { s.colours16 = 0, s.colours256 = 256; }},
    {"C 8", {"C", "8"}, "\n COMMAND Color 8, ", true, [](RunSettings&) {}},
    {"E 0", {"E", "0"}, "\n COMMAND Ending 0, ", false, [](RunSettings& s) { s.ending_delay = 0; }},
    {"E -1", {"Ending", "-1"}, "\n COMMAND Ending -1, ", false, [](RunSettings& s) { s.ending_delay = -1; }},
    {"lower case p", {"p", "3"}, "\n COMMAND Passes 3, ", false, [](RunSettings& s) { s.passes = 3; }},
    {"passes 0", {"P", "0"}, "\n COMMAND Passes 0, ", true, [](RunSettings&) {}},
    {"trailing comma and sign",
     {"S", "20,", "e", " +7x"},
     "\n COMMAND Secs 20, Ending 7, ",
     false,
     [](RunSettings& s) { s.run_seconds = 20, s.ending_delay = 7; }},
    {"later keyword wins",
     {"S", "5", "sec", "7"},
     "\n COMMAND Secs 5, Secs 7, ",
     false,
     [](RunSettings& s) { s.run_seconds = 7; }},
    {"log name",
     {"Log", "mylog.txt"},
     "\n COMMAND Log mylog.txt, ",
     false,
     [](RunSettings& s) { std::snprintf(s.log_name, sizeof s.log_name, "mylog.txt"); }},
    {"log name is one word",
     {"l", " a b"},
     "\n COMMAND Log a, ",
     false,
     [](RunSettings& s) { std::snprintf(s.log_name, sizeof s.log_name, "a"); }},
    {"log name of 79 characters",
     {"L", std::string(79, 'n')},
     "\n COMMAND Log " + std::string(79, 'n') + ", ",
     false,
     [](RunSettings& s) { std::snprintf(s.log_name, sizeof s.log_name, "%s", std::string(79, 'n').c_str()); }},
    // Echoed with the control bytes as visible escapes, kept as given.
    {"log name with control bytes",
     {"L", "a\x1b[2Jb\x07"},
     "\n COMMAND Log a\\x1b[2Jb\\x07, ",
     false,
     [](RunSettings& s) { std::snprintf(s.log_name, sizeof s.log_name, "a\x1b[2Jb\x07"); }},
    {"sixteen arguments",
     {"S", "1", "P", "2", "R", "800", "C", "16", "E", "0", "L", "a.txt", "S", "3", "?", "?"},
     "\n COMMAND Secs 1, Passes 2, Res 800, Color 16, Ending 0, Log a.txt, Secs 3, ",
     false,
     [](RunSettings& s) {
         // S 3 overrides S 1, and R 800 and C 16 switch off the default 640 and 256. The closing
         // "? ?" brings neither echo nor help, so reading is expected to stop after the seventh
         // pair.
         s.run_seconds = 3, s.passes = 2, s.res640 = 0, s.res800 = 1, s.colours256 = 0, s.ending_delay = 0;
         std::snprintf(s.log_name, sizeof s.log_name, "a.txt");
     }},
    {"value never read as keyword", {"S", "E"}, "\n COMMAND ", true, [](RunSettings&) {}},

    // Values that cannot be read are refused before anything is stored.
    {"value not a number", {"S", "x"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"sign alone", {"E", "-"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"empty value", {"E", ""}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"beyond 32 bits", {"E", "2147483648"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"far beyond 32 bits", {"P", "99999999999999999999999999"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"smallest 32-bit value",
     {"E", "-2147483648"},
     "\n COMMAND Ending -2147483648, ",
     false,
     [](RunSettings& s) { s.ending_delay = INT32_MIN; }},
    {"below 32 bits", {"E", "-2147483649"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"log name too long",
     {"L", long_name},
     "\n COMMAND Log " + long_name.substr(0, 79) + ", ",
     true,
     [](RunSettings&) {}},
    {"empty log name", {"L", ""}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"empty keyword", {"", "5"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"binary bytes", {"\xff\x01", "\x80"}, "\n COMMAND ", true, [](RunSettings&) {}},
    {"binary value", {"S", "\x01\x02"}, "\n COMMAND ", true, [](RunSettings&) {}},
};

// WithParamInterface and not TestWithParam, because the fixture is already a googletest test and
// the latter would add a second Test base.
class ParametersTest : public control_test::ControlTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ParametersTest, SettingsEchoAndHelp) {
    const Case& c = GetParam();
    Args args(c.args);
    // Declared outside the lambda so that values stored before the program ends in help can still
    // be compared afterwards.
    RunSettings settings;
    const int code =
        exit_code_of([&] { read_parameters(args.argc(), args.argv(), "Tue Mar  5 09:07:03 1996\n", settings); });

    const size_t help_at = console().find(help_first_line);
    if (c.help) {
        EXPECT_EQ(code, 0);
        // Has to stop the case here: with npos the substr below would take the whole console text
        // and report a misleading difference.
        ASSERT_NE(help_at, std::string::npos) << console();
        EXPECT_EQ(console().substr(0, help_at), c.echo);
        EXPECT_EQ(seams::waits().size(), 1u);
    } else {
        // exit_code_of gives -1 when the call returns without ending the program.
        EXPECT_EQ(code, -1);
        EXPECT_EQ(help_at, std::string::npos);
        EXPECT_EQ(console(), c.echo);
    }
    // Starts from fresh defaults, so a setting the case does not mention must have kept its
    // default.
    RunSettings want;
    c.expect(want);
    same_settings(settings, want);
    // Holds on both paths: neither reading parameters nor showing help may set a screen mode.
    EXPECT_TRUE(seams::mode_calls().empty());
}

// googletest takes letters, digits and underscores in a parameter name, so the rest become
// underscores: "E -1" turns into E__1. Names must still differ after that, or the suite is
// refused: "R 640" and "R-640" would clash.
INSTANTIATE_TEST_SUITE_P(CommandLines, ParametersTest, ::testing::ValuesIn(cases), [](const auto& p) {
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char ch : std::string(p.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

using HelpScreenTest = control_test::ControlTest;

TEST_F(HelpScreenTest, PrintsTheTwentyLinesWaitsForAKeyAndEndsWithZero) {
    // The help screen ends by waiting for a key, so one is supplied before the call; the last
    // check sees that it was read.
    seams::script_keys({'x'});
    EXPECT_EQ(exit_code_of([] { show_help("Tue Mar  5 09:07:03 1996\n"); }), 0);
    // The date brings its own newline, which ends the title line, so the program must not add
    // another. Trailing spaces count too.
    EXPECT_EQ(console(),
              "\n\n     HELP  DID Ovevo Rava Version 1.1 Tue Mar  5 09:07:03 1996\n"
              "                  Portable edition for Linux\n\n"
              " The program can have up to 6 run time parameters with the following format\n\n"
              "  Secs x     or S x   - Run seconds each test  x = 1-600   default  10\n"
              "  Passex x   or P x   - Number of test passes  x = 1+      default   1\n"
              "  Res x      or R x   - Resolution can be all              default 640\n"
              "                        R 640, R 800, R 1024                          \n"
              "  Color x    or C x   - Number of colours  x = 16 or 256   default 16 & 256\n"
              "  Ending x   or E x   - Delay after last test  x = 1+      default   5\n"
              "                E 0     Remove all delays and pauses                  \n"
              "                E -1    Wait for key press                            \n"
              "  Log  nn    or L nn  - User defined log file nn = name    default VideoLOG.txt\n"
              "\n"
              " Example commands to run each test for 20 seconds at all resolutions with 256\n"
              "             colours and 10 passes at 1 resolution with user defined log file\n"
              "\n"
              "      PIXTIMER Secs 20,   R 640, R 800, R 1024, C 256  \n"
              "      PIXTIMER Passes 10, R 800, Log mylog.txt   \n"
              "\n"
              " Press any key to end\n");
    EXPECT_EQ(seams::keys_read(), 1);
}

// The switches as the rest of the program reads them: a resolution runs only
// when its switch is exactly 1 (the count-down of R 640 leaves 2 or 0 when it
// is not done), a depth when its switch names it.
TEST(RunSettingsFlags, OnlyTheExactSwitchValueRuns) {
    // The last row holds near misses. A plain test for non-zero would run 640 on -1 and 800 on 2,
    // and would take 15 and 255 for depths; all of these must stay off.
    const struct {
        int32_t res640, res800, res1024, colours16, colours256;
        bool runs640, runs800, runs1024, runs16, runs256;
    } switches[] = {
        {1, 0, 0, 16, 256, true, false, false, true, true},  // the defaults
        {2, 1, 0, 16, 0, false, true, false, true, false},   // R 640 before its count-down
        {0, 1, 1, 0, 256, false, true, true, false, true},
        {-1, 2, 1, 15, 255, false, false, true, false, false},
    };
    for (const auto& c : switches) {
        RunSettings s;
        s.res640 = c.res640, s.res800 = c.res800, s.res1024 = c.res1024;
        s.colours16 = c.colours16, s.colours256 = c.colours256;
        SCOPED_TRACE(testing::Message() << "R " << c.res640 << ' ' << c.res800 << ' ' << c.res1024 << " C "
                                        << c.colours16 << ' ' << c.colours256);
        EXPECT_EQ(s.runs_resolution(640), c.runs640);
        EXPECT_EQ(s.runs_resolution(800), c.runs800);
        EXPECT_EQ(s.runs_resolution(1024), c.runs1024);
        // A width without a switch does not run, whatever the other switches hold.
        EXPECT_FALSE(s.runs_resolution(700));
        EXPECT_EQ(s.runs_colours(16), c.runs16);
        EXPECT_EQ(s.runs_colours(256), c.runs256);
    }
}

}  // namespace
