// The results program against what it meets outside: outputs that are devices, links, pipes or its own inputs,
// inputs that are not files, names at the length limit, and control bytes in the files it shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output_file.h"
#include "program.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;
using namespace std::chrono_literals;

void make_node(const fs::path& path, mode_t kind, unsigned major, unsigned minor) {
    ASSERT_EQ(::mknod(path.c_str(), kind | 0666, makedev(major, minor)), 0) << std::strerror(errno);
}

void make_socket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.string().size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

class Outside : public ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        const char* date = "Mon Dec 21 02:12:16 2026";
        const std::string text = mode_text(640, 480, 16, rates(1));
        log_bytes_ = crlf(header(date) + text + "\n");
        write("VideoLOG.txt", log_bytes_);
        record_bytes_ = run_object("r1", date) + mode_object("r1", 640, 480, 16, 1, rates(1), text) + end_object("r1");
        write("VideoLOG.txt.jsonl", record_bytes_);
    }

    // Runs the command line in dir_, with a time bound: a command still running after it is a failure, and a
    // named pipe it waits on is opened from the other end so that it ends.
    int run(std::vector<std::string> args, const std::string& fifo = "") {
        args.insert(args.begin(), "pixtimer-results");
        const fs::path was = fs::current_path();
        fs::current_path(dir_);
        std::ostringstream out_stream;
        std::ostringstream err_stream;
        auto done = std::async(std::launch::async, [&] {
            std::vector<const char*> argv;
            for (const std::string& arg : args) argv.push_back(arg.c_str());
            return results::run_results_program(static_cast<int>(argv.size()), argv.data(), out_stream, err_stream);
        });
        if (done.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "still running after 10 s";
            if (!fifo.empty()) ::close(::open((dir_ / fifo).c_str(), O_RDWR | O_NONBLOCK));
        }
        const int code = done.get();
        fs::current_path(was);
        out = out_stream.str();
        err = err_stream.str();
        return code;
    }

    static bool root() { return geteuid() == 0; }
    mode_t kind_of(const std::string& name) const {
        struct stat info {};
        return ::lstat((dir_ / name).c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }
    void expect_inputs_whole() const {
        EXPECT_EQ(read_file(dir_ / "VideoLOG.txt"), log_bytes_);
        EXPECT_EQ(read_file(dir_ / "VideoLOG.txt.jsonl"), record_bytes_);
    }

    std::string log_bytes_;
    std::string record_bytes_;
    std::string out;
    std::string err;
};

std::vector<std::string> export_to(const std::string& output) {
    return {"export", "VideoLOG.txt", "--format", "csv", "-o", output};
}

class Targets : public Outside, public ::testing::WithParamInterface<struct Target> {};

