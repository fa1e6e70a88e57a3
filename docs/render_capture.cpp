// Renders a tmux pane captured with its escapes (capture-pane -p -e) as a PNG, cell by cell, for the README's pictures.
//
//   cmake --build --preset release --target render_capture    (built with the tree when cairo is found)
//   tmux capture-pane -p -e -t run > pane.txt && build/release/test/render_capture pane.txt picture.png
//
// The capture is read by the terminal tests' own parser (test/platform/display/pane_cells.h).
//
// Block elements and sextants are drawn as the rectangles they stand for (no
// font has to have them); other characters in DejaVu Sans Mono. Colours: the
// 24-bit ones as they are, the indexed ones from xterm's palette.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pane_cells.h"

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = 16;
constexpr int default_fg = 0xC0C0C0;
constexpr int default_bg = 0x000000;

int xterm_colour(int n) {
    static constexpr int basic[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                                      0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (n < 16) return basic[n];
    if (n < 232) {
        n -= 16;
        const int levels[6] = {0, 95, 135, 175, 215, 255};
        return levels[n / 36] << 16 | levels[n / 6 % 6] << 8 | levels[n % 6];
    }
    const int grey = 8 + 10 * (n - 232);
    return grey << 16 | grey << 8 | grey;
}

using pane_cells::Cell;

int fg_of(const Cell& cell) { return cell.fg >= 0 ? cell.fg : default_fg; }
int bg_of(const Cell& cell) { return cell.bg >= 0 ? cell.bg : default_bg; }

struct Box {
    double x0, y0, x1, y1;  // in the cell, 0 .. 1
};

// The foreground rectangles of a block element or sextant; false for any
// other character.
bool boxes_of(char32_t ch, std::vector<Box>* boxes) {
    boxes->clear();
    if (ch == U' ') return true;
    if (ch >= 0x1FB00 && ch <= 0x1FB3B) {
        // Sextants 1..62 without the two half blocks they would repeat (21, 42).
        int n = static_cast<int>(ch - 0x1FB00) + 1;
        if (n >= 21) ++n;
        if (n >= 42) ++n;
        for (int b = 0; b < 6; ++b)
            if (n & (1 << b)) boxes->push_back({(b % 2) * 0.5, (b / 2) / 3.0, (b % 2) * 0.5 + 0.5, (b / 2 + 1) / 3.0});
        return true;
    }
    if (ch < 0x2580 || ch > 0x259F) return false;
    const int c = static_cast<int>(ch - 0x2580);
    if (c == 0)
        boxes->push_back({0, 0, 1, 0.5});
    else if (c <= 8)
        boxes->push_back({0, 1 - c / 8.0, 1, 1});  // lower eighths to full
    else if (c <= 15)
        boxes->push_back({0, 0, (16 - c) / 8.0, 1});  // left seven eighths to one
    else if (c == 16)
        boxes->push_back({0.5, 0, 1, 1});
    else if (c <= 19) {
        // Shades: a share of the cell's rows.
        const int every = c == 17 ? 4 : c == 18 ? 2 : 4;
        for (int r = 0; r < cell_height; ++r)
            if ((c == 19) ? (r % every != 0) : (r % every == 0)) boxes->push_back({0, r / 16.0, 1, (r + 1) / 16.0});
    } else if (c == 20)
        boxes->push_back({0, 0, 1, 1 / 8.0});
    else if (c == 21)
        boxes->push_back({7 / 8.0, 0, 1, 1});
    else {
        // Quadrants: upper left, upper right, lower left, lower right.
        static constexpr int quads[10] = {4, 8, 1, 1 | 4 | 8, 1 | 8, 1 | 2 | 4, 1 | 2 | 8, 2, 2 | 4, 2 | 4 | 8};
        const int q = quads[c - 22];
        if (q & 1) boxes->push_back({0, 0, 0.5, 0.5});
        if (q & 2) boxes->push_back({0.5, 0, 1, 0.5});
        if (q & 4) boxes->push_back({0, 0.5, 0.5, 1});
        if (q & 8) boxes->push_back({0.5, 0.5, 1, 1});
    }
    return true;
}

void set_colour(cairo_t* cr, int rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

std::string utf8(char32_t ch) {
    std::string s;
    if (ch < 0x80)
        s += static_cast<char>(ch);
    else if (ch < 0x800)
        s += static_cast<char>(0xC0 | (ch >> 6)), s += static_cast<char>(0x80 | (ch & 0x3F));
    else if (ch < 0x10000)
        s += static_cast<char>(0xE0 | (ch >> 12)), s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
            s += static_cast<char>(0x80 | (ch & 0x3F));
    else
        s += static_cast<char>(0xF0 | (ch >> 18)), s += static_cast<char>(0x80 | ((ch >> 12) & 0x3F)),
            s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F)), s += static_cast<char>(0x80 | (ch & 0x3F));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s capture.txt picture.png\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string capture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<std::vector<Cell>> rows = pane_cells::parse(capture, xterm_colour);
    size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(columns) * cell_width,
                                                          static_cast<int>(rows.size()) * cell_height);
    cairo_t* cr = cairo_create(surface);
    set_colour(cr, default_bg);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    std::vector<Box> boxes;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const Cell& cell = rows[r][c];
            const double x = static_cast<double>(c * cell_width), y = static_cast<double>(r * cell_height);
            set_colour(cr, bg_of(cell));
            cairo_rectangle(cr, x, y, cell_width, cell_height);
            cairo_fill(cr);
            set_colour(cr, fg_of(cell));
            if (boxes_of(cell.ch, &boxes)) {
                for (const Box& b : boxes)
                    cairo_rectangle(cr, x + b.x0 * cell_width, y + b.y0 * cell_height, (b.x1 - b.x0) * cell_width,
                                    (b.y1 - b.y0) * cell_height);
                cairo_fill(cr);
            } else {
                cairo_move_to(cr, x, y + 12);
                cairo_show_text(cr, utf8(cell.ch).c_str());
            }
        }
    }
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
