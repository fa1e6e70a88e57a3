// Export read back by parsers: CSV by a small RFC 4180 reader, JSON by nlohmann.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export.h"
#include "inputs.h"
#include "results/results_fixture.h"

namespace {

using namespace results_fixture;

// RFC 4180: CR LF between records, fields quoted when they hold a comma, quote or line end, quotes doubled.
std::vector<std::vector<std::string>> read_csv(const std::string& text) {
    // A character-by-character reader with one state, quoted. Rows and fields are completed by
    // separators alone, so text that stops early leaves something behind for the checks at the
    // end.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Looks one character ahead to tell a doubled quote from a closing one: "a""b" reads
            // as a"b. The second quote is skipped, or it would be taken as the closing one.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
            // returns rows.
            EXPECT_TRUE(field.empty()) << "a quote inside an unquoted field at " << i;
            quoted = true;
        } else if (c == ',') {
            // Pushed even when empty, so a,,b gives three fields and a missing value still holds
            // its column.
            row.push_back(field);
            field.clear();
        } else if (c == '\r') {
            // For a CR at the very end, text[i + 1] is the string's terminating null, which is
            // valid to read and fails the check.
            EXPECT_EQ(text[i + 1], '\n') << "CR without LF at " << i;
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            // Reached outside quotes only; a line end inside quotes is kept as part of the field.
            EXPECT_NE(c, '\n') << "LF without CR at " << i;
            field += c;
        }
    }
    EXPECT_FALSE(quoted);
    // A row moves into rows only at its line end, so a last record without one would otherwise be
    // lost unnoticed.
    EXPECT_TRUE(row.empty() && field.empty()) << "the last record has no line end";
    return rows;
}

const char* const date_1 = "Mon Dec 21 02:12:16 2026";
const char* const date_2 = "Mon Dec 21 02:13:40 2026";
// The same moment as date_1. The run object and the mode object both carry this id, which ties the
// pass to its run.
const char* const id_1 = "2026-12-21T02:12:16+00:00/4242";

class Export : public ::testing::Test {
protected:
    void SetUp() override {
        // Run 1 has a record; run 2, from another edition with a comma and quotes in its attribution, has not.
        const Rates exact = rates(1.0000001);
        // The factor changes digits beyond the log's three decimals: 8809.387 becomes about
        // 8809.38788. A value exported from the log instead of the record would therefore show.
        const std::string recorded = mode_text(640, 480, 16, exact);
        // Run 2 logs the same mode twice, which makes passes 1 and 2 of one mode.
        const std::string log =
            crlf(header(date_1) + recorded + "\n" + header(date_2, "Version 1.1", "Ported, \"by hand\"") +
                 mode_line(640, 480, 16, rates(2)) + mode_line(640, 480, 16, rates(2.1)));
        const std::string record = run_object(id_1, date_1) + mode_object(id_1, 640, 480, 16, 1, exact, recorded);
        // The comma in the file name forces quoting in the first column of every row.
        file_ = results::ResultsFile::from_bytes("logs/Video,LOG.txt", log, record);
        runs_ = {{file_.get(), 0}, {file_.get(), 1}};
    }
    // Owns the file that runs_ points into with plain pointers, so it must live as long as runs_
    // is used.
    std::unique_ptr<results::ResultsFile> file_;
    std::vector<results::RunRef> runs_;
};

