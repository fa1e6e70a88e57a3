// What a user of the X server sees, for the window tests: windows by title,
// their pixels, the close button. Xlib stays inside x_client.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XClient {
public:
    XClient();  // connects to $DISPLAY
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return x_ != nullptr; }

    // The top-level window with this title (or this title, " - " and the
    // run's status), 0 when there is none.
    unsigned long find(const std::string& title);
    std::string title(unsigned long window);
    bool viewable(unsigned long window);
    void size(unsigned long window, int* width, int* height);

    // The window's pixels as 0x00RRGGBB, row by row (empty on failure).
    std::vector<uint32_t> pixels(unsigned long window, int width, int height);

    // Another window opened over this one's top-left width x height and
    // closed again: X asks the window to draw that part again.
    void cover(unsigned long window, int width, int height);

    // What a window manager sends when the close button is pressed.
    void press_close(unsigned long window);

private:
    void* x_;
};
