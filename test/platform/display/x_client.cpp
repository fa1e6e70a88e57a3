// Xlib side of the window tests.
#include "x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
::Display* dpy(void* x) { return static_cast<::Display*>(x); }

// A request on a window that is changing (or gone) fails; the test sees an
// empty answer and asks again, where Xlib's own handler would end the program.
int x_error = 0;
// Xlib calls this for each protocol error, on whichever connection it arises. Only the latest code
// is kept, and pixels() alone reads it; the other methods go by what their Xlib calls return.
int note_error(::Display*, XErrorEvent* event) {
    x_error = event->error_code;
    return 0;
}
}  // namespace

// The error handler belongs to the whole process, not to this connection, and stays in place after
// the object is gone.
XClient::XClient() : x_(XOpenDisplay(nullptr)) { XSetErrorHandler(note_error); }

// x_ is null when the connection failed. The other methods hand it to Xlib unchecked, so ok() must
// be asked first.
XClient::~XClient() {
    if (x_ != nullptr) XCloseDisplay(dpy(x_));
}

unsigned long XClient::find(const std::string& title) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Looks at direct children of the root only, so a window that a window manager has put inside
    // a frame is not found.
    if (XQueryTree(dpy(x_), DefaultRootWindow(dpy(x_)), &root_return, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy(x_), children[i], &name) != 0 && name != nullptr) {
            // The window's title may carry the run's status after the mode.
            const std::string named = name;
            // rfind from position 0 is a prefix test: "run 1" matches "run 1 - done" but not "run
            // 10".
            if (named == title || named.rfind(title + " - ", 0) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::string XClient::title(unsigned long window) {
    char* name = nullptr;
    std::string text;
    if (XFetchName(dpy(x_), window, &name) != 0 && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

bool XClient::viewable(unsigned long window) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy(x_), window, &a) != 0 && a.map_state == IsViewable;
}

void XClient::size(unsigned long window, int* width, int* height) {
    XWindowAttributes a{};
    // A window that is gone reads as 0 x 0.
    if (XGetWindowAttributes(dpy(x_), window, &a) == 0) a.width = a.height = 0;
    *width = a.width;
    *height = a.height;
}

std::vector<uint32_t> XClient::pixels(unsigned long window, int width, int height) {
    std::vector<uint32_t> out;
    // Drops the code of any earlier failure, which would otherwise make a good image count as
    // failed.
    x_error = 0;
    // Waits for the server's reply, so an error is noted before the check below. The request fails
    // if the window is not viewable or has shrunk below width x height since it was measured.
    XImage* image = XGetImage(dpy(x_), window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr || x_error != 0) {
        if (image != nullptr) XDestroyImage(image);
        return out;
    }
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The mask drops what a server may leave above the 24 colour bits: 0xFF0000AA becomes
    // 0x0000AA.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return out;
}

void XClient::press_close(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy(x_), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy(x_), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window, whatever
    // events it selected.
    XSendEvent(dpy(x_), window, False, NoEventMask, &event);
    // No reply is awaited here, so without the flush the message could stay in Xlib's buffer.
    XFlush(dpy(x_));
}

void XClient::cover(unsigned long window, int width, int height) {
    ::Display* d = dpy(x_);
    int x = 0, y = 0;
    Window child;
    // The cover is a child of the root, so the window's own corner is needed in root coordinates.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // no window manager moves it
    attributes.background_pixel = 0x00FF00;
    const Window over =
        XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d, over);
    // Waits until the server has mapped the cover before it is destroyed; the second XSync does
    // the same for the removal, so the window is uncovered on return.
    XSync(d, False);
    XDestroyWindow(d, over);
    XSync(d, False);
}
