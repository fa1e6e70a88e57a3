// Charts drawn with cairo as SVG or PNG: grouped bars of runs per mode, and one rate over time.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "results.h"

namespace results {

enum class ImageFormat { svg, png };

// By the file name's ending, .svg or .png in any case.
std::optional<ImageFormat> image_format_of(std::string_view path);

// One bar: the median of a run's passes and their least and greatest; a median that is not above 0 draws none.
// An unverified bar is hatched with a "!" above it; verified and not checked bars are drawn alike.
struct Bar {
    double median = 0;
    double low = 0;
    double high = 0;
    ProofMark proof = ProofMark::not_checked;  // the pixel proof over its passes
};

struct BarPanel {
    std::string title;                                  // the mode
    std::vector<std::string> tests;                     // under the groups
    std::vector<std::vector<std::optional<Bar>>> bars;  // [test][series]; nothing where a run lacks the mode or test
};

struct BarChart {
    std::string title;
    std::string axis = "M pixels per second";  // what the bars measure
    std::vector<std::string> series;           // the legend, one per run
    std::vector<BarPanel> panels;
    bool linear = false;   // a linear scale from 0 in place of the log scale
    double reference = 0;  // a line across every panel at this value (1 for ratios); none when 0
};

struct LineChart {
    std::string title;
    std::vector<std::string> x_labels;        // one per point, lines parted by "\n"
    std::vector<std::vector<double>> passes;  // per point, drawn as dots
    std::vector<double> medians;              // per point, joined by the line
    std::vector<double> times;                // per point, seconds: a date axis when given, else even steps
};

// The image's bytes, or nothing with what went wrong in problem. An SVG carries the title and legend as text in its
// <title> and <desc>, since cairo writes letters as outlines.
std::optional<std::string> draw_bar_chart(const BarChart& chart, ImageFormat format, std::string& problem);
std::optional<std::string> draw_line_chart(const LineChart& chart, ImageFormat format, std::string& problem);

}  // namespace results
