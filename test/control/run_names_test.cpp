// The names a run record gives a run: the host, and the user's label taken whole from PIXTIMER_LABEL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "control/run_names.h"
#include "control/run_record.h"

namespace {

class RunLabel : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* was = std::getenv("PIXTIMER_LABEL")) saved_ = was;
    }
    void TearDown() override {
        if (saved_) {
            setenv("PIXTIMER_LABEL", saved_->c_str(), 1);
        } else {
            unsetenv("PIXTIMER_LABEL");
        }
    }
    std::optional<std::string> saved_;
};

TEST_F(RunLabel, IsTakenWholeAndStoredEscaped) {
    unsetenv("PIXTIMER_LABEL");
    EXPECT_EQ(run_label(), std::nullopt);
    setenv("PIXTIMER_LABEL", "", 1);
    EXPECT_EQ(run_label(), std::nullopt);

    // Control bytes and great length: kept as given, and the record's JSON reads back to the same text.
    const std::string label = "web-1 \x1b[2J\tafter the update " + std::string(5000, 'x');
    setenv("PIXTIMER_LABEL", label.c_str(), 1);
    ASSERT_EQ(run_label(), label);
    const std::string json = RunRecord::json_string(*run_label());
    EXPECT_EQ(json.find('\x1b'), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), label);
}

TEST(RunHost, IsTheSystemsNodeName) {
    const std::optional<std::string> host = run_host_name();
    ASSERT_TRUE(host.has_value());
    EXPECT_FALSE(host->empty());
}

}  // namespace
