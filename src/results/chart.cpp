// Chart drawing: one canvas over a cairo SVG or image surface, log-scaled bars, and a line over time.
#include "chart.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "labels.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. That test sits in
// an #if of its own because a preprocessor without __has_feature could not parse the call.
#define PIXTIMER_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXTIMER_LEAK_CHECKER 1
#endif
#endif
#ifdef PIXTIMER_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace results {

namespace {

// What fontconfig allocates for cairo's fonts it keeps until the end: the leak checker leaves it alone.
class FontLibraryAllocations {
public:
    // Disabling and enabling nest, so scopes may overlap within a thread as long as each one ends.
    FontLibraryAllocations() {
#ifdef PIXTIMER_LEAK_CHECKER
        __lsan_disable();
#endif
    }
    ~FontLibraryAllocations() {
#ifdef PIXTIMER_LEAK_CHECKER
        __lsan_enable();
#endif
    }
    // A copy would enable the checker twice for one disable, so copying is ruled out.
    FontLibraryAllocations(const FontLibraryAllocations&) = delete;
    FontLibraryAllocations& operator=(const FontLibraryAllocations&) = delete;
};

constexpr double page_width = 960;
constexpr double margin_left = 90;
constexpr double margin_right = 24;
// 960 - 90 - 24 = 846 units, which are pixels in both formats.
constexpr double plot_width = page_width - margin_left - margin_right;
constexpr const char* font = "sans-serif";

struct Colour {
    double r, g, b;
};
// Distinct hues that stay apart for common colour blindness.
constexpr Colour palette[] = {{0.00, 0.45, 0.70}, {0.90, 0.62, 0.00}, {0.00, 0.62, 0.45}, {0.80, 0.40, 0.00},
                              {0.34, 0.71, 0.91}, {0.80, 0.47, 0.65}, {0.94, 0.89, 0.26}, {0.40, 0.40, 0.40}};
// Series take colours by index modulo this size: with eight colours, the ninth series looks like
// the first.
constexpr std::size_t palette_size = std::size(palette);

// Cairo delivers the output in pieces; closure is the std::string that collects them, for the SVG
// stream and the PNG stream alike.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Line ends stay (an SVG description is a text of lines); other control bytes become '?'.
std::string xml_escaped(std::string_view text) {
    std::string out;
    std::string lines;
    // The bound is <= so that the empty piece after a final line end is visited as well: "a\n"
    // gives "a" and "", and joining them puts the line end back.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines += (at == 0 ? "" : "\n") + valid_utf8(text.substr(at, end - at));
        at = end + 1;
    }
    // Going byte by byte cannot split a character: the bytes of a multi-byte UTF-8 sequence are
    // all 0x80 or above and match none of these cases.
    for (const char c : lines) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A page to draw on, then its bytes in the chosen format.
class Canvas {
public:
    Canvas(ImageFormat format, double height) : format_(format) {
        if (format == ImageFormat::svg) {
            // Cairo keeps the address of svg_ and writes to it later, so a Canvas must stay where
            // it was built; this is one reason it cannot be copied.
            surface_ = cairo_svg_surface_create_for_stream(append_bytes, &svg_, page_width, height);
            cairo_svg_surface_set_document_unit(surface_, CAIRO_SVG_UNIT_PX);
        } else {
            // An image has whole rows, so a fractional height is rounded up and the bottom of the
            // page is not cut off.
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(page_width),
                                                  static_cast<int>(std::ceil(height)));
        }
        cr_ = cairo_create(surface_);
        // The page is painted white first, because an RGB24 image starts out black and an SVG
        // starts out with no background.
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
    }
    ~Canvas() {
        // If finish was not reached, destroying the SVG surface may still write to svg_, which is
        // alive until this body ends.
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() { return cr_; }

    // Text placed by its anchor: align 0 left, 0.5 centre, 1 right; turned by angle (radians) about the anchor.
    void text(std::string_view words, double x, double y, double size, double align = 0, double angle = 0,
              bool bold = false) {
        // Invalid UTF-8 would put the context into an error state, and cairo then ignores all
        // later drawing on it.
        const std::string safe = valid_utf8(words);
        // Held until the function returns, so it covers the measuring and the showing, where cairo
        // loads the font.
        const FontLibraryAllocations fonts;
        // The save and restore pair keeps the shift and the turn below from carrying over to later
        // drawing.
        cairo_save(cr_);
        cairo_select_font_face(cr_, font, CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, size);
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, safe.c_str(), &extents);
        cairo_translate(cr_, x, y);
        cairo_rotate(cr_, angle);
        // The shift comes after the turn, so it runs along the turned baseline. Text 100 wide with
        // align 0.5 starts 50 before the anchor. y is the baseline, not the middle of the letters,
        // which is why callers add a few units to centre a label on a line.
        cairo_move_to(cr_, -extents.x_advance * align, 0);
        cairo_show_text(cr_, safe.c_str());
        cairo_restore(cr_);
    }

