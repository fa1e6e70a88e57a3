// The run-time services: random numbers, clock and waits, keys, console,
// program exit, calendar time and image memory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/runtime/calendar.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/console.h"
#include "platform/runtime/exit.h"
#include "platform/runtime/image_memory.h"
#include "platform/runtime/keyboard.h"
#include "platform/runtime/random.h"
#include "seams.h"

namespace {

// The seams are state shared by the whole process: virtual clock, scripted keys, captured console.
// They are reset before a test and again after it, so that nothing set here reaches the next test,
// of this class or another.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }
};

TEST_F(RuntimeTest, Random15FollowsTheFixedGeneratorFromSeedOne) {
    // From seed 1 the first step gives 1103527590, whose bits 16 to 30 are 16838.
    const int first[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int expected : first) EXPECT_EQ(random15(), expected);

    // Seed x 1103515245 + 12345 modulo 2^32, bits 16..30, over a long stretch.
    seams::reset();
    // Unsigned 32-bit arithmetic wraps, which is the modulo 2^32 of the formula. The reset above
    // puts the generator back to seed 1, so both sequences start level.
    uint32_t seed = 1;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int value = random15();
        ASSERT_EQ(value, static_cast<int>((seed >> 16) & 0x7fff)) << "at " << i;
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}

TEST_F(RuntimeTest, VirtualClockAdvancesPerReadingAndWaitsReturnAtOnce) {
    seams::use_virtual_clock(250);
    EXPECT_EQ(clock_ms(), 250u);
    EXPECT_EQ(clock_ms(), 500u);
    sleep_seconds(20);
    delay_ms(800);
    // A reading adds its 250 ms before it returns: 500 + 20,000 + 800 + 250 = 21,550. The waits
    // move the clock but are not counted as readings.
    EXPECT_EQ(clock_ms(), 500u + 20000u + 800u + 250u);
    EXPECT_EQ(seams::clock_readings(), 3u);

    sleep_seconds(0);
    delay_ms(-5);
    const auto& waits = seams::waits();
    // The zero and the negative wait are recorded too, although they do not move the clock.
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(waits[0].kind, seams::Wait::sleep_seconds);
    EXPECT_EQ(waits[0].amount, 20);
    EXPECT_EQ(waits[1].kind, seams::Wait::delay_ms);
    EXPECT_EQ(waits[1].amount, 800);
    EXPECT_EQ(clock_ms(), 21800u);  // zero and negative waits add nothing
}

TEST_F(RuntimeTest, RealClockIsMonotonicMilliseconds) {
    const uint32_t a = clock_ms();
    delay_ms(30);
    const uint32_t b = clock_ms();
    // The unsigned difference stays right even if the counter wraps between the two readings. The
    // upper bound is wide to allow for a loaded machine.
    EXPECT_GE(b - a, 30u);
    EXPECT_LT(b - a, 5000u);
}

