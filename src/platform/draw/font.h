// Our stroke font: printable ASCII as polylines on a 7 x 11 point grid.
#pragma once

namespace font {

// Grid points: x 0..6 from the left; y 0 is the cap and ascender top, 3 the
// x-height, 8 the baseline and 10 the bottom of the descenders. draw_text maps
// the grid into a margin inside the cell, so neighbouring glyphs never touch.
constexpr int grid_columns = 7;
constexpr int grid_rows = 11;
constexpr int baseline_row = 8;

constexpr char first_glyph = ' ';
constexpr char last_glyph = '~';

// One string per character from ' ' to '~'. A point is two characters, its x
// ('0'..'6') and its y ('0'..'9', 'a' for 10); consecutive points are joined by
// a stroke and a blank lifts the pen. A lone point draws one dot.
// One glyph a row, its character in the comment beside it.
// clang-format off
constexpr const char* glyphs[] = {
    "",                                    // (space)
    "3035 3738",                           // !
    "2022 4042",                           // "
    "2127 4147 0363 0565",                 // #
    "625111020314546566571706 3038",       // $
    "0860 0020220200 4666684846",          // %
    "681311203041420507183865",            // &
    "3032",                                // '
    "40222648",                            // (
    "20424628",                            // )
    "3236 1355 1553",                      // *
    "3236 1454",                           // +
    "373829",                              // ,
    "1454",                                // -
    "3738",                                // .
    "1850",                                // /
    "105061675818070110 1751",             // 0
    "123038 1858",                         // 1
    "01105061630868",                      // 2
    "01105061635424 546567581807",         // 3
    "48400666",                            // 4
    "600003536467581807",                  // 5
    "50200207185867655404",                // 6
    "006028",                              // 7
    "14030110506163541405071858676554",    // 8
    "64140301105061664818",                // 9
    "3334 3738",                           // :
    "3334 373829",                         // ;
    "511457",                              // <
    "1353 1555",                           // =
    "115417",                              // >
    "01105061623435 3738",                 // ?
    "422225556461501001071868 4245",       // @
    "083068 1555",                         // A
    "08005061635404 5465675808",           // B
    "6150100107185867",                    // C
    "00406266480800",                      // D
    "60000868 0444",                       // E
    "600008 0444",                         // F
    "61501001071858676434",                // G
    "0008 6068 0464",                      // H
    "1050 3038 1858",                      // I
    "606758180706",                        // J
    "0008 6006 2468",                      // K
    "000868",                              // L
    "0800356068",                          // M
    "08006860",                            // N
    "105061675818070110",                  // O
    "08005061635404",                      // P
    "105061675818070110 3569",             // Q
    "08005061635404 3468",                 // R
    "615010010314546567581807",            // S
    "0060 3038",                           // T
    "000718586760",                        // U
    "003860",                              // V
    "0018345860",                          // W
    "0068 6008",                           // X
    "003460 3438",                         // Y
    "00600868",                            // Z
    "40202848",                            // [
    "1058",                                // backslash
    "20404828",                            // ]
    "133053",                              // ^
    "0a6a",                                // _
    "2041",                                // `
    "13536468 65150607185867",             // a
    "0008 0413536467581807",               // b
    "6453130407185867",                    // c
    "6068 6453130407185867",               // d
    "05656453130407185867",                // e
    "6150302128 0353",                     // f
    "63695a1a09 6453130407185867",         // g
    "0008 0413536468",                     // h
    "233338 1858 3031",                    // i
    "3343493a1a09 4041",                   // j
    "0008 6306 2568",                      // k
    "203038 1858",                         // l
    "0308 0413233438 3443536468",          // m
    "0308 0413536468",                     // n
    "135364675818070413",                  // o
    "030a 0413536467581807",               // p
    "636a 6453130407185867",               // q
    "0308 05235364",                       // r
    "64531304155667581807",                // s
    "2027385867 0353",                     // t
    "0307185867 6368",                     // u
    "033863",                              // v
    "0318355863",                          // w
    "0368 6308",                           // x
    "0338 63381a",                         // y
    "03630868",                            // z
    "403021231425273848",                  // {
    "303a",                                // |
    "203041435445473828",                  // }
    "051424455564",                        // ~
};
// clang-format on

constexpr int glyph_count = last_glyph - first_glyph + 1;
static_assert(sizeof glyphs / sizeof glyphs[0] == glyph_count, "one string per printable character");

// The grid value of one coordinate character, or -1 when it is not one.
constexpr int coordinate(char c, int limit) {
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : -1;
    return v < limit ? v : -1;
}

// Every string is blank-separated runs of whole points inside the grid.
constexpr bool well_formed(const char* s) {
    int run = 0;
    for (; *s != '\0'; ++s) {
        if (*s == ' ') {
            if (run == 0 || run % 2 != 0) return false;
            run = 0;
            continue;
        }
        if (coordinate(*s, run % 2 == 0 ? grid_columns : grid_rows) < 0) return false;
        ++run;
    }
    return run % 2 == 0;
}

constexpr bool all_well_formed() {
    for (const char* g : glyphs)
        if (!well_formed(g)) return false;
    return true;
}
static_assert(all_well_formed(), "a glyph string holds a stray character or a half point");

}  // namespace font