    void colour(const Colour& c, double alpha = 1) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha); }
    void grey(double level) { cairo_set_source_rgb(cr_, level, level, level); }

    void line(double x0, double y0, double x1, double y1, double width) {
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    }

    // The finished image, with the SVG's title and description inserted after its opening tag.
    std::optional<std::string> finish(const std::string& title, const std::string& description, std::string& problem) {
        // Cairo's errors stick to the context, so this one check answers for the drawing calls
        // made before it, which do not check for themselves.
        cairo_status_t status = cairo_status(cr_);
        std::string png;
        if (status == CAIRO_STATUS_SUCCESS && format_ == ImageFormat::png) {
            // The PNG has to be written before the surface is finished, since a finished surface
            // can no longer be read.
            status = cairo_surface_write_to_png_stream(surface_, append_bytes, &png);
        }
        // Finishing makes cairo write out the rest of the SVG; svg_ is complete only after this
        // call, and a write error shows in the surface's status.
        cairo_surface_finish(surface_);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
        if (status != CAIRO_STATUS_SUCCESS) {
            problem = std::string("cannot draw the chart: ") + cairo_status_to_string(status);
            return std::nullopt;
        }
        if (format_ == ImageFormat::png) return png;
        // The search starts from "<svg" because the XML declaration before it has a '>' of its
        // own. If no tag is found, the image is returned without title and description.
        const std::size_t svg_tag = svg_.find("<svg");
        const std::size_t tag_end = svg_tag == std::string::npos ? std::string::npos : svg_.find('>', svg_tag);
        if (tag_end != std::string::npos) {
            svg_.insert(tag_end + 1,
                        "\n<title>" + xml_escaped(title) + "</title>\n<desc>" + xml_escaped(description) + "</desc>");
        }
        // The text is moved out, so finish is the last call on a canvas and is made once.
        return std::move(svg_);
    }

private:
    ImageFormat format_;
    std::string svg_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

std::string tick_label(double value, double step) {
    char text[48];
    // Enough decimals to tell neighbouring ticks apart: step 0.5 gives ceil(0.301) = 1, step 0.02
    // gives ceil(1.699) = 2.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A step of 1, 2 or 5 times a power of ten giving about five ticks over the range.
double nice_step(double range) {
    // Range 80 gives rough 16 and power 10, so the step is 20; range 37 gives rough 7.4 and power
    // 1, where even 5 is too small, so the step is 10. An infinite range gives no finite step, so
    // the callers check what they make of it.
    const double rough = range / 5;
    const double power = std::pow(10, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * power >= rough) return m * power;
    }
    return 10 * power;
}

