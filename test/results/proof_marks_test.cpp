// The pixel proof's marks in the results program: a cell's mark from its
// record, two cells' combined mark, a run's from its end object, and the
// charts' mark of an unverified bar.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chart.h"
#include "proof_marks.h"

namespace {

using results::ProofMark;

TEST(ProofMarks, ACellIsVerifiedOnlyWhenItsRecordSaysSo) {
    const struct {
        bool present;
        std::optional<bool> verified;
        ProofMark mark;
    } cases[] = {
        {false, std::nullopt, ProofMark::not_checked},  // a record from before the proof, or checks off
        {true, true, ProofMark::verified},
        {true, false, ProofMark::unverified},
        {true, std::nullopt, ProofMark::unverified},  // a proof object that does not say it was verified
    };
    for (const auto& c : cases) EXPECT_EQ(results::proof_mark(c.present, c.verified), c.mark);
    EXPECT_STREQ(results::proof_mark_text(ProofMark::not_checked), "not checked");
}

TEST(ProofMarks, TwoCellsAreVerifiedOnlyWhenBothAre) {
    const ProofMark v = ProofMark::verified, u = ProofMark::unverified, n = ProofMark::not_checked;
    EXPECT_EQ(results::combined(v, v), v);
    EXPECT_EQ(results::combined(v, n), n);
    EXPECT_EQ(results::combined(n, v), n);
    EXPECT_EQ(results::combined(u, v), u);
    EXPECT_EQ(results::combined(n, u), u);
}

TEST(ProofMarks, ARunIsVerifiedThroughoutOnlyWhenNoCheckedTestFailed) {
    EXPECT_EQ(results::run_proof_text(36, 0), "verified throughout (36 tests)");
    EXPECT_EQ(results::run_proof_text(36, 2), "unverified: 2 of 36 tests");
    EXPECT_EQ(results::run_proof_text(1, 0), "verified throughout (1 test)");
    EXPECT_EQ(results::run_proof_text(std::nullopt, std::nullopt), "not checked");
    EXPECT_EQ(results::run_proof_text(0, 0), "not checked");
}

}  // namespace

namespace {

// A PNG's pixels as 0xRRGGBB, row by row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
};
Pixels pixels_of(const std::string& png) {
    struct Reader {
        const std::string& bytes;
        std::size_t at = 0;
    } reader{png};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto& r = *static_cast<Reader*>(closure);
            if (r.bytes.size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r.bytes.data() + r.at, length);
            r.at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    Pixels out;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        out.width = cairo_image_surface_get_width(surface);
        out.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, data + y * stride + x * 4, 4);
                out.rgb.push_back(pixel & 0xffffff);
            }
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

// Two runs over two tests; B's ellipse bar carries the given mark, every other bar is verified.
results::BarChart chart_with(ProofMark ellipse_of_b) {
    results::BarChart chart;
    chart.title = "marks";
    chart.series = {"A  one", "B  two"};
    results::BarPanel& panel = chart.panels.emplace_back();
    panel.title = "640 x 480 x 16 colours";
    panel.tests = {"Putimage", "Ellipse"};
    panel.bars = {{results::Bar{100, 95, 105, ProofMark::verified}, results::Bar{200, 190, 210, ProofMark::verified}},
                  {results::Bar{50, 45, 55, ProofMark::verified}, results::Bar{80, 75, 85, ellipse_of_b}}};
    return chart;
}

// The image's bytes; an SVG's without the number cairo gives each surface it makes.
std::string drawn(const results::BarChart& chart, results::ImageFormat format) {
    std::string problem;
    std::string image = results::draw_bar_chart(chart, format, problem).value_or("");
    EXPECT_FALSE(image.empty()) << problem;
    for (std::size_t at = 0; (at = image.find("id=\"surface", at)) != std::string::npos;) {
        at += std::string_view("id=\"surface").size();
        const std::size_t end = image.find('"', at);
        image.erase(at, end - at);
    }
    return image;
}

// A chart marks an unverified bar (hatched, a "!" above it, said in the SVG's description) and draws verified and
// not-checked bars as it always did.
TEST(ProofMarks, ChartsHatchAnUnverifiedBarAndLeaveTheOthersAsTheyWere) {
    using results::ImageFormat;
    for (const ImageFormat format : {ImageFormat::svg, ImageFormat::png}) {
        EXPECT_EQ(drawn(chart_with(ProofMark::verified), format), drawn(chart_with(ProofMark::not_checked), format));
        results::BarChart unmarked = chart_with(ProofMark::verified);
        for (auto& group : unmarked.panels[0].bars) {
            for (auto& bar : group) bar->proof = ProofMark::not_checked;
        }
        EXPECT_EQ(drawn(chart_with(ProofMark::verified), format), drawn(unmarked, format));
    }
    const std::string svg = drawn(chart_with(ProofMark::unverified), ImageFormat::svg);
    EXPECT_NE(svg.find("Unverified by the pixel proof (hatched, !):\n640 x 480 x 16 colours Ellipse (B)</desc>"),
              std::string::npos)
        << svg.substr(0, 600);
    EXPECT_EQ(drawn(chart_with(ProofMark::verified), ImageFormat::svg).find("Unverified"), std::string::npos);
    // Series named as the fleet's page names its machines: by the whole name, not its first letter.
    results::BarChart machines = chart_with(ProofMark::unverified);
    machines.series = {"alpha", "atlas"};
    EXPECT_NE(drawn(machines, ImageFormat::svg).find("640 x 480 x 16 colours Ellipse (atlas)</desc>"),
              std::string::npos);

    // Where B's verified ellipse bar is its solid colour, the unverified one shows pale stripes through it, and
    // nothing else of the picture moves: the differences lie in that bar's column, and the note under the panel.
    const Pixels plain = pixels_of(drawn(chart_with(ProofMark::verified), ImageFormat::png));
    const Pixels marked = pixels_of(drawn(chart_with(ProofMark::unverified), ImageFormat::png));
    ASSERT_EQ(plain.width, marked.width);
    ASSERT_EQ(plain.height, marked.height);
    const std::uint32_t b_colour = 0xe69e00;  // the second series' hue
    std::size_t striped = 0, solid_left = 0;
    int left = plain.width, right = 0, bottom_of_bars = 0;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * plain.width + x);
            if (plain.rgb[i] == b_colour && x > plain.width / 2) {
                const std::uint32_t m = marked.rgb[i];
                const bool pale = ((m >> 16) & 0xff) > 235 && ((m >> 8) & 0xff) > 200 && (m & 0xff) > 150;
                striped += pale ? 1 : 0;
                solid_left += m == b_colour ? 1 : 0;
                bottom_of_bars = std::max(bottom_of_bars, y);
            }
            if (plain.rgb[i] != marked.rgb[i] && y <= bottom_of_bars + 1) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // Stripes through the bar, not a bar painted over.
    EXPECT_GT(striped, (striped + solid_left) / 5);
    EXPECT_GT(solid_left, (striped + solid_left) / 3);
    EXPECT_GT(left, plain.width / 2);  // B's putimage bar and A's bars are as they were
    EXPECT_LT(right - left, plain.width / 4);
}

}  // namespace