// A pause of 4 294 968 seconds and more once wrapped to under a second in its
// conversion to milliseconds; it must last what it says.
TEST_F(RuntimeTest, LongPausesDoNotWrap) {
    // The pauses run in child processes, since they would outlast the test by far. 4,294,968 s are
    // 4,294,968,000 ms, which is 704 more than 2^32: wrapped to 32 bits the pause would end after
    // 0.7 s, within the 1.2 s waited below.
    std::vector<pid_t> pauses;
    for (const int32_t seconds : {4294968, INT32_MAX}) {
        const pid_t pid = fork();
        if (pid == 0) {
            sleep_seconds(seconds);
            // _exit leaves the child without running the test framework's exit handlers or
            // flushing output copied from the parent.
            _exit(0);
        }
        pauses.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    for (const pid_t pid : pauses) {
        int status = 0;
        // With WNOHANG, 0 means that the child is still running. It is then killed and waited for,
        // so that no sleeper or zombie is left behind.
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "a long pause ended early";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

TEST_F(RuntimeTest, ScriptedKeysComeInOrderThenEnter) {
    // The 0 in the middle is a key like the others and does not end the script.
    seams::script_keys({'a', 0, 72});
    EXPECT_EQ(wait_key(), 'a');
    EXPECT_EQ(wait_key(), 0);
    EXPECT_EQ(wait_key(), 72);
    // Once the script is used up Enter is returned, so code that waits for a key goes on. That
    // Enter is recorded as a wait but not counted as a key read.
    EXPECT_EQ(wait_key(), 13);
    EXPECT_EQ(seams::keys_read(), 3);
    ASSERT_EQ(seams::waits().size(), 4u);
    EXPECT_EQ(seams::waits()[0].kind, seams::Wait::key);
}

// Standard input replaced by a pipe for the length of one test.
class StdinPipe {
public:
    // The bytes are written before anyone reads, which works because a short text fits in the
    // pipe's buffer. Closing the write end lets the reader meet the end of input after the last
    // byte instead of blocking.
    explicit StdinPipe(const char* bytes) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        saved_ = dup(STDIN_FILENO);
        EXPECT_EQ(write(fds[1], bytes, std::strlen(bytes)), static_cast<ssize_t>(std::strlen(bytes)));
        close(fds[1]);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
    }
    // Done in the destructor, so that standard input comes back even when a failed assertion
    // leaves the test early.
    ~StdinPipe() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

TEST_F(RuntimeTest, KeysFromAPipeAndEndOfInputNeverHang) {
    StdinPipe input("x\n");
    EXPECT_EQ(wait_key(), 'x');
    EXPECT_EQ(wait_key(), 13);  // a line feed is the Enter key
    EXPECT_EQ(wait_key(), 13);  // end of input: at once
    EXPECT_EQ(wait_key(), 13);
}

TEST_F(RuntimeTest, ConsoleCaptureTakesFormattedText) {
    seams::capture_console();
    console_print("Secs %d, ", 20);
    console_print("%8.3f|%s", 1.5, "end\n");
    // 1.500 is padded to eight characters, which makes four spaces with the one after the comma.
    EXPECT_EQ(seams::console_text(), "Secs 20,    1.500|end\n");
    seams::clear_console();
    EXPECT_EQ(seams::console_text(), "");
}

TEST_F(RuntimeTest, ExitProgramThrowsItsCode) {
    try {
        // The code arrives as an exception, so the test process survives; reaching the next line
        // would mean that the call came back.
        exit_program(3);
        FAIL() << "exit_program returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
}

TEST_F(RuntimeTest, CalendarTimeHasTheCtimeForm) {
    // Pins the time zone, as the text is in local time; tzset makes the C library take up the new
    // value.
    setenv("TZ", "UTC", 1);
    tzset();
    // 25 characters with the line feed, and the closing null.
    char text[26];
    struct Case {
        std::time_t when;
        const char* expected;
    } cases[] = {
        {0, "Thu Jan  1 00:00:00 1970\n"},
        {1797724800 + 3600 * 13 + 61, "Sun Dec 20 13:01:01 2026\n"},
    };
    for (const Case& c : cases) {
        seams::set_calendar_time(c.when);
        format_ctime(calendar_time(), text);
        EXPECT_STREQ(text, c.expected);
        EXPECT_EQ(std::strlen(text), 25u);
    }
}

TEST_F(RuntimeTest, ImageAllocationFailsOnlyWhereTheSeamSays) {
    // Counted from 1, and for one allocation: the third succeeds again. Sizes of zero or less give
    // null without the seam's help.
    seams::fail_allocation(2);
    ImageBuffer first = allocate_image(100);
    ImageBuffer second = allocate_image(100);
    ImageBuffer third = allocate_image(100);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(allocate_image(0), nullptr);
    EXPECT_EQ(allocate_image(-6), nullptr);
}

}  // namespace
