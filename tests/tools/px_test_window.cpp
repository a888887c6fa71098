// A window of another process for the X11 tests and benchmarks.
//
//   px_test_window [--display :N] [--geometry WxH+X+Y] [--type
//   normal|dialog|dock|desktop|utility|notification]
//                  [--strut bottom|left|right|top:N] [--fullscreen] [--title TEXT] [--opacity 0..1]
//                  [--no-pid] [--shadow L,R,T,B] [--undecorated] [--override-redirect] [--desktop N]
//                  [--minimize] [--color RRGGBB]
//
// Prints its window id (decimal) on a line of its own once the window is mapped, then stays until
// it is killed or the X server goes away.
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Creates one X11 window whose look and window manager hints come from the command line, announces
// its id on stdout and then idles. Arguments are parsed first, then the connection opens, and the
// helpers below all work through this one global, so none may run before main has set it. The
// properties are written before the window is mapped, so that a window manager finds them when it
// first handles the window. The id is printed after a round trip to the server, and the event loop
// then keeps the process, and with it the window, alive.
xcb_connection_t* conn = nullptr;

// Interns the name, creating the atom if the server lacks it (only_if_exists is 0), so
// XCB_ATOM_NONE comes back only when no reply arrives. Each call waits for a round trip.
xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Format 32 makes the length a count of values, not bytes: four struts are sent as 4, not 16.
void setCardinals(xcb_window_t w, const char* prop, const std::vector<std::uint32_t>& v) {
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, atom(prop), XCB_ATOM_CARDINAL, 32, v.size(),
                        v.data());
}

void setAtoms(xcb_window_t w, const char* prop, const std::vector<xcb_atom_t>& v) {
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, atom(prop), XCB_ATOM_ATOM, 32, v.size(), v.data());
}

// A property that is absent still gives a reply, but one with length 0. One 32-bit window id is 4
// bytes, so that is the least that counts as a yes.
bool windowManagerRuns(xcb_window_t root) {
    auto* r = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    bool yes = r && xcb_get_property_value_length(r) >= 4;
    std::free(r);
    return yes;
}

