// The run record's object of a finished mode and, inside it, the object of
// each test: every field the record keeps of a mode or of a test is added
// here, beside the results.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "control/mode_report.h"

// A JSON object or array of the record; an object keeps its fields in the
// order they are set ("type" and "run" first). nlohmann-json allocates when
// it destroys an object or array with members, and an allocation that fails
// in a destructor would end the program, where running out of memory
// anywhere else costs only the record. So a RecordObject is emptied from its
// leaves up before it goes, makes room for a field without copying the
// fields it has, and an object or array goes into another only through set
// and push_back, never as a plain nlohmann-json value.
class RecordObject {
public:
    // An empty object, with room for every field it will have: an object that
    // grows copies its fields (their names are const), and a copy that fails
    // part way would leave copies of objects to destroy.
    RecordObject();
    static RecordObject array();
    RecordObject(RecordObject&& other) noexcept = default;
    RecordObject& operator=(RecordObject&&) = delete;  // the old value would go unemptied
    ~RecordObject();

    // A field that is a text, a number, true, false or null.
    nlohmann::ordered_json& operator[](const char* name) {
        make_room();
        return value_[name];
    }
    // A field that is an object or an array.
    void set(const char* name, RecordObject&& member);
    // The next member of an array.
    void push_back(RecordObject&& member);
    void push_back(nlohmann::ordered_json&& leaf);

    // One line of the record.
    std::string dump() const;

private:
    // Room for one more field. A full object would otherwise grow by
    // copying its fields and destroying the old ones.
    void make_room();

    // An object from the start: a null that becomes one on its first field
    // and fails to allocate is left an object without storage, which no
    // destructor survives.
    nlohmann::ordered_json value_ = nlohmann::ordered_json::object();
};

// The text as valid UTF-8: whole sequences kept, and each byte that is not
// part of one taken as the character of its value (\xff as U+00FF), so that
// a command line or a log name of any bytes has a JSON string.
std::string record_text(const std::string& text);

// One test of a mode: its name, seconds, rate, batches and the pixels a
// batch counts for.
RecordObject test_object(const TimedTest& test, const TestResult& result);

// One mode and pass of the run of this id: the mode, the pass, its tests in
// test order and its log line.
RecordObject mode_object(const ModeReport& report, const std::string& run_id);
