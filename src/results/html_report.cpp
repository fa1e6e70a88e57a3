// The HTML page: text escaped once at the edge, charts from chart.cpp with their ids made unique per chart.
#include "html_report.h"

#include "timed/timing_names.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "chart.h"
#include "labels.h"
#include "verdict_text.h"

#ifndef PIXTIMER_VERSION
// Builds the page as one string, in order: the rate tables, a chart per mode, the machines, the
// meaning of the marks and the problems. Two kinds of index run through it: fleet.columns lists
// indices into fleet.machines, and a row's cells follow the order of fleet.columns, so a cell's
// position must go through columns to reach its machine. cell_html and interfered_text read the
// same cells, one for display and the other for totals. Names and record text pass through
// html_text on their way into the markup, while chart markup goes in through inline_svg. A chart
// that cannot be drawn gives up the whole page.
#define PIXTIMER_VERSION "unknown"
#endif

namespace results {

namespace {

// The classes faster, slower, within, reference and absent are written by cell_html; a name
// changed here alone would lose its colour.
constexpr std::string_view style = R"(
body { font-family: sans-serif; margin: 2em; color: #222; background: #fff; }
h1 { font-size: 1.6em; } h2 { font-size: 1.25em; margin-top: 2em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; }
.tables { display: flex; flex-wrap: wrap; gap: 0 2em; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: right; vertical-align: top; }
th { background: #eef; } td.test, th.test, .machines td { text-align: left; }
caption { text-align: left; font-weight: bold; padding: 0.3em 0; }
td.faster { background: #d7f5d7; } td.slower { background: #f8d4d4; } td.within { background: #f2f2f2; }
td.reference { background: #e8eefc; font-weight: bold; } td.reference small { font-weight: normal; }
td.absent { color: #888; }
small { color: #555; display: block; } figure { margin: 1em 0; }
svg { max-width: 100%; height: auto; border: 1px solid #ddd; }
.problems li { color: #8a1f11; }
)";

std::string escaped_rate(double rate) { return html_text(format_rate(rate)); }

// The format must take exactly one double; a result longer than 63 characters is cut.
std::string number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// cairo names the glyphs and clips of every SVG alike (glyph0-1, clip1): prefixed, so that the charts of one
// page do not take each other's shapes.
std::string inline_svg(std::string svg, const std::string& prefix) {
    // Drops what stands before the svg element, such as an XML declaration, which has no place
    // inside an HTML body.
    const std::size_t start = svg.find("<svg");
    if (start != std::string::npos) svg.erase(0, start);
    std::string out;
    out.reserve(svg.size() + svg.size() / 8);
    for (std::size_t i = 0; i < svg.size();) {
        // The definition and both ways of referring to it take the same prefix, so they still
        // match. With chart2-, id="clip1" becomes id="chart2-clip1" and url(#clip1) becomes
        // url(#chart2-clip1).
        static constexpr std::string_view marks[] = {"id=\"", "href=\"#", "url(#"};
        bool matched = false;
        for (const std::string_view mark : marks) {
            // compare shortens its range at the end of the string, so a tail shorter than the mark
            // just fails to match.
            if (svg.compare(i, mark.size(), mark) == 0) {
                out.append(mark);
                out += prefix;
                // Steps over the mark alone; the name after it is copied by the next rounds,
                // behind the prefix.
                i += mark.size();
                matched = true;
                break;
            }
        }
        if (!matched) out += svg[i++];
    }
    return out;
}

// column is a position in fleet.columns, not a machine's index. The order of the cases matters: an
// absent cell has no meaningful median, and the reference's own cell has no judgement to read.
std::string cell_html(const Fleet& fleet, std::size_t column, const FleetCell& cell) {
    if (cell.passes.empty()) return "<td class=\"absent\">absent</td>";
    std::string passes = std::to_string(cell.passes.size()) + (cell.passes.size() == 1 ? " pass" : " passes");
    if (cell.interfered > 0) passes += ", " + std::to_string(cell.interfered) + " interfered";
    passes += std::string(", ") + proof_mark_text(cell.proof);
    // Compares machine indices, so the reference is found by identity rather than by being in the
    // first column.
    if (fleet.columns[column] == fleet.reference) {
        return "<td class=\"reference\">" + escaped_rate(cell.median) + "<small>" + passes + "</small></td>";
    }
    const std::string rate = "<small>" + escaped_rate(cell.median) + " Mpx/s, " + passes + "</small>";
    const Judgement& j = cell.judgement;
    // The rate and the pass count stay visible even when no ratio could be formed.
    if (!j.has_ratio) return "<td class=\"absent\">cannot judge" + rate + "</td>";
    const std::string verdict = verdict_name(j);
    // Whatever is neither faster nor slower gets the neutral colour; the words beside the ratio
    // still come from verdict_name.
    const std::string css = j.verdict == Verdict::faster   ? "faster"
                            : j.verdict == Verdict::slower ? "slower"
                                                           : "within";
    std::string interval;
    // An interval is shown only when the judgement was made from the passes themselves; with
    // another method the cell has just the ratio and the verdict.
    if (j.method == Method::passes && j.interval) {
        interval = "<small>interval " + number("%.3f", j.interval->low) + " to " + number("%.3f", j.interval->high) +
                   "</small>";
    }
    return "<td class=\"" + css + "\">" + number("%.3f", j.ratio) + " " + html_text(verdict) + rate + interval +
           "</td>";
}

// How many of the machine's passes its record marks interfered, over every mode and test tabled.
std::string interfered_text(const Fleet& fleet, std::size_t machine) {
    // Turns a machine's index into its column. With columns {2, 0, 1}, machine 0 is at position 1,
    // so its cells are row.cells[1].
    const auto column = std::find(fleet.columns.begin(), fleet.columns.end(), machine);
    // A machine without a column has no cells to count.
    if (column == fleet.columns.end()) return "";
    const auto c = static_cast<std::size_t>(column - fleet.columns.begin());
    std::size_t interfered = 0;
    std::size_t passes = 0;
    for (const FleetTable& table : fleet.tables) {
        for (const FleetRow& row : table.rows) {
            // Cells the machine lacks add nothing to either sum, as their passes are empty and
            // their interfered count stays 0.
            interfered += row.cells[c].interfered;
            passes += row.cells[c].passes.size();
        }
    }
    return "interfered: " + std::to_string(interfered) + " of " + std::to_string(passes) + " timed passes";
}

std::string optional_text(const std::optional<std::string>& text) { return text ? html_text(*text) : ""; }

}  // namespace

// Works byte by byte on the output of printable_name; the bytes of a multi-byte UTF-8 character
// are all above ASCII, so none is mistaken for markup. Text must pass through once only: a second
// pass would turn &amp; into &amp;amp;.
std::string html_text(std::string_view text) {
    std::string out;
    for (const char c : printable_name(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::optional<std::string> html_report(const Fleet& fleet, std::string& problem) {
    // Already escaped here, so it is joined into the heading and the column titles as it is.
    // fleet.reference must be a valid index into machines.
    const std::string reference = html_text(fleet.machines[fleet.reference].name);
    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Counts the columns, so machines without a run are left out here though the Machines table
    // lists them.
    page += "<title>PIXTIMER: " + std::to_string(fleet.columns.size()) + " machines</title>\n";
    page += "<style>" + std::string(style) + "</style>\n</head>\n<body>\n";
    page += "<h1>PIXTIMER: " + std::to_string(fleet.columns.size()) +
            (fleet.columns.size() == 1 ? " machine" : " machines") + ", reference " + reference + "</h1>\n";
    page +=
        "<p>Millions of pixels per second, the median of each machine's passes; each other machine as a ratio to "
        "the reference's median. Made by pixtimer-results " PIXTIMER_VERSION ".</p>\n";

    page += "<h2>Rates</h2>\n<div class=\"tables\">\n";
    for (const FleetTable& table : fleet.tables) {
        page += "<table class=\"fleet\">\n<caption>" + html_text(mode_name(table.mode)) + "</caption>\n";
        page += "<thead><tr><th class=\"test\">Test</th>";
        // The headings follow fleet.columns, the same order as the cells of each row, which keeps
        // every rate under its machine.
        for (const std::size_t m : fleet.columns) {
            page += "<th>" + html_text(fleet.machines[m].name) + "<small>" +
                    (m == fleet.reference ? std::string("reference, Mpx/s") : "ratio to " + reference) +
                    "</small></th>";
        }
        page += "</tr></thead>\n<tbody>\n";
        for (const FleetRow& row : table.rows) {
            // row.test is a place in the benchmark's own list, so it indexes test_names directly.
            page += "<tr><td class=\"test\">" + html_text(::test_names[row.test].log_column) + "</td>";
            for (std::size_t c = 0; c < row.cells.size(); ++c) page += cell_html(fleet, c, row.cells[c]);
            page += "</tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    page += "</div>\n";

    page += "<h2>Charts</h2>\n";
    for (std::size_t t = 0; t < fleet.tables.size(); ++t) {
        const FleetTable& table = fleet.tables[t];
        BarChart chart;
        chart.title = std::to_string(table.mode.width) + " x " + std::to_string(table.mode.height) + " x " +
                      std::to_string(table.mode.colours) + " colours: M pixels per second";
        // Printable but not HTML-escaped: these names are drawn as chart text, where an entity
        // would show letter by letter.
        for (const std::size_t m : fleet.columns) chart.series.push_back(printable_name(fleet.machines[m].name));
        // The reference stays valid because the chart gets no second panel.
        BarPanel& panel = chart.panels.emplace_back();
        panel.title = mode_name(table.mode);
        // A group per test of the benchmark's list, by its name, as the fleet's rows index them.
        for (const ::TestName& test : ::test_names) panel.tests.emplace_back(test.name);
        // One group for each test of the list, even those not tabled, so that row.test can index
        // the groups without translation.
        panel.bars.resize(panel.tests.size());
        for (const FleetRow& row : table.rows) {
            for (const FleetCell& cell : row.cells) {
                if (cell.passes.empty()) {
                    // An empty place keeps the later machines in step with their series: if the
                    // second of three lacks the mode, the third's bar must still be the third
                    // entry.
                    panel.bars[row.test].emplace_back();
                    continue;
                }
                // The passes are known not to be empty here, so both iterators can be read; they
                // give the bar its lowest and highest pass.
                const auto [low, high] = std::minmax_element(cell.passes.begin(), cell.passes.end());
                panel.bars[row.test].push_back(Bar{cell.median, *low, *high, cell.own_proof});
            }
        }
        // Tests without a row have no entries yet; this gives every group one place per column.
        for (auto& bars : panel.bars) bars.resize(fleet.columns.size());
        const std::optional<std::string> svg = draw_bar_chart(chart, ImageFormat::svg, problem);
        if (!svg) return std::nullopt;
        // Numbered from 1 by the table's position, so the first chart's ids begin with chart1- and
        // no two charts share a prefix.
        page += "<figure>\n" + inline_svg(*svg, "chart" + std::to_string(t + 1) + "-") + "\n</figure>\n";
    }

    page +=
        "<h2>Machines</h2>\n<table class=\"machines\">\n<thead><tr><th>Machine</th><th>From</th><th>Run</th>"
        "<th>Passes</th><th>End</th><th>Hardware</th><th>Build</th><th>System</th><th>Load before</th>"
        "<th>Marks</th></tr></thead>\n<tbody>\n";
    // Goes over machines rather than columns, so that those without a run get a row telling why.
    for (std::size_t m = 0; m < fleet.machines.size(); ++m) {
        const FleetMachine& machine = fleet.machines[m];
        page += "<tr><td>" + html_text(machine.name) + (m == fleet.reference ? " (reference)" : "") + "</td><td>" +
                html_text(machine.source) + "</td>";
        if (!machine.run) {
            // Spans the eight headings left after Machine and From; adding or removing a heading
            // means changing this number.
            page += "<td colspan=\"8\">no runs: " + html_text(machine.failure) + "</td></tr>\n";
            continue;
        }
        const Run& run = machine.run->run();
        // Null when the run comes from a log without a record; the uses below each check for it.
        const RecordRun* record = run.record;
        std::string end;
        // Kept as plain text and escaped when the row is written. A status with a reason reads as
        // the two joined by a colon.
        if (record != nullptr && record->end) {
            end = record->end->status + (record->end->reason ? ": " + *record->end->reason : "");
        } else if (record != nullptr) {
            end = "no end in the record";
        }
        // Unlike end, this is escaped piece by piece, so it goes into the row without html_text.
        // The separator is left out when the system is unknown, and the text then starts with ",
        // host " dropped to the bare host name.
        std::string system = optional_text(machine.facts.os);
        if (machine.facts.hostname) system += (system.empty() ? "" : ", host ") + html_text(*machine.facts.hostname);
        page += "<td>" + html_text(run.date_stamp) + "</td><td>" + html_text(describe_passes(run)) + "</td><td>" +
                html_text(end) + "</td><td>" + html_text(describe_fleet_machine(machine)) + "</td><td>" +
                (record != nullptr ? html_text(describe_build(record)) : "log only, no record") + "</td><td>" + system +
                "</td><td>" + optional_text(machine.facts.load_before) + "</td><td>" + interfered_text(fleet, m) +
                "; " +
                html_text(record != nullptr && record->end
                              ? run_proof_text(record->end->tests_checked, record->end->tests_unverified)
                              : run_proof_text(std::nullopt, std::nullopt)) +
                "</td></tr>\n";
    }
    page += "</tbody>\n</table>\n";

    char level[16];
    // Taken from the constant so that the explanation follows it; a level of 0.95 would read 95%.
    std::snprintf(level, sizeof level, "%.0f%%", verdict_level * 100);
    page += "<h2>Marks</h2>\n<dl>\n";
    // The number of passes is also taken from its constant, so the text cannot drift from the
    // value it describes.
    page += "<dt>faster, slower, within noise</dt><dd>with " + std::to_string(min_passes) +
            " or more passes on both sides: the " + level +
            " interval of the ratio from the ratios of every pair of passes (Mann-Whitney ranks) lies above 1, "
            "below 1, or holds 1; the interval is under the ratio</dd>\n";
    page += "<dt>cannot judge</dt><dd>fewer passes than that on a side</dd>\n";
    page += "<dt>absent</dt><dd>the machine's run lacks the mode</dd>\n";
    page +=
        "<dt>N interfered</dt><dd>passes whose timed loop the record marks interfered: the thread had clearly "
        "less than its wall time</dd>\n";
    page +=
        "<dt>verified, unverified, not checked</dt><dd>the pixel proof of the machine's passes, and of the "
        "reference's too beside a ratio; an unverified cell is never called faster</dd>\n</dl>\n";

    // With no problems the heading is left out too, rather than standing over an empty list.
    if (!fleet.problems.empty()) {
        page += "<h2>Problems</h2>\n<ul class=\"problems\">\n";
        for (const std::string& text : fleet.problems) page += "<li>" + html_text(text) + "</li>\n";
        page += "</ul>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace results
