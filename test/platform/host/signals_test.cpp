// Signals at a key wait, in the real program on a pseudo-terminal: every way
// out leaves the terminal's modes as they were, and Ctrl-Z with fg gives the
// terminal back while stopped and takes it again for the wait.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "platform/host/on_terminal.h"

namespace {

using namespace on_terminal;

// The help screen's key wait: the first key wait of a run that is given a
// bad parameter, in raw mode at once.
constexpr const char* waits_for_a_key = "S x";

TEST(Signals, EverySignalThatEndsTheProgramLeavesTheTerminalAsItWas) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGABRT, SIGSEGV}) {
        SCOPED_TRACE(strsignal(sig));
        OnTerminal program(waits_for_a_key);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.eventually([&] { return program.waiting_for_a_key(); })) << "never reached the key wait";
        kill(program.job(), sig);
        const int code = program.wait();
        if (fault_exit_code != 0 && sig == SIGSEGV) {
            EXPECT_EQ(code, fault_exit_code);
        } else {
            EXPECT_EQ(code, 128 + sig) << "not ended by the signal";
        }
        expect_same_modes(program.initial(), program.modes());
    }
}

TEST(Signals, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
    OnTerminal program(waits_for_a_key);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.eventually([&] { return program.waiting_for_a_key(); }));

    kill(program.job(), SIGTSTP);
    ASSERT_TRUE(program.eventually([&] { return program.state() == 'T'; })) << "not stopped";
    expect_same_modes(program.initial(), program.modes());

    kill(program.job(), SIGCONT);
    ASSERT_TRUE(program.eventually([&] { return program.raw(); })) << "the wait is not raw again";
    program.type("x");  // one key, no Enter
    EXPECT_EQ(program.wait(), 0);
    expect_same_modes(program.initial(), program.modes());
}

}  // namespace