// An unverified bar: pale diagonal stripes over its colour, which read as "not to be trusted" at a glance in any
// of the palette's hues.
constexpr Colour unverified_red = {0.75, 0.0, 0.0};
void hatch(Canvas& page, double x, double y, double width, double height) {
    // Written as a negated comparison so that NaN returns as well. The width can be negative here:
    // the caller takes 2 off the bar's width, and many narrow bars leave less than that.
    if (!(width > 0) || !(height > 0)) return;
    cairo_t* cr = page.cr();
    cairo_save(cr);
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.65);
    cairo_set_line_width(cr, 2.5);
    // The stripes rise at 45 degrees, each moving right by the full height. Starting at -height
    // makes the first one end at the top left corner, so no part of the bar is left without
    // stripes; the clip trims what sticks out.
    for (double d = -height; d < width; d += 8) {
        cairo_move_to(cr, x + d, y + height);
        cairo_line_to(cr, x + d + height, y);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace

std::optional<ImageFormat> image_format_of(std::string_view path) {
    // A path shorter than four characters is taken whole and matches nothing. Only ASCII capitals
    // are lowered, so "chart.SVG" is accepted whatever the locale.
    std::string ending(path.substr(path.size() >= 4 ? path.size() - 4 : 0));
    for (char& c : ending) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (ending == ".svg") return ImageFormat::svg;
    if (ending == ".png") return ImageFormat::png;
    return std::nullopt;
}

std::optional<std::string> draw_bar_chart(const BarChart& chart, ImageFormat format, std::string& problem) {
    constexpr double title_height = 44;
    constexpr double legend_row = 20;
    constexpr double panel_height = 270;
    constexpr double plot_top = 34;  // within a panel, below its title
    constexpr double plot_height = 190;
    const double legend_height = legend_row * static_cast<double>(chart.series.size()) + 10;
    // Two series and three panels give 44 + 50 + 810 + 10 = 914.
    const double height = title_height + legend_height + panel_height * static_cast<double>(chart.panels.size()) + 10;
    Canvas page(format, height);
    cairo_t* cr = page.cr();

    // One log scale for every panel, whole decades, so modes compare by eye.
    double least = std::numeric_limits<double>::infinity();
    double most = 0;
    for (const BarPanel& panel : chart.panels) {
        for (const auto& group : panel.bars) {
            for (const std::optional<Bar>& bar : group) {
                // A logarithm needs a value above 0; the negated test also leaves out a NaN
                // median. The drawing loop skips bars by the same test, so a drawn bar has been
                // counted in the scale.
                if (!bar || !(bar->median > 0)) continue;
                // A low of 0 would send the logarithm to minus infinity, so the median stands in
                // for it.
                least = std::min(least, bar->low > 0 ? bar->low : bar->median);
                most = std::max(most, bar->high);
            }
        }
    }
    // With no bar to show, the axis still needs a usable range: one decade from 1 to 10.
    if (!(most > 0)) {
        least = 1;
        most = 10;
    }
    // The reference widens the range too, so that its line falls inside the plot instead of being
    // clamped to an edge.
    if (chart.reference > 0) {
        least = std::min(least, chart.reference);
        most = std::max(most, chart.reference);
    }
    const double decade_low = std::floor(std::log10(least));
    // Values from 30 to 450 give decades 1 to 3, an axis from 10 to 1000. When least and most are
    // both 100 the two roundings meet at 2, and the added 1 keeps y_of from dividing by zero.
    const double decade_high = std::max(decade_low + 1, std::ceil(std::log10(most)));
    // A linear scale runs from 0 to a whole step above the greatest value.
    const double step = nice_step(most);
    // A greatest value of 450 gives step 100 and an axis up to 500. The fallback of 1 keeps the
    // division in y_of defined when the step is unusable.
    const double linear_high = std::isfinite(step) && step > 0 ? std::ceil(most / step) * step : 1;
    const auto y_of = [&](double value, double top) {
        const double share =
            chart.linear ? value / linear_high : (std::log10(value) - decade_low) / (decade_high - decade_low);
        // y grows downwards, hence 1 - share. On an axis from 10 to 1000 the value 100 has share
        // 0.5 and lies 95 below top. The clamp holds anything beyond the axis at its edge.
        return top + plot_height * (1 - std::clamp(share, 0.0, 1.0));
    };

    std::vector<std::string> unverified;  // the bars the pixel proof found wrong, for the description
    page.grey(0);
    page.text(chart.title, page_width / 2, 28, 18, 0.5, 0, true);
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
        const double y = title_height + legend_row * static_cast<double>(s);
        // The bars use the same index into the palette, which is what ties a legend row to its
        // bars.
        page.colour(palette[s % palette_size]);
        cairo_rectangle(cr, margin_left, y + 3, 14, 14);
        cairo_fill(cr);
        page.grey(0);
        page.text(chart.series[s], margin_left + 22, y + 15, 13);
    }

    for (std::size_t p = 0; p < chart.panels.size(); ++p) {
        const BarPanel& panel = chart.panels[p];
        // The 1 guards against division by zero in a panel without tests; the same goes for the
        // series below.
        const double group_width = plot_width / static_cast<double>(std::max<std::size_t>(1, panel.tests.size()));
        // The bars share 80% of the group, leaving a tenth free on each side. Four tests and two
        // series give groups of 211.5 and bars of 84.6.
        const double bar_width = group_width * 0.8 / static_cast<double>(std::max<std::size_t>(1, chart.series.size()));
        const double top = title_height + legend_height + panel_height * static_cast<double>(p) + plot_top;
        const double bottom = top + plot_height;
        page.grey(0);
        page.text(panel.title, margin_left + plot_width / 2, top - 12, 15, 0.5, 0, true);

        // Grid: each step from 0 on a linear scale; each decade, with 2 and 5 between when there are few decades.
        for (int k = 0; chart.linear && k <= static_cast<int>(std::round(linear_high / step)) && k <= 50; ++k) {
            // Multiplied afresh for each line rather than summed, so rounding errors do not build
            // up along the axis.
            const double value = step * k;
            const double y = y_of(value, top);
            page.grey(0.85);
            page.line(margin_left, y, margin_left + plot_width, y, 1);
            page.grey(0.2);
            page.text(tick_label(value, step), margin_left - 6, y + 4, 11, 1);
        }
        for (double d = decade_low; !chart.linear && d <= decade_high; ++d) {
            for (const double m : {1.0, 2.0, 5.0}) {
                const double value = m * std::pow(10, d);
                // The lines at 2 and 5 are drawn for up to three decades and left out beyond that,
                // where they would crowd. The second test drops 20 and 50 above a top of 10, and
                // its small allowance keeps the top decade itself when rounding puts it a hair
                // over.
                if ((m != 1.0 && decade_high - decade_low > 3) || std::log10(value) > decade_high + 1e-9) continue;
                const double y = y_of(value, top);
                page.grey(m == 1.0 ? 0.75 : 0.9);
                page.line(margin_left, y, margin_left + plot_width, y, 1);
                page.grey(0.2);
                page.text(tick_label(value, 1), margin_left - 6, y + 4, 11, 1);
            }
        }
        page.grey(0);
        page.line(margin_left, top, margin_left, bottom, 1);
        page.line(margin_left, bottom, margin_left + plot_width, bottom, 1);
        // A turn of -pi/2 makes the words read upwards, and align 0.5 centres them on the middle
        // of the axis.
        page.text(chart.axis + (chart.linear ? "" : " (log)"), margin_left - 58, top + plot_height / 2, 12, 0.5,
                  -std::numbers::pi / 2);
        // Drawn before the bars, so the bars cover the line where they cross it.
        if (chart.reference > 0) {
            page.grey(0.3);
            page.line(margin_left, y_of(chart.reference, top), margin_left + plot_width, y_of(chart.reference, top),
                      1.5);
        }

        bool panel_unverified = false;
        for (std::size_t t = 0; t < panel.tests.size() && t < panel.bars.size(); ++t) {
            const double group_left = margin_left + group_width * static_cast<double>(t) + group_width * 0.1;
            for (std::size_t s = 0; s < panel.bars[t].size(); ++s) {
                const std::optional<Bar>& bar = panel.bars[t][s];
                // A missing bar leaves its slot empty: x comes from the series index, so the other
                // bars keep their places and colours.
                if (!bar || !(bar->median > 0)) continue;
                const double x = group_left + bar_width * static_cast<double>(s);
                const double y = y_of(bar->median, top);
                page.colour(palette[s % palette_size]);
                cairo_rectangle(cr, x + 1, y, bar_width - 2, bottom - y);
                cairo_fill(cr);
                // Hatched after the fill and before the whisker, so the stripes pale the bar but
                // not the whisker.
                if (bar->proof == ProofMark::unverified) hatch(page, x + 1, y, bar_width - 2, bottom - y);
                // A low of 0 has no place on the log scale, so such a bar gets no whisker.
                if (bar->high > bar->low && bar->low > 0) {  // the spread of the passes
                    const double centre = x + bar_width / 2;
                    page.grey(0.1);
                    page.line(centre, y_of(bar->low, top), centre, y_of(bar->high, top), 1.2);
                    page.line(centre - 3, y_of(bar->low, top), centre + 3, y_of(bar->low, top), 1.2);
                    page.line(centre - 3, y_of(bar->high, top), centre + 3, y_of(bar->high, top), 1.2);
                }
                if (bar->proof == ProofMark::unverified) {
                    // The smaller y is the higher point, so the mark clears both the bar and its
                    // whisker. For a bar that reaches the top of the plot, the max below holds the
                    // mark at top + 2 instead of letting it run into the panel's title.
                    const double above = std::min(y, bar->high > 0 ? y_of(bar->high, top) : y);
                    page.colour(unverified_red);
                    page.text("!", x + bar_width / 2, std::max(top + 2, above - 4), 15, 0.5, 0, true);
                    // The series by its name: a run's letter, or a machine's name, before the rest of its label.
                    const std::string series =
                        s < chart.series.size() ? chart.series[s].substr(0, chart.series[s].find("  ")) : "?";
                    // This list reaches the reader through the SVG's description, as panel, test
                    // and series. A label without two spaces in a row is named whole, because find
                    // then returns npos.
                    unverified.push_back(panel.title + " " + panel.tests[t] + " (" + series + ")");
                    // Kept per panel, so the caption explains the hatching only under panels that
                    // have some.
                    panel_unverified = true;
                }
            }
            page.grey(0);
            page.text(panel.tests[t], margin_left + group_width * (static_cast<double>(t) + 0.5), bottom + 18, 12, 0.5);
        }
        page.text(panel_unverified ? "test (bar: median of the passes; whisker: least to greatest; hatched, !: "
                                     "wrong pixels found by the pixel proof)"
                                   : "test (bar: median of the passes; whisker: least to greatest)",
                  margin_left + plot_width / 2, bottom + 38, 11, 0.5);
    }

    // Finish puts this text into an SVG only; for a PNG it is built and not used.
    std::string description = "Runs:";
    for (std::size_t s = 0; s < chart.series.size(); ++s) description += "\n" + chart.series[s];
    description += "\nModes:";
    for (const BarPanel& panel : chart.panels) description += " " + panel.title;
    description += "\nScale: " + chart.axis + (chart.linear ? ", linear" : ", log");
    if (!unverified.empty()) {
        description += "\nUnverified by the pixel proof (hatched, !):";
        for (const std::string& cell : unverified) description += "\n" + cell;
    }
    return page.finish(chart.title, description, problem);
}

