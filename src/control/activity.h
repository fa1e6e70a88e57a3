// What the run is doing, for the line that says so when memory runs out.
#pragma once

// Names the step for as long as it lives ("running the ellipse test"), and
// puts back the one before.
class Activity {
public:
    explicit Activity(const char* what, const char* detail = nullptr);
    ~Activity();
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    // "reading the command line", "running the ellipse test", ...
    static const char* now();

private:
    char previous_[64];
    int exceptions_;
};
