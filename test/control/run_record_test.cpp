// The run record's JSON strings: what a command line or a log name may hold
// comes out as valid JSON, the text unchanged where it is UTF-8 and each
// stray byte as the character of its value.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "control/run_record.h"
#include "control_fixture.h"
#include "seams.h"

namespace {

TEST(RunRecordText, StringsAreValidJsonOfTheSameText) {
    const struct {
        std::string text;
        std::string json;
        std::string read_back;  // what a reader gets: the text where it is UTF-8
    } cases[] = {
        {"VideoLOG.txt", "\"VideoLOG.txt\"", "VideoLOG.txt"},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\"", "say \"hi\"\\"},
        {"a\x1b[2J\n\t", "\"a\\u001b[2J\\n\\t\"", "a\x1b[2J\n\t"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},  // UTF-8 kept
        // Stray bytes: U+00FF and U+00C3.
        {"\xff\xc3", "\"\xc3\xbf\xc3\x83\"", "\xc3\xbf\xc3\x83"},
        // An overlong form, a surrogate and a code past U+10FFFF are no UTF-8
        // either: each of their bytes stands for itself.
        {"\xe0\x80\xaf", "\"\xc3\xa0\xc2\x80\xc2\xaf\"", "\xc3\xa0\xc2\x80\xc2\xaf"},
        {"\xed\xa0\x80", "\"\xc3\xad\xc2\xa0\xc2\x80\"", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"\xf4\x90\x80\x80", "\"\xc3\xb4\xc2\x90\xc2\x80\xc2\x80\"", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"end\xe2\x82", "\"end\xc3\xa2\xc2\x82\"", "end\xc3\xa2\xc2\x82"},  // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string json = RunRecord::json_string(c.text);
        EXPECT_EQ(json, c.json);
        EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), c.read_back);
    }
}

}  // namespace

namespace {

// Running out of memory at any allocation while an object of the record is
// built or written costs the record and nothing else: the call returns, and
// the file holds whole lines only.
class RunRecordMemory : public control_test::ControlTest {};

TEST_F(RunRecordMemory, RunningOutAnywhereInAnObjectCostsOnlyTheRecord) {
    ScreenMode mode;
    mode.width = 640, mode.height = 480, mode.colour_count = 16;
    TestResults results{};
    for (size_t i = 0; i < results.size(); ++i) results[i] = {1.0 + static_cast<double>(i), 2.5, 40, 1234.5};
    RunSettings settings;
    control_test::Args args({"S", "1", "L", "caf\xe9.txt"});
    const struct {
        const char* what;
        std::function<void(RunRecord&)> write;
    } objects[] = {
        {"run",
         [&](RunRecord& r) {
             r.write_run(826016823, "Tue Mar  5 09:07:03 1996\n", args.argc(), args.argv(), settings, 7);
         }},
        {"mode",
         [&](RunRecord& r) {
             EXPECT_TRUE(r.report_mode({mode, 1, 2, results}));
         }},
        {"end", [&](RunRecord& r) { r.write_end(1, "Can't allocate memory 2\n"); }},
    };
    for (const auto& object : objects) {
        long allocations = 0;
        {
            RunRecord record;
            record.open("count");
            const long before = seams::news();
            object.write(record);
            allocations = seams::news() - before;
        }
        ASSERT_GT(allocations, 3) << object.what;
        for (long nth = 1; nth <= allocations; ++nth) {
            SCOPED_TRACE(std::string(object.what) + " object, allocation " + std::to_string(nth) + " fails");
            std::filesystem::remove("log.jsonl");
            {
                RunRecord record;
                record.open("log");
                seams::fail_new(nth);
                object.write(record);
                seams::fail_new(0);
            }
            const std::string text = control_test::read_file("log.jsonl");
            if (text.empty()) continue;  // the record gave up
            ASSERT_EQ(text.back(), '\n');
            EXPECT_EQ(text.find('\n'), text.size() - 1);
            EXPECT_TRUE(nlohmann::json::accept(text)) << text;
        }
    }
}

}  // namespace
