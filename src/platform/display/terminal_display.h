// What tests and benchmarks reach of the terminal display: how it reads the terminal, how it lays out the picture.
#pragma once

#include <memory>
#include <string_view>

#include "platform/display/display.h"

namespace terminal_display {

enum class Graphics { symbols, sixel, kitty };
enum class Colours { truecolor, indexed256, indexed16, indexed8 };
// The symbols a picture is drawn with: upper and lower half blocks only; the
// block elements; those and the sextants.
enum class Symbols { half, block, sextant };

struct Capabilities {
    Graphics graphics = Graphics::symbols;
    Colours colours = Colours::indexed16;
    Symbols symbols = Symbols::sextant;
    bool worth_asking = false;  // whether to ask the terminal for sixel or kitty graphics
    // The largest sixel graphic the terminal draws, in pixels; 0 when it did
    // not say (then xterm's default, default_sixel_limit, is kept to).
    int sixel_width = 0;
    int sixel_height = 0;
};

inline constexpr int default_sixel_limit = 1000;

// From TERM, COLORTERM and PIXTIMER_TERMINAL_SYMBOLS (each may be null). A
// pinned symbol set (half, block, sextant) also leaves pixel graphics out.
Capabilities capabilities_for(const char* term, const char* colorterm, const char* symbols);

// The kitty graphics query, the largest sixel graphic (XTSMGRAPHICS), then
// DA1, which every terminal answers: its answer ends the wait.
inline constexpr std::string_view graphics_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1;0S\x1b[c";

struct Answers {
    bool complete = false;  // DA1 answered
    Graphics graphics = Graphics::symbols;
    int sixel_width = 0;  // the largest sixel graphic, when the terminal told it
    int sixel_height = 0;
};
Answers read_answers(std::string_view bytes);

// Sends graphics_query on out_fd and reads the answers from standard input
// (raw for the while) until they are complete or timeout_ms have passed (an
// answer that has begun to come is read to its end, a second at most);
// symbols when nothing useful comes. The bytes that came are left out of the
// key waits, and what comes later the keyboard throws away.
Answers query_graphics(int out_fd, int timeout_ms);

// Where the picture goes on a terminal of columns x rows cells, with the
// status line under it.
struct Layout {
    int columns = 0;  // the picture in cells; 0 x 0 when the terminal is too small
    int rows = 0;
    int left = 0;  // its top left cell, from 0
    int top = 0;
    int status_row = 0;
    int status_width = 0;
    bool operator==(const Layout&) const = default;
};
// The smallest terminal that gets a picture; a smaller one shows the status line alone.
inline constexpr int min_columns = 40;
inline constexpr int min_rows = 12;
// cell_aspect: a cell's width over its height (about 0.5).
Layout layout_for(int columns, int rows, int width, int height, double cell_aspect);

// A graphic's layout scaled down to keep within the largest graphic the
// terminal draws (max_width x max_height pixels, cells of cell_width x
// cell_height), centred again with the status line under it; 0 x 0 when what
// is left is too small to be worth a picture (symbols are drawn instead).
Layout fit_graphic(const Layout& layout, int cell_width, int cell_height, int max_width, int max_height);

// A symbol picture samples the screen at this many points per cell each way,
// chafa's own cell size, so that chafa takes the samples without scaling them
// again and a cell's colours are plain averages of its samples.
inline constexpr int samples_per_cell = 8;
// The screen coordinate (0 .. size-1) of sample i of n across it: the pixel
// under the sample's centre.
constexpr int sample_at(int i, int n, int size) { return static_cast<int>((2LL * i + 1) * size / (2LL * n)); }

// A terminal display on out_fd (a terminal) with these capabilities.
std::unique_ptr<Display> make_display(int out_fd, const Capabilities& caps);

}  // namespace terminal_display
