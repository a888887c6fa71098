// A plain window of another process for the X11 tests: a solid colour at a given place.
// Prints "window <id>" once it is mapped, then "press <root x> <root y> <button>" for each
// click it receives, one line each, flushed at once. Ends when its connection closes or it
// is killed.
//
//   px_click_window X Y W H RRGGBB [NAME]
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s X Y W H RRGGBB [NAME]\n", argv[0]);
        return 2;
    }
    int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    std::uint32_t colour = std::uint32_t(std::strtoul(argv[5], nullptr, 16));
    std::string name = argc > 6 ? argv[6] : "px test window";

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    xcb_window_t win = xcb_generate_id(c);
    std::uint32_t values[] = {colour, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, x, y, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    // WM_NORMAL_HINTS with a user-given position and size, so a window manager keeps them.
    std::uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 4 | 8; // USPosition | USSize | PPosition | PSize
    hints[1] = x;
    hints[2] = y;
    hints[3] = w;
    hints[4] = h;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, hints);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, name.size(),
                        name.c_str());
    auto* pidAtom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    if (pidAtom) {
        std::uint32_t pid = std::uint32_t(getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(pidAtom);
    }
    xcb_map_window(c, win);
    xcb_flush(c);

    bool announced = false;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        switch (e->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            if (!announced) {
                announced = true;
                std::printf("window %u\n", win);
                std::fflush(stdout);
            }
            break;
        case XCB_BUTTON_PRESS: {
            auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
            std::printf("press %d %d %d\n", b->root_x, b->root_y, b->detail);
            std::fflush(stdout);
            break;
        }
        default:
            break;
        }
        std::free(e);
    }
    xcb_disconnect(c);
    return 0;
}
