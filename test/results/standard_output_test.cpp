// The real pixtimer-results binary with a standard output that fails, and with too little memory for its input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

class Streams : public ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        const std::string text = mode_text(640, 480, 16, rates(1));
        write("VideoLOG.txt", crlf(header() + text + "\n" + header("Mon Dec 21 02:13:16 2026") + text + "\n"));
    }
    // Runs the results program in dir_ with its standard output as redirect says; stderr in err.
    int results(const std::string& args, const std::string& redirect, const std::string& limit = "") {
        const std::string command = "cd '" + dir_.string() + "' && " + limit + "'" PIXTIMER_RESULTS_BINARY "' " + args +
                                    " </dev/null " + redirect + " 2>stderr.txt";
        const int status = std::system(command.c_str());
        err = read_file(dir_ / "stderr.txt");
        if (status == -1 || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    std::string err;
};

// Every command that prints says so when its output cannot be written, and fails.
TEST_F(Streams, AFailedStandardOutputIsSaidAndFails) {
    const struct {
        const char* redirect;
        const char* error;
    } outputs[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    for (const auto& output : outputs) {
        for (const char* args : {"list VideoLOG.txt", "show VideoLOG.txt:1", "compare VideoLOG.txt:1 VideoLOG.txt:2",
                                 "history VideoLOG.txt --mode 640x480x16 --test putimage",
                                 "export VideoLOG.txt --format json", "--help"}) {
            SCOPED_TRACE(std::string(args) + " " + output.redirect);
            EXPECT_EQ(results(args, output.redirect), 1);
            EXPECT_EQ(err, "pixtimer-results: cannot write to standard output: " + std::string(output.error) + "\n");
        }
    }
    // A closed standard output is not taken by an input: the log keeps its bytes.
    const std::string log = read_file(dir_ / "VideoLOG.txt");
    EXPECT_EQ(results("export VideoLOG.txt --format csv", ">&-"), 1);
    EXPECT_EQ(read_file(dir_ / "VideoLOG.txt"), log);
}

// Too little memory for an input: said with the input's name, exit 1, no abort.
TEST_F(Streams, OutOfMemoryNamesTheInput) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves and ends the process when "
                    "operator new fails, instead of throwing std::bad_alloc";
#endif
    // Whole runs for the first 80 kB, then a sparse gigabyte with no line end: nothing on the disk, a last line
    // longer than the limit lets the reader hold.
    const std::string text = mode_text(640, 480, 16, rates(1));
    std::string log;
    while (log.size() < 80 * 1024) log += crlf(header() + text + "\n");
    std::filesystem::resize_file(write("huge.log", log), std::uintmax_t{1} << 30);
    EXPECT_EQ(results("list huge.log", ">/dev/null", "ulimit -v 200000; "), 1) << err;
    EXPECT_EQ(err, "huge.log: out of memory while reading it\n");
}

}  // namespace
