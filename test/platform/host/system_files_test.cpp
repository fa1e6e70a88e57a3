// The readers of /proc and /sys, and the look at the system before a run, over
// fixture folders: each value, each warning, and null for what is missing,
// unreadable or malformed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/interference.h"
#include "platform/host/system_look.h"

namespace {

namespace fs = std::filesystem;

// A root folder of its own per test, holding the files it is given.
class SystemFiles : public ::testing::Test {
protected:
    // mkdtemp writes the folder's final name over the six X's, so the name has to be a writable
    // array and not a pointer to a literal. A fatal failure here keeps the test body from running,
    // so no test goes on without its folder.
    void SetUp() override {
        char name[] = "/tmp/pixtimer-root-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The path must be relative: joined to an absolute one, std::filesystem would drop root_ and
    // write to the real place. A second put to the same path replaces the old text, which the
    // tests with several cases rely on. The stream is a temporary, so the file is flushed and
    // closed before put returns and a reader sees the full text.
    void put(const std::string& path, const std::string& text) {
        const fs::path full = fs::path(root_) / path;
        fs::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }

    // Handed to the readers in place of the system's root, so that "proc/stat" is looked up below
    // it.
    std::string root_;
};

// Steal is the eighth number after "cpu", 1466 here. The lines of the single cores hold 0 in that
// place, so a reader that took one of them would give 0 and fail.
const char* const stat_text =
    "cpu  102530 73 14513 662435 463 0 453 1466 0 0\n"
    "cpu0 100 0 0 900 0 0 0 0 0 0\n"
    "cpu1 500 0 0 500 0 0 0 0 0 0\n";

TEST_F(SystemFiles, ReadersTakeTheirValues) {
    put("proc/stat", stat_text);
    // The wanted figure is the total of the "some" line, in microseconds. The "full" line has a
    // total of 0, so that mixing up the two lines shows.
    put("proc/pressure/cpu",
        "some avg10=0.19 avg60=2.28 avg300=2.42 total=14073324\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    put("proc/loadavg", "2.09 2.44 1.24 3/243 19355\n");
    put("proc/thread-self/sched",
        "pixtimer (19351, #threads: 2)\n-----------\nse.exec_start      :   520881.358287\n"
        "se.nr_migrations                             :                    7\n"
        "nr_involuntary_switches                      :                   10\n");
    // The readers give an optional, and an empty one is unequal to any number, so these four lines
    // check both that a value was found and which one.
    EXPECT_EQ(read_steal_ticks(root_), 1466);
    EXPECT_EQ(read_cpu_pressure_us(root_), 14073324);
    EXPECT_EQ(read_load_average(root_), 2.09);
    EXPECT_EQ(read_migrations(root_), 7);
}

TEST_F(SystemFiles, MissingOrMalformedFilesGiveNothing) {
    struct Case {
        const char* name;
        const char* stat;
        const char* pressure;
        const char* loadavg;
        const char* sched;
    };
    // Each row breaks the four files in its own way. Cut short: five numbers do not reach the
    // eighth, and a lone 2.09 is refused although it reads well as a number. Words: the seven
    // numbers before the x are good, so it is the steal field itself that must be checked. Other
    // lines: "intr" has enough numbers but is not "cpu", the total of "full" may not stand in for
    // that of "some", and a load of -1 is refused.
    const Case cases[] = {
        {"empty files", "", "", "", ""},
        {"cut short", "cpu  1 2 3 4 5", "some avg10=0.1", "2.09", "se.nr_migrations :"},
        {"words for numbers", "cpu  1 2 3 4 5 6 7 x 0 0\n", "some total=lots\n", "high 2 1 3/2 1\n",
         "se.nr_migrations : seven\n"},
        {"negative or other lines", "intr 1 2 3 4 5 6 7 8 9\n", "full avg10=0 total=12\n", "-1 0 0 1/1 1\n",
         "nr_switches : 4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("proc/stat", c.stat);
        put("proc/pressure/cpu", c.pressure);
        put("proc/loadavg", c.loadavg);
        put("proc/thread-self/sched", c.sched);
        EXPECT_FALSE(read_steal_ticks(root_));
        EXPECT_FALSE(read_cpu_pressure_us(root_));
        EXPECT_FALSE(read_load_average(root_));
        EXPECT_FALSE(read_migrations(root_));
    }
    // An absent file takes another path than one with bad content, since opening it already fails.
    fs::remove_all(fs::path(root_) / "proc");
    EXPECT_FALSE(read_steal_ticks(root_));
    EXPECT_FALSE(read_load_average(root_));
    // A snapshot of a root without its files still has this thread's CPU time.
    const InterferenceSnapshot s = take_interference_snapshot(root_);
    EXPECT_TRUE(s.thread_cpu_ns);
    EXPECT_FALSE(s.steal_ticks);
    EXPECT_FALSE(s.pressure_us);
}

// A folder where the file should be cannot be read, by root either.
TEST_F(SystemFiles, UnreadableFileGivesNothing) {
    // On Linux a folder can be opened for reading and it is the read that fails, so the reader has
    // to notice a failed read as well as a failed open. Taking away permissions would not do,
    // because root may read regardless.
    fs::create_directories(fs::path(root_) / "proc/loadavg");
    EXPECT_FALSE(read_load_average(root_));
}

// Pure arithmetic on two hand-made snapshots: no file is read. The last three arguments are the
// wall time in seconds, the clock ticks a second and the number of cores.
TEST(Interference, BetweenTwoSnapshots) {
    InterferenceSnapshot a, b;
    a.thread_cpu_ns = 1'000'000'000;
    b.thread_cpu_ns = 1'600'000'000;  // 0.6 s of CPU in 1 s
    a.involuntary_switches = 5;
    b.involuntary_switches = 45;
    a.migrations = 2;
    b.migrations = 3;
    a.steal_ticks = 100;
    b.steal_ticks = 140;  // 0.4 s of steal at 100 ticks a second, over 4 cores
    a.pressure_us = 0;
    b.pressure_us = 250'000;
    a.load_average = 1.5;
    b.load_average = 2.5;
    const Interference i = interference_between(a, b, 1.0, 100, 4);
    // 0.6 s of CPU in 1.0 s of wall time is a share of 0.6, and the rest, 0.4, is lost.
    EXPECT_DOUBLE_EQ(*i.cpu_share, 0.6);
    EXPECT_DOUBLE_EQ(*i.lost, 0.4);
    EXPECT_TRUE(i.interfered);
    EXPECT_EQ(i.involuntary_switches, 40);
    EXPECT_EQ(i.migrations, 1);
    // 40 ticks at 100 a second are 0.4 s, out of 4 cores x 1.0 s: 0.1. The pressure is 250,000 us
    // of 1 s, 0.25, and is not divided by the cores.
    EXPECT_DOUBLE_EQ(*i.steal_share, 0.1);
    EXPECT_DOUBLE_EQ(*i.pressure_share, 0.25);
    // The load is the later snapshot's own reading, not a difference.
    EXPECT_EQ(i.load_end, 2.5);

    // Alone: the thread had its whole wall time, a little more from reading around the loop.
    b.thread_cpu_ns = 2'000'050'000;
    // 1.00005 s of CPU in 1.0 s would make the loss slightly negative, so it is held at exactly 0.
    // The switches, steal and pressure are still those of the first comparison, which shows that
    // at these values they do not set interfered by themselves.
    const Interference alone = interference_between(a, b, 1.0, 100, 4);
    EXPECT_FALSE(alone.interfered);
    EXPECT_EQ(*alone.lost, 0.0);

    // Counters that went back and readings that are missing are no figures.
    b.involuntary_switches = 1;
    b.steal_ticks.reset();
    const Interference odd = interference_between(a, b, 1.0, 100, 4);
    EXPECT_FALSE(odd.involuntary_switches);
    EXPECT_FALSE(odd.steal_share);
    // A difference needs both ends: with nothing in the first snapshot there is no share, whatever
    // the second one holds.
    EXPECT_FALSE(interference_between(InterferenceSnapshot{}, b, 1.0, 100, 4).cpu_share);
}

// ---- the look before the run

class SystemLookTest : public SystemFiles {
protected:
    // Gives each source of a warning a harmless value. Called again it puts these five files back,
    // but it does not remove others that a test has added.
    void quiet() {
        put("proc/cpuinfo", "processor\t: 0\nflags\t\t: fpu vme sse2\n");
        put("sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "performance\n");
        put("sys/devices/system/cpu/cpufreq/boost", "0\n");
        put("sys/devices/system/cpu/cpu1/topology/thread_siblings_list", "0-1\n");
        put("proc/loadavg", "0.50 0.40 0.30 1/100 99\n");
    }
    // Two /proc/stat texts, then the CPU of the run (1) and the number of cores (4). Between the
    // texts cpu0 gains 10 busy and 90 idle ticks, while cpu1 gains 100 busy ones: the run's own
    // CPU is fully busy and must not be counted as its sibling.
    SystemSample sample_ = {"cpu0 100 0 0 900 0 0 0 0\ncpu1 100 0 0 900 0 0 0 0\n",
                            "cpu0 110 0 0 990 0 0 0 0\ncpu1 200 0 0 900 0 0 0 0\n", 1, 4};
};

TEST_F(SystemLookTest, QuietMachineHasNoWarnings) {
    quiet();
    const SystemLook look = look_at_system(root_, sample_, nullptr);
    // front() is evaluated only when the check fails, that is when there is a first warning to
    // print.
    EXPECT_TRUE(look.warnings.empty()) << look.warnings.front();
    EXPECT_EQ(look.governor, "performance");
    // Compared with false rather than tested by EXPECT_FALSE, which would also accept a null:
    // boost must have been read, and read as off.
    EXPECT_EQ(look.boost, false);
    EXPECT_EQ(look.virtual_machine, "");
    // The file says 0-1, and the run's own CPU 1 is taken out of the list.
    EXPECT_EQ(look.siblings, std::vector<int>{0});
    EXPECT_NEAR(*look.sibling_busy, 0.1, 1e-9);  // cpu0: 10 of 100 ticks busy
    EXPECT_EQ(look.load_average, 0.5);
    EXPECT_FALSE(look.lock_path);
}

TEST_F(SystemLookTest, EachWarning) {
    struct Case {
        const char* name;
        const char* path;
        const char* text;
        const char* warning;
    };
    // Each row changes one file of the quiet machine. The virtual machine is "unknown" because no
    // vendor file exists yet; it is put in place after the loop. A load of 3.50 is below the 4
    // cores and still warns, as less than one whole core is left.
    const Case cases[] = {
        {"a governor that follows the load", "sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "powersave\n",
         "The CPU frequency governor is \"powersave\": the clock speed follows the load (\"performance\" holds it)."},
        {"boost", "sys/devices/system/cpu/cpufreq/boost", "1\n",
         "CPU boost is on: the clock speed follows the temperature and the other cores' load."},
        {"a virtual machine", "proc/cpuinfo", "processor\t: 0\nflags\t\t: fpu hypervisor sse2\n",
         "This is a virtual machine (unknown): other guests may take its CPUs; each test records the steal time."},
        {"load on every core", "proc/loadavg", "3.50 1 1 4/100 99\n",
         "The load average is 3.50 on 4 cores: no core is free for this run."},
        {"a busy sibling", "sys/devices/system/cpu/cpu1/topology/thread_siblings_list", "1,3\n",
         "CPU 1 shares its core with CPU 3, 90 % busy: the timed loops share that core."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the change of the case before, so that exactly one warning can be expected below.
        quiet();
        put(c.path, c.text);
        SystemSample sample = sample_;
        // CPU 3 gains 90 busy and 10 idle ticks, 90 % busy. The lines are there in each case, but
        // matter only where the sibling list names CPU 3; elsewhere the sibling is CPU 0 at 10 %,
        // which gives no warning.
        sample.stat_before += "cpu3 0 0 0 100 0 0 0 0\n";
        sample.stat_after += "cpu3 90 0 0 110 0 0 0 0\n";
        const SystemLook look = look_at_system(root_, sample, nullptr);
        ASSERT_EQ(look.warnings.size(), 1u);
        EXPECT_EQ(look.warnings[0], c.warning);
    }
    // The hypervisor's name from the DMI vendor.
    quiet();
    put("proc/cpuinfo", "flags\t\t: fpu hypervisor\n");
    put("sys/class/dmi/id/sys_vendor", "QEMU\n");
    EXPECT_EQ(look_at_system(root_, sample_, nullptr).virtual_machine, "qemu");
    // intel_pstate says it the other way round.
    fs::remove(fs::path(root_) / "sys/devices/system/cpu/cpufreq/boost");
    // A no_turbo of 0 means that turbo is on, so the value is turned round. The boost file was
    // removed first to leave this one as the source.
    put("sys/devices/system/cpu/intel_pstate/no_turbo", "0\n");
    EXPECT_EQ(look_at_system(root_, sample_, nullptr).boost, true);
}

// quiet() is not called here, so the governor and the load average have no file at all, while the
// other sources exist with text that cannot be used.
TEST_F(SystemLookTest, WhatTheSystemDoesNotTellIsNull) {
    put("sys/devices/system/cpu/cpu1/topology/thread_siblings_list", "one,two\n");
    put("sys/devices/system/cpu/cpufreq/boost", "maybe\n");
    put("proc/cpuinfo", "processor\t: 0\n");  // no flags line: nothing said of a hypervisor
    SystemSample sample = sample_;
    sample.stat_after = "garbage\n";
    const SystemLook look = look_at_system(root_, sample, nullptr);
    EXPECT_FALSE(look.governor);
    EXPECT_FALSE(look.boost);
    EXPECT_FALSE(look.virtual_machine);
    EXPECT_FALSE(look.siblings);
    EXPECT_FALSE(look.sibling_busy);
    EXPECT_FALSE(look.load_average);
    // What is unknown must not be warned about.
    EXPECT_TRUE(look.warnings.empty());
    // A sibling whose busy share the sample cannot give.
    put("sys/devices/system/cpu/cpu1/topology/thread_siblings_list", "0-1\n");
    // The sibling, CPU 0, is known now, but the second stat text is still garbage, so there are no
    // ticks to take a difference of.
    EXPECT_FALSE(look_at_system(root_, sample, nullptr).sibling_busy);
}

// Ranges include both ends. Empty text, a range that runs backwards and a word give null, not an
// empty or partial list. The extra parentheses keep the macro from splitting the braces at their
// commas.
TEST(CpuList, Forms) {
    EXPECT_EQ(parse_cpu_list("0,8"), (std::vector<int>{0, 8}));
    EXPECT_EQ(parse_cpu_list("2-4,7"), (std::vector<int>{2, 3, 4, 7}));
    EXPECT_FALSE(parse_cpu_list(""));
    EXPECT_FALSE(parse_cpu_list("4-2"));
    EXPECT_FALSE(parse_cpu_list("a"));
}

// Both locks live in one process, so the lock has to be of a kind that conflicts between two
// holders there too. acquire returns true for the second one as well: it says that the lock file
// could be used, and held() and contended() say who has it.
TEST_F(SystemFiles, SecondLockHolderSeesItContended) {
    const std::string path = root_ + "/pixtimer.lock";
    RunLock first, second;
    ASSERT_TRUE(first.acquire(path));
    EXPECT_TRUE(first.held());
    ASSERT_TRUE(second.acquire(path));
    EXPECT_TRUE(second.contended());
    EXPECT_FALSE(second.held());
    // The sample is empty and the root has no system files, so the lock is the one thing left to
    // warn about.
    const SystemLook look = look_at_system(root_, {}, &second);
    EXPECT_TRUE(look.other_run);
    EXPECT_EQ(look.lock_path, path);
    ASSERT_EQ(look.warnings.size(), 1u);
    EXPECT_EQ(look.warnings[0], "Another PIXTIMER is running on this machine (it holds " + path +
                                    "): the two runs slow each other down.");
    // The holder must not take its own lock for another run.
    EXPECT_FALSE(look_at_system(root_, {}, &first).other_run);
    // A lock file that cannot be made: no lock, no claim either way.
    RunLock nowhere;
    EXPECT_FALSE(nowhere.acquire(root_ + "/no/such/folder/pixtimer.lock"));
    EXPECT_FALSE(look_at_system(root_, {}, &nowhere).lock_path);
}

}  // namespace
