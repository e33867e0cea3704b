// Presses a window's close button the way a window manager does: sends WM_DELETE_WINDOW to
// the top-level window with the given title. The end-to-end tests run under Xvfb with no
// window manager, so nothing else would.
//
//     close_window TITLE        exits 0 once sent, 1 when no such window exists

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Lets unique_ptr close the connection on each return path of main.
struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME through XFetchName. A window
// with neither gives an empty string.
std::string titleOf(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length 1024 counts 32-bit units, so at most 4096 bytes of the title are read.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

} // namespace

int main(int argc, char** argv) {
    // The title must arrive as one argument, so one with spaces needs quoting.
    if (argc != 2) {
        std::fputs("usage: close_window TITLE\n", stderr);
        return 2;
    }
    std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fputs("close_window: cannot open the display\n", stderr);
        return 1;
    }
    Window root = DefaultRootWindow(display.get());
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Lists only the root's direct children. That is enough here because no window manager puts
    // application windows inside frames of its own.
    if (XQueryTree(display.get(), root, &root, &parent, &children, &count) == 0) {
        return 1;
    }
    Window target = 0;
    // Stops at the first exact match; children come in stacking order from the bottom, so the
    // lowest of several equal titles is chosen.
    for (unsigned int i = 0; i < count && target == 0; ++i) {
        if (titleOf(display.get(), children[i]) == argv[1]) {
            target = children[i];
        }
    }
    // The list belongs to the caller and is null when the root has no children.
    if (children != nullptr) {
        XFree(children);
    }
    if (target == 0) {
        std::fprintf(stderr, "close_window: no window titled %s\n", argv[1]);
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    // The receiver recognises a close request by this message type, with the WM_DELETE_WINDOW atom
    // in the first data slot and a timestamp in the second.
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display.get(), target, False, NoEventMask, &event);
    // XSendEvent only queues the request; the flush writes it out.
    XFlush(display.get());
    return 0;
}