TEST_F(Export, CsvHasOneRowPerRunModePassAndTest) {
    const std::vector<std::vector<std::string>> rows = read_csv(results::export_csv(runs_));
    // One header, then three logged passes (one in run 1, two in run 2) with a row for each test:
    // 19 rows with six tests to a line.
    ASSERT_EQ(rows.size(), 1u + 3 * tests_per_line);
    // The columns in the order stored exports and scripts read them; new ones only ever go last.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"file",
                                                 "run",
                                                 "date",
                                                 "start",
                                                 "version",
                                                 "edition",
                                                 "mode",
                                                 "width",
                                                 "height",
                                                 "colours",
                                                 "pass",
                                                 "test",
                                                 "mpixels_per_second",
                                                 "seconds",
                                                 "batches",
                                                 "pixels_per_batch",
                                                 "source",
                                                 "row",
                                                 "run_id",
                                                 "host",
                                                 "label",
                                                 "cpu",
                                                 "logical_cores",
                                                 "memory_bytes",
                                                 "kernel",
                                                 "governor",
                                                 "virtual_machine",
                                                 "compiler",
                                                 "build_type",
                                                 "flags",
                                                 "vectors",
                                                 "display",
                                                 "run_seconds",
                                                 "status",
                                                 "proof"}));
    // Values are looked up by column name, so the checks below do not depend on positions.
    std::map<std::string, std::size_t> column;
    for (std::size_t c = 0; c < rows[0].size(); ++c) column[rows[0][c]] = c;
    // Looking up an absent name in the map would insert index 0 and quietly read the file column,
    // so these names are asserted first.
    for (const char* name : {"file", "run", "date", "mode", "width", "height", "colours", "pass", "test",
                             "mpixels_per_second", "seconds", "source", "cpu", "edition"}) {
        ASSERT_TRUE(column.count(name)) << name;
    }
    // Equal widths keep every index from the header valid in the rows below.
    for (const auto& row : rows) ASSERT_EQ(row.size(), rows[0].size());

    const auto& first = rows[1];
    EXPECT_EQ(first[column["file"]], "logs/Video,LOG.txt");
    EXPECT_EQ(first[column["run"]], "1");
    EXPECT_EQ(first[column["date"]], date_1);
    EXPECT_EQ(first[column["mode"]], "640x480x16");
    EXPECT_EQ(first[column["colours"]], "16");
    EXPECT_EQ(first[column["test"]], "putimage");
    EXPECT_EQ(first[column["source"]], "record");
    // Compared as doubles without a tolerance: the text must hold enough digits to read back as
    // the same value.
    EXPECT_EQ(std::stod(first[column["mpixels_per_second"]]), rates(1.0000001)[0]);  // every digit kept
    EXPECT_EQ(first[column["seconds"]], "1.001");
    EXPECT_EQ(first[column["cpu"]], "Test CPU 9000");
    EXPECT_EQ(first[column["proof"]], "not checked");  // a record from before the proof

    // The final row is run 2, pass 2, last test. With no record for this run, what the log does
    // not say is an empty field.
    const auto& last = rows.back();
    EXPECT_EQ(last[column["run"]], "2");
    EXPECT_EQ(last[column["pass"]], "2");
    EXPECT_EQ(last[column["test"]], "getput");
    EXPECT_EQ(last[column["source"]], "log");
    EXPECT_EQ(last[column["seconds"]], "");
    EXPECT_EQ(last[column["cpu"]], "");
    EXPECT_EQ(last[column["edition"]], "Ported, \"by hand\"");
    EXPECT_EQ(last[column["proof"]], "not checked");  // the log alone
    char logged[32];                                  // the log's three decimals
    // The log rounded this rate before it was read, so the expected value is rounded the same way.
    // Index 5 is getput, the last test of a line.
    std::snprintf(logged, sizeof logged, "%.3f", rates(2.1)[5]);
    EXPECT_EQ(std::stod(last[column["mpixels_per_second"]]), std::stod(logged));
}

TEST_F(Export, JsonRowsCarryTypesAndNulls) {
    const nlohmann::json rows = nlohmann::json::parse(results::export_json(runs_));
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), 3 * tests_per_line);
    const nlohmann::json& first = rows[0];
    // A JSON string "1" would not equal the number 1, so these comparisons check the type as well
    // as the value.
    EXPECT_EQ(first["run"], 1);
    EXPECT_EQ(first["width"], 640);
    EXPECT_EQ(first["mpixels_per_second"].get<double>(), rates(1.0000001)[0]);
    // This literal and 1.001 are the same double, so it agrees with the "1.001" in the CSV.
    EXPECT_EQ(first["seconds"].get<double>(), 1.0009999999999999);
    EXPECT_EQ(first["batches"], 1425);
    EXPECT_EQ(first["source"], "record");
    // The string none is a recorded answer, unlike null, which marks a value that is not known.
    EXPECT_EQ(first["virtual_machine"], "none");
    const nlohmann::json& last = rows.back();
    // Null stands where the CSV has an empty field.
    EXPECT_TRUE(last["seconds"].is_null());
    EXPECT_TRUE(last["cpu"].is_null());
    EXPECT_EQ(last["source"], "log");
    EXPECT_EQ(last["pass"], 2);
    EXPECT_EQ(last["edition"], "Ported, \"by hand\"");
}

TEST(ExportEmpty, ARunWithoutModesGivesTheHeaderOrAnEmptyArray) {
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", crlf(header()), std::nullopt);
    const std::vector<results::RunRef> runs = {{file.get(), 0}};
    EXPECT_EQ(read_csv(results::export_csv(runs)).size(), 1u);
    // Parsing would throw on empty text, and null does not equal an empty array, so the output
    // must really be [].
    EXPECT_EQ(nlohmann::json::parse(results::export_json(runs)), nlohmann::json::array());
}

TEST(ExportEmpty, BytesThatAreNotUtf8DoNotStopTheJson) {
    // In UTF-8 the byte f3 opens a four-byte sequence, and the n after it cannot continue one. By
    // default nlohmann's dump throws on such text.
    const std::string log =
        header("Mon Dec 21 02:12:16 2026", "Version 1.1", "Edici\xf3n") + mode_line(640, 480, 16, rates(1));
    const auto file = results::ResultsFile::from_bytes("VideoLOG.txt", crlf(log), std::nullopt);
    const nlohmann::json rows = nlohmann::json::parse(results::export_json({{file.get(), 0}}));
    // The bytes ef bf bd are U+FFFD, the replacement character: the bad byte alone is replaced and
    // the n after it survives.
    EXPECT_EQ(rows[0]["edition"], "Edici\xef\xbf\xbdn");
}

}  // namespace
