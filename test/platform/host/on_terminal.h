// The real program on a pseudo-terminal of the test's own, as the foreground
// job of a session (signals_test.cpp, terminal_program_test.cpp): its modes,
// its output, keys typed to it, and its end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host/pseudo_terminal.h"

namespace on_terminal {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// The program on a terminal of its own, as the foreground job of a session
// whose leader waits for it (so that Ctrl-Z stops it rather than being
// dropped, as it is for a job nobody could resume).
class OnTerminal {
public:
    // The program with these arguments, and these variables ("NAME=value ...") in its environment.
    explicit OnTerminal(const char* args, const std::string& variables = "") {
        const pseudo_terminal::Master terminal = pseudo_terminal::open_master();
        master_ = terminal.fd;
        if (master_ < 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        tcgetattr(master_, &initial_);
        leader_ = fork();
        if (leader_ == 0) {
            const int slave = pseudo_terminal::take_as_controlling_terminal(terminal);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            const pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(STDIN_FILENO, getpid());
                signal(SIGTTOU, SIG_DFL);
                const rlimit no_core{0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
                const std::string command =
                    "exec " + (variables.empty() ? "" : "env " + variables + " ") + "'" PIXTIMER_BINARY "' " + args;
                execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            if (write(fds[1], &job, sizeof job) != sizeof job) _exit(126);
            int status = 0;
            while (waitpid(job, &status, 0) < 0) {
            }
            _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        }
        close(fds[1]);
        if (read(fds[0], &job_, sizeof job_) != sizeof job_) job_ = -1;
        close(fds[0]);
        // Everything the program prints is read off, so that it never blocks;
        // the reader ends when the terminal hangs up or when it is told to,
        // and it is joined before the descriptor it reads is closed.
        reader_ = std::thread([this] {
            char buffer[4096];
            for (;;) {
                pollfd fd{master_, POLLIN, 0};
                const int ready = poll(&fd, 1, 100);
                if ((ready == 0 && stop_reading_.load()) || (ready < 0 && errno != EINTR)) break;
                if (ready <= 0) continue;
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n <= 0) break;
                std::lock_guard lock(output_mutex_);
                output_.append(buffer, static_cast<size_t>(n));
            }
        });
    }
    ~OnTerminal() {
        if (leader_ > 0 && code_ < 0) {
            kill(job_, SIGKILL);
            waitpid(leader_, nullptr, 0);
        }
        stop_reading_.store(true);
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) close(master_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    bool started() const { return job_ > 0; }
    pid_t job() const { return job_; }

    termios modes() const {
        termios t{};
        tcgetattr(master_, &t);
        return t;
    }
    bool raw() const { return (modes().c_lflag & ICANON) == 0; }
    bool quiet() const { return pseudo_terminal::quiet(modes().c_lflag); }

    bool printed(const char* text) const {
        std::lock_guard lock(output_mutex_);
        return output_.find(text) != std::string::npos;
    }
    std::string output() const {
        std::lock_guard lock(output_mutex_);
        return output_;
    }
    // The last of what it printed, for a failure's message.
    std::string tail(std::size_t bytes = 2000) const {
        std::lock_guard lock(output_mutex_);
        return output_.substr(output_.size() > bytes ? output_.size() - bytes : 0);
    }

    // At the help screen's key wait: its last line printed and the terminal
    // raw (a terminal display asks the terminal a question in raw mode at
    // start, which is not the wait).
    bool waiting_for_a_key() const { return printed("Press any key to end") && raw(); }

    // Polls for a condition the program reaches on its own time.
    template <typename Condition>
    bool eventually(Condition condition, std::chrono::seconds limit = 20s) const {
        const auto end = steady::now() + limit;
        while (steady::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return condition();
    }

    char state() const {
        std::ifstream stat("/proc/" + std::to_string(job_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t paren = text.rfind(')');
        return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
    }

    void type(const char* bytes) {
        if (write(master_, bytes, std::char_traits<char>::length(bytes)) < 0) ADD_FAILURE() << "cannot type";
    }

    // The job's end as the shell sees it: its exit code, or 128 + its signal.
    int wait(std::chrono::seconds limit = 20s) {
        const auto end = steady::now() + limit;
        int status = 0;
        while (waitpid(leader_, &status, WNOHANG) == 0) {
            if (steady::now() > end) return -1;
            std::this_thread::sleep_for(10ms);
        }
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code_;
    }

    const termios& initial() const { return initial_; }

private:
    int master_ = -1;
    pid_t leader_ = -1;
    pid_t job_ = -1;
    int code_ = -1;
    termios initial_{};
    std::atomic<bool> stop_reading_{false};
    std::thread reader_;
    mutable std::mutex output_mutex_;
    std::string output_;
};

inline void expect_same_modes(const termios& before, const termios& after) {
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// Under a sanitizer a fault goes on to the sanitizer's own handler (as the
// program hands it on), which reports and exits with its own code.
#if defined(__SANITIZE_ADDRESS__)
constexpr int fault_exit_code = 1;
#elif defined(__SANITIZE_THREAD__)
constexpr int fault_exit_code = 66;
#else
constexpr int fault_exit_code = 0;  // none: the fault's own signal
#endif

}  // namespace on_terminal