// Does not return, so callers need no branch of their own after a bad argument. Exit code 2 marks
// bad arguments, 1 a missing X server.
[[noreturn]] void usage(const char* what) {
    std::fprintf(stderr, "px_test_window: bad argument %s\n", what);
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    std::string display, type = "normal", title = "px test window", strutSide;
    int w = 400, h = 300, x = 100, y = 100;
    std::uint32_t strut = 0, color = 0x3366aa;
    bool fullscreen = false, noPid = false, undecorated = false, overrideRedirect = false, minimize = false;
    // Negative means not given, here and for desktop, because 0 is a valid value for both.
    double opacity = -1;
    long desktop = -1;
    std::vector<std::uint32_t> shadow;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the option's value and moves the loop's own i past it, so the value is not read as
        // an option in turn.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(a.c_str());
            return argv[++i];
        };
        if (a == "--display")
            display = next();
        else if (a == "--geometry") {
            auto g = next();
            // The signs belong to the offsets: in "400x300+10-5" the last two %d read +10 and -5.
            // All four numbers are required, so "400x300" alone is refused.
            if (std::sscanf(g.c_str(), "%dx%d%d%d", &w, &h, &x, &y) != 4)
                usage(g.c_str());
        } else if (a == "--type")
            type = next();
        else if (a == "--strut") {
            auto s = next();
            auto colon = s.find(':');
            if (colon == std::string::npos)
                usage(s.c_str());
            // "bottom:48" has its colon at 6, giving the side "bottom" and a strut of 48. The
            // side's name is checked only when the properties are written.
            strutSide = s.substr(0, colon);
            strut = std::uint32_t(std::atoi(s.c_str() + colon + 1));
        } else if (a == "--fullscreen")
            fullscreen = true;
        else if (a == "--title")
            title = next();
        else if (a == "--opacity")
            opacity = std::atof(next().c_str());
        else if (a == "--no-pid")
            noPid = true;
        else if (a == "--shadow") {
            auto s = next();
            unsigned l, r, t, b;
            if (std::sscanf(s.c_str(), "%u,%u,%u,%u", &l, &r, &t, &b) != 4)
                usage(s.c_str());
            // "0,0,0,0" still fills the vector with four values, so the property is written; only
            // leaving the option out keeps it empty.
            shadow = {l, r, t, b};
        } else if (a == "--undecorated")
            undecorated = true;
        else if (a == "--override-redirect")
            overrideRedirect = true;
        else if (a == "--desktop")
            desktop = std::atol(next().c_str());
        else if (a == "--minimize")
            minimize = true;
        else if (a == "--color")
            color = std::uint32_t(std::strtoul(next().c_str(), nullptr, 16));
        else
            usage(a.c_str());
    }

    // A null name makes xcb use the DISPLAY variable. xcb_connect reports failure through the
    // connection's error state, not through a null pointer.
    conn = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(conn)) {
        std::fprintf(stderr, "px_test_window: no X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    xcb_window_t root = screen->root;
    bool wm = windowManagerRuns(root);
    if (fullscreen && !wm) {
        // nobody will resize it: be as large as the screen from the start
        x = y = 0;
        // Replaces the size from --geometry before the window is created, so the struts and size
        // hints further down use the new values too.
        w = screen->width_in_pixels;
        h = screen->height_in_pixels;
    }

    xcb_window_t win = xcb_generate_id(conn);
    // The values must stand in ascending order of their mask bits: back pixel, override-redirect,
    // event mask. Another order would assign them to the wrong attributes.
    std::uint32_t values[] = {color, std::uint32_t(overrideRedirect), XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, win, root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);

    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        title.size(), title.data());
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(),
                        title.data());
    if (!noPid)
        setCardinals(win, "_NET_WM_PID", {std::uint32_t(getpid())});
    // "dock" becomes _NET_WM_WINDOW_TYPE_DOCK; the prefix is upper case already, so converting the
    // whole string leaves it as it is.
    std::string typeAtom = "_NET_WM_WINDOW_TYPE_" + type;
    for (auto& ch : typeAtom)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    setAtoms(win, "_NET_WM_WINDOW_TYPE", {atom(typeAtom.c_str())});
    if (fullscreen)
        setAtoms(win, "_NET_WM_STATE", {atom("_NET_WM_STATE_FULLSCREEN")});
    // Scales 0..1 to the full 32-bit range: 1 gives 4294967295, 0.5 gives 2147483647 after
    // truncation.
    if (opacity >= 0)
        setCardinals(win, "_NET_WM_WINDOW_OPACITY", {std::uint32_t(opacity * 0xFFFFFFFFu)});
    if (!shadow.empty())
        setCardinals(win, "_GTK_FRAME_EXTENTS", shadow);
    if (desktop >= 0)
        setCardinals(win, "_NET_WM_DESKTOP", {std::uint32_t(desktop)});
    if (!strutSide.empty()) {
        // Entries 0 to 3 are the widths for left, right, top and bottom, followed by a start and
        // end pair for each side. The end is inclusive: "bottom:40" with x 0 and w 1920 sets [3]
        // to 40, [10] to 0 and [11] to 1919.
        std::vector<std::uint32_t> partial(12, 0);
        std::vector<std::uint32_t> plain(4, 0);
        if (strutSide == "left")
            partial[0] = plain[0] = strut, partial[4] = y, partial[5] = y + h - 1;
        else if (strutSide == "right")
            partial[1] = plain[1] = strut, partial[6] = y, partial[7] = y + h - 1;
        else if (strutSide == "top")
            partial[2] = plain[2] = strut, partial[8] = x, partial[9] = x + w - 1;
        else if (strutSide == "bottom")
            partial[3] = plain[3] = strut, partial[10] = x, partial[11] = x + w - 1;
        else
            usage(strutSide.c_str());
        setCardinals(win, "_NET_WM_STRUT_PARTIAL", partial);
        setCardinals(win, "_NET_WM_STRUT", plain);
    }
    if (undecorated) {
        // Motif hints: flags = decorations, decorations = none
        std::uint32_t hints[5] = {2, 0, 0, 0, 0};
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, win, atom("_MOTIF_WM_HINTS"),
                            atom("_MOTIF_WM_HINTS"), 32, 5, hints);
    }
    // a position the user chose: the window manager keeps it
    xcb_size_hints_t size{};
    // The 1 marks the position as set by the user rather than by the program.
    xcb_icccm_size_hints_set_position(&size, 1, x, y);
    xcb_icccm_size_hints_set_size(&size, 1, w, h);
    xcb_icccm_set_wm_normal_hints(conn, win, &size);

    xcb_map_window(conn, win);
    if (minimize) {
        if (wm) {
            // Once a window is mapped, iconifying it is a request to the window manager. It goes
            // to the root with the substructure masks, which is where a window manager listens.
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = win;
            ev.type = atom("WM_CHANGE_STATE");
            ev.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
            xcb_send_event(conn, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&ev));
        } else {
            setAtoms(win, "_NET_WM_STATE", {atom("_NET_WM_STATE_HIDDEN")});
        }
    }
    // a round trip: everything above has reached the server
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    std::printf("%u\n", win);
    // Stdout to a pipe is block buffered and the loop below does not end by itself, so without the
    // flush a reader would wait for the id.
    std::fflush(stdout);

    // Discards the expose events asked for above, as well as errors from unchecked requests. A
    // null event means the connection is gone, which ends the program.
    while (xcb_generic_event_t* e = xcb_wait_for_event(conn))
        std::free(e);
    xcb_disconnect(conn);
    return 0;
}
