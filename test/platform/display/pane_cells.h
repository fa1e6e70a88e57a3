// A tmux pane captured with its escapes (capture-pane -p -e), cell by cell:
// its characters (UTF-8) and the SGR colours tmux writes. Shared by the
// terminal tests and docs/render_capture.cpp, which draws such a capture.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace pane_cells {

// -1: the terminal's default colour; else 0x00RRGGBB (24-bit colours as they
// are, palette colours as the caller's table gives them).
struct Cell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
};

// palette(n): the colour of palette index n (0-255; 0-15 also for the basic
// SGR colours 30-37, 40-47, 90-97 and 100-107).
template <class Palette>
std::vector<std::vector<Cell>> parse(const std::string& capture, Palette palette) {
    std::vector<std::vector<Cell>> rows;
    std::istringstream in(capture);
    for (std::string line; std::getline(in, line);) {
        std::vector<Cell> row;
        int fg = -1, bg = -1;
        bool reverse = false;
        for (size_t i = 0; i < line.size();) {
            const auto byte = static_cast<unsigned char>(line[i]);
            if (byte == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
                size_t end = i + 2;
                while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';'))
                    ++end;
                if (end < line.size() && line[end] == 'm') {
                    std::vector<int> p;
                    std::stringstream list(line.substr(i + 2, end - i - 2));
                    for (std::string n; std::getline(list, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
                    if (p.empty()) p.push_back(0);
                    for (size_t k = 0; k < p.size(); ++k) {
                        const int v = p[k];
                        if (v == 0)
                            fg = bg = -1, reverse = false;
                        else if (v == 7)
                            reverse = true;
                        else if (v == 27)
                            reverse = false;
                        else if (v == 39)
                            fg = -1;
                        else if (v == 49)
                            bg = -1;
                        else if (v >= 30 && v <= 37)
                            fg = palette(v - 30);
                        else if (v >= 40 && v <= 47)
                            bg = palette(v - 40);
                        else if (v >= 90 && v <= 97)
                            fg = palette(v - 90 + 8);
                        else if (v >= 100 && v <= 107)
                            bg = palette(v - 100 + 8);
                        else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                            (v == 38 ? fg : bg) = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
                            k += 4;
                        } else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                            (v == 38 ? fg : bg) = palette(p[k + 2]);
                            k += 2;
                        }
                    }
                }
                i = end + 1;
                continue;
            }
            char32_t ch = byte;
            size_t length = 1;
            if (byte >= 0xF0)
                ch = byte & 0x07, length = 4;
            else if (byte >= 0xE0)
                ch = byte & 0x0F, length = 3;
            else if (byte >= 0xC0)
                ch = byte & 0x1F, length = 2;
            for (size_t k = 1; k < length && i + k < line.size(); ++k)
                ch = ch << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
            i += length;
            row.push_back(reverse ? Cell{ch, bg, fg} : Cell{ch, fg, bg});
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace pane_cells
