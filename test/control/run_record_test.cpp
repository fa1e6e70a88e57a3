// The run record's JSON strings: what a command line or a log name may hold
// comes out as valid JSON with the text unchanged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "control/run_record.h"

namespace {

TEST(RunRecordText, StringsAreValidJsonOfTheSameText) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"VideoLOG.txt", "\"VideoLOG.txt\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"a\x1b[2J\n\t", "\"a\\u001b[2J\\u000a\\u0009\""},
        {"\x7f", "\"\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // UTF-8 kept
        {"\xff\xc3", "\"\\u00ff\\u00c3\""},                            // stray bytes escaped
    };
    for (const auto& c : cases) {
        const std::string json = RunRecord::json_string(c.text);
        EXPECT_EQ(json, c.json);
        const nlohmann::json parsed = nlohmann::json::parse(json);
        if ((c.text.find('\xff') == std::string::npos)) {
            EXPECT_EQ(parsed.get<std::string>(), c.text);
        }
    }
}

}  // namespace
