// The run record's JSON strings: what a command line or a log name may hold
// comes out as valid JSON, the text unchanged where it is UTF-8 and each
// stray byte as the character of its value.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "control/run_record.h"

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