// An output that is one of the inputs, through any name, is refused and both stay as they were.
TEST_F(Outside, AnOutputThatIsAnInputIsRefused) {
    fs::create_symlink("VideoLOG.txt", dir_ / "alias");
    fs::create_hard_link(dir_ / "VideoLOG.txt", dir_ / "hard");
    fs::create_directory(dir_ / "sub");
    for (const char* output :
         {"VideoLOG.txt", "./VideoLOG.txt", "alias", "hard", "VideoLOG.txt.jsonl", "sub/../VideoLOG.txt"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(run(export_to(output)), 1);
        EXPECT_EQ(err, std::string(output) + ": is one of the inputs; not written over\n");
        expect_inputs_whole();
    }
    EXPECT_EQ(run({"chart", "VideoLOG.txt", "-o", "sub/../VideoLOG.txt.jsonl.svg"}), 0) << err;
    EXPECT_EQ(kind_of("alias"), S_IFLNK);
}

// Where each kind of output ends up: a regular file replaced, a link followed, a device or pipe written to
// directly and left what it was, what cannot hold a file refused.
struct Target {
    const char* name;
    void (*make)(const fs::path& dir);
    int code;
    const char* message;  // in err after "out: "; empty for none
    mode_t kind_after;    // of "out"
    const char* written;  // where the export lands, when in a file
    bool needs_root;      // mknod
};

void write_old(const fs::path& path) { std::ofstream(path) << "old bytes"; }

TEST_P(Targets, EachKindOfOutput) {
    const Target& c = GetParam();
    if (c.needs_root && !root()) GTEST_SKIP() << "mknod needs root";
    c.make(dir_);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> expected = names();
    EXPECT_EQ(run(export_to("out")), c.code) << err;
    EXPECT_EQ(err, c.message[0] == '\0' ? "" : "out: " + std::string(c.message) + "\n");
    EXPECT_EQ(kind_of("out"), c.kind_after);
    // No temporary file left behind, nothing made but the output.
    if (std::find(expected.begin(), expected.end(), "out") == expected.end() && c.kind_after != 0)
        expected.push_back("out");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    expect_inputs_whole();
    if (c.written[0] != '\0') {
        EXPECT_EQ(read_file(dir_ / c.written).rfind("file,run,date,", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outside, Targets,
    ::testing::Values(
        Target{"NoFileYet", [](const fs::path&) {}, 0, "", S_IFREG, "out", false},
        Target{"RegularFile", [](const fs::path& d) { write_old(d / "out"); }, 0, "", S_IFREG, "out", false},
        Target{"LinkToARegularFile",
               [](const fs::path& d) {
                   write_old(d / "real");
                   fs::create_symlink("real", d / "out");
               },
               0, "", S_IFLNK, "real", false},
        Target{"LinkToNothingYet",
               [](const fs::path& d) {
                   fs::create_directory(d / "sub");
                   fs::create_symlink("sub/real", d / "out");
               },
               0, "", S_IFLNK, "sub/real", false},
        Target{"NullDevice", [](const fs::path& d) { make_node(d / "out", S_IFCHR, 1, 3); }, 0, "", S_IFCHR, "", true},
        Target{"FullDevice", [](const fs::path& d) { make_node(d / "out", S_IFCHR, 1, 7); }, 1,
               "cannot write: No space left on device", S_IFCHR, "", true},
        Target{"LinkToADevice",
               [](const fs::path& d) {
                   make_node(d / "null", S_IFCHR, 1, 3);
                   fs::create_symlink("null", d / "out");
               },
               0, "", S_IFLNK, "", true},
        Target{"BlockDevice", [](const fs::path& d) { make_node(d / "out", S_IFBLK, 7, 250); }, 1,
               "a block device; not written", S_IFBLK, "", true},
        Target{"Socket", [](const fs::path& d) { make_socket(d / "out"); }, 1, "a socket; not written", S_IFSOCK, "",
               false},
        Target{"Directory", [](const fs::path& d) { fs::create_directory(d / "out"); }, 1,
               "cannot write: Is a directory", S_IFDIR, "", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A named pipe as the output is written to as a shell would: once a reader comes, all of it.
TEST_F(Outside, ANamedPipeOutputGetsTheWholeExport) {
    ASSERT_EQ(::mkfifo((dir_ / "out").c_str(), 0666), 0);
    std::string read_back;
    std::thread reader([&] { read_back = read_file(dir_ / "out"); });
    EXPECT_EQ(run(export_to("out")), 0) << err;
    reader.join();
    EXPECT_EQ(read_back.rfind("file,run,date,", 0), 0u) << read_back;
    EXPECT_EQ(kind_of("out"), S_IFIFO);
}

// Names up to the file system's limit are written; the temporary name beside them stays within it.
TEST_F(Outside, NamesAtTheLengthLimit) {
    for (const std::size_t length : {247u, 248u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".csv";
        ASSERT_EQ(run(export_to(name)), 0) << err;
        EXPECT_EQ(read_file(dir_ / name).rfind("file,run,date,", 0), 0u);
        fs::remove(dir_ / name);
        EXPECT_EQ(names(), (std::vector<std::string>{"VideoLOG.txt", "VideoLOG.txt.jsonl"}));
    }
    // Cut to the limit without splitting a character.
    EXPECT_EQ(results::temporary_name(std::string(246, 'a') + "\xc3\xa9" + "b", 255),
              "." + std::string(246, 'a') + ".XXXXXX");
    EXPECT_EQ(results::temporary_name("short.csv", 255), ".short.csv.XXXXXX");
}

// Inputs that are not regular files are refused at once, each said; a record that is one is left out.
TEST_F(Outside, InputsThatAreNotFilesAreRefused) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.log").c_str(), 0666), 0);
    EXPECT_EQ(run({"list", "pipe.log"}, "pipe.log"), 1);
    EXPECT_EQ(err, "pipe.log: a named pipe, not a regular file\n");
    make_socket(dir_ / "socket.log");
    EXPECT_EQ(run({"show", "socket.log"}), 1);
    EXPECT_EQ(err, "socket.log: a socket, not a regular file\n");
    if (root()) {
        make_node(dir_ / "zero.log", S_IFCHR, 1, 5);
        EXPECT_EQ(run({"list", "zero.log"}), 1);
        EXPECT_EQ(err, "zero.log: a character device, not a regular file\n");
    }

    fs::remove(dir_ / "VideoLOG.txt.jsonl");
    ASSERT_EQ(::mkfifo((dir_ / "VideoLOG.txt.jsonl").c_str(), 0666), 0);
    EXPECT_EQ(run({"list", "VideoLOG.txt"}, "VideoLOG.txt.jsonl"), 0) << err;
    EXPECT_EQ(err, "VideoLOG.txt.jsonl: a named pipe, not a regular file; reading the log without it\n");
    EXPECT_EQ(out.rfind("VideoLOG.txt: 1 run\n", 0), 0u) << out;
}

// Control bytes from the files and their names reach the terminal as visible escapes, in every command that
// shows text; an export stays the data it is.
TEST_F(Outside, ControlBytesInTheFilesAreShownEscaped) {
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J";
    const char* date = "Mon Dec 21 03:00:00 2026";
    const std::string text = mode_text(640, 480, 16, rates(1));
    const std::string name = "log" + hostile + ".txt";
    write(name, crlf(header(date, "Version 1.1" + hostile, "Portable edition" + hostile) + text + "\n"));
    std::string run = run_object("r\\u001b", date, "CPU\\u001b]0;owned\\u0007\\u001b[2J");
    run.replace(run.find("Linux 6.1.0"), 5, "Linux\\u001b[2J");
    write(name + ".jsonl", run + mode_object("r\\u001b", 640, 480, 16, 1, rates(1), text) +
                               "{\"type\":\"end\",\"run\":\"r\\u001b\",\"status\":\"failed\",\"reason\":"
                               "\"bad\\u001b[2J\",\"exit_code\":1,\"modes_done\":1}\n");
    const std::vector<std::vector<std::string>> commands = {
        {"list", name},
        {"show", name},
        {"compare", name, name + ":1"},
        {"history", name, "--mode", "640x480x16", "--test", "putimage"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        ASSERT_EQ(this->run(command), 0) << err;
        for (const char c : out) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << out;
        EXPECT_NE(out.find("]0;owned"), std::string::npos) << "the file's name not shown\n" << out;
    }
    ASSERT_EQ(this->run({"show", name}), 0);
    for (const char* field : {"CPU\\x1b]0;owned\\x07", "Linux\\x1b[2J", "bad\\x1b[2J"})
        EXPECT_NE(out.find(field), std::string::npos) << field << "\n" << out;
    ASSERT_EQ(this->run({"export", name, "--format", "csv"}), 0);
    EXPECT_NE(out.find("CPU" + hostile), std::string::npos) << out;
}

}  // namespace