std::optional<std::string> draw_line_chart(const LineChart& chart, ImageFormat format, std::string& problem) {
    constexpr double height = 440;
    constexpr double top = 60;
    constexpr double plot_height = 300;
    constexpr double bottom = top + plot_height;
    Canvas page(format, height);
    cairo_t* cr = page.cr();

    double least = std::numeric_limits<double>::infinity();
    double most = -least;
    for (const auto& passes : chart.passes) {
        for (const double v : passes) {
            // A NaN pass leaves both limits as they are: std::min and std::max keep their first
            // argument when the comparison is false.
            least = std::min(least, v);
            most = std::max(most, v);
        }
    }
    // Without any pass, least is still plus infinity and most minus infinity, so this test also
    // catches the empty chart.
    if (!(least <= most)) {
        least = 0;
        most = 1;
    }
    // Room of 8% on each side. When all passes are equal it is 5% of the value and at least 1, so
    // the range is never zero: passes all at 200 give a pad of 10 and an axis from 190 to 210.
    const double pad = most > least ? (most - least) * 0.08 : std::max(1.0, std::abs(most) * 0.05);
    double step = nice_step(most - least + 2 * pad);
    // Both ends move outwards to whole steps. Passes from 100 to 150 give pad 4, a range of 58 and
    // step 20, hence an axis from 80 to 160; it need not start at 0.
    double axis_low = std::floor((least - pad) / step) * step;
    double axis_high = std::ceil((most + pad) / step) * step;
    if (!std::isfinite(axis_low) || !std::isfinite(axis_high) || !(axis_high > axis_low)) {
        step = 1;  // rates beyond what a double can space out: an axis that at least draws
        axis_low = 0;
        axis_high = 1;
    }
    // Rounded because the quotient can fall just short of a whole number, and limited to 50 so
    // that a strange range cannot flood the page with lines.
    const auto steps = static_cast<int>(std::min(50.0, std::round((axis_high - axis_low) / step)));
    const auto y_of = [&](double v) { return top + plot_height * (1 - (v - axis_low) / (axis_high - axis_low)); };
    const std::size_t n = chart.medians.size();
    // By date when the times are known and differ, else evenly.
    const bool dated = chart.times.size() == n && n > 1 && chart.times.back() > chart.times.front();
    const auto x_of = [&](std::size_t i) {
        // A single run stands in the middle; it has no span to divide by.
        if (n <= 1) return margin_left + plot_width / 2;
        // Runs on days 0, 1 and 10 get shares 0, 0.1 and 1 by date but 0, 0.5 and 1 evenly. The
        // times are expected in ascending order, since the first and last are taken as the ends.
        const double share = dated ? (chart.times[i] - chart.times.front()) / (chart.times.back() - chart.times.front())
                                   : static_cast<double>(i) / static_cast<double>(n - 1);
        // The 60 units kept free at each end leave room for half of a label centred under the
        // first or last point.
        return margin_left + 60 + (plot_width - 120) * share;
    };

    page.grey(0);
    page.text(chart.title, page_width / 2, 30, 18, 0.5, 0, true);
    for (int k = 0; k <= steps; ++k) {
        const double v = axis_low + step * k;
        page.grey(0.85);
        page.line(margin_left, y_of(v), margin_left + plot_width, y_of(v), 1);
        page.grey(0.2);
        page.text(tick_label(v, step), margin_left - 6, y_of(v) + 4, 11, 1);
    }
    page.grey(0);
    page.line(margin_left, top, margin_left, bottom, 1);
    page.line(margin_left, bottom, margin_left + plot_width, bottom, 1);
    page.text("M pixels per second", margin_left - 62, top + plot_height / 2, 12, 0.5, -std::numbers::pi / 2);
    page.text(dated ? "date (dots: passes; line: median of each run's passes)"
                    : "run (dots: passes; line: median of each run's passes)",
              margin_left + plot_width / 2, bottom + 62, 12, 0.5);

    // Labels, a line or two each, centred under their points and far enough apart to read.
    const std::size_t every =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<double>(n) * 130 / plot_width)));
    for (std::size_t i = 0; i < n; ++i) {
        // Each label is allowed 130 units: ten runs need 1300 of the 846 there are, so every
        // second one is labelled. The points themselves are all drawn.
        if (i % every == 0 && i < chart.x_labels.size()) {
            page.grey(0.2);
            std::string_view label = chart.x_labels[i];
            for (double y = bottom + 16; !label.empty(); y += 14) {
                const std::size_t end = std::min(label.find('\n'), label.size());
                page.text(label.substr(0, end), x_of(i), y, 10, 0.5);
                // The last line has no line end after it, so end + 1 would pass the end of the
                // view; the min empties it instead, which ends the loop.
                label.remove_prefix(std::min(end + 1, label.size()));
            }
        }
        // Partly transparent, so passes that lie close together show as a darker spot.
        page.colour(palette[0], 0.35);
        // The loop counts medians, so passes must hold an entry, possibly empty, for each of them.
        for (const double v : chart.passes[i]) {
            cairo_arc(cr, x_of(i), y_of(v), 2.5, 0, 2 * std::numbers::pi);
            // Each dot is filled before the next begins; arcs left in one path would be joined by
            // lines.
            cairo_fill(cr);
        }
    }
    page.colour(palette[0]);
    cairo_set_line_width(cr, 2);
    // One path through all the medians, stroked once, so the segments meet in proper joins.
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) {
            cairo_move_to(cr, x_of(i), y_of(chart.medians[i]));
        } else {
            cairo_line_to(cr, x_of(i), y_of(chart.medians[i]));
        }
    }
    cairo_stroke(cr);
    // The median dots come after the stroke, which has cleared the path, and so lie on top of the
    // line.
    for (std::size_t i = 0; i < n; ++i) {
        cairo_arc(cr, x_of(i), y_of(chart.medians[i]), 3.5, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
    }

    std::string description = "Runs:";
    for (std::size_t i = 0; i < n; ++i) {
        // A label of two lines keeps its line end here, and xml_escaped lets it through.
        description += "\n" + (i < chart.x_labels.size() ? chart.x_labels[i] : std::string()) + ": " +
                       format_rate(chart.medians[i]);
    }
    return page.finish(chart.title, description, problem);
}

}  // namespace results
