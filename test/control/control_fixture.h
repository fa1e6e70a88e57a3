// Shared set-up of the benchmark-control tests: fresh run state and seams, a
// captured console, a virtual clock and a temporary working directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/runtime/exit.h"
#include "seams.h"

namespace control_test {

// An argument vector that outlives the call: argv[0] is the program's name.
class Args {
public:
    Args(std::initializer_list<std::string> words) : words_{"pixtimer"} {
        words_.insert(words_.end(), words.begin(), words.end());
        for (std::string& w : words_) pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    explicit Args(const std::vector<std::string>& words) : words_{"pixtimer"} {
        words_.insert(words_.end(), words.begin(), words.end());
        for (std::string& w : words_) pointers_.push_back(w.data());
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs fn and returns the code it ended with through exit_program, or -1 when
// it returned normally.
template <class Fn>
int exit_code_of(Fn&& fn) {
    try {
        fn();
    } catch (const ProgramExit& e) {
        return e.code;
    }
    return -1;
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        seams::reset();
        seams::capture_console();
        seams::use_virtual_clock(250);
        std::string pattern = (std::filesystem::temp_directory_path() / "pixtimer_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        seams::reset();
    }

    const std::string& console() const { return seams::console_text(); }

    std::filesystem::path dir_;
    std::filesystem::path old_dir_;
};

}  // namespace control_test
