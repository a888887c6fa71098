/*
 * Wraps one xcb connection: it caches atoms, tracks the screen size and the primary monitor,
 * converts between root pixels and world coordinates, and hands server events to subscribers.
 * World space has its origin at the primary monitor's lower left corner and y pointing up. All
 * events leave the queue in handOn; the dispatch methods differ in whether it may read the socket.
 * It logs an error, or refreshes the geometry after a layout change, before it emits the event, so
 * subscribers convert with current values.
 */
#include "platform/linux/XConnection.h"

#include "kit/core/Log.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/screensaver.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

namespace px {

namespace {

// The core protocol's requests by major opcode (1 to 119, and 127).
constexpr std::array<const char*, 120> coreRequests = {nullptr,
                                                       "CreateWindow",
                                                       "ChangeWindowAttributes",
                                                       "GetWindowAttributes",
                                                       "DestroyWindow",
                                                       "DestroySubwindows",
                                                       "ChangeSaveSet",
                                                       "ReparentWindow",
                                                       "MapWindow",
                                                       "MapSubwindows",
                                                       "UnmapWindow",
                                                       "UnmapSubwindows",
                                                       "ConfigureWindow",
                                                       "CirculateWindow",
                                                       "GetGeometry",
                                                       "QueryTree",
                                                       "InternAtom",
                                                       "GetAtomName",
                                                       "ChangeProperty",
                                                       "DeleteProperty",
                                                       "GetProperty",
                                                       "ListProperties",
                                                       "SetSelectionOwner",
                                                       "GetSelectionOwner",
                                                       "ConvertSelection",
                                                       "SendEvent",
                                                       "GrabPointer",
                                                       "UngrabPointer",
                                                       "GrabButton",
                                                       "UngrabButton",
                                                       "ChangeActivePointerGrab",
                                                       "GrabKeyboard",
                                                       "UngrabKeyboard",
                                                       "GrabKey",
                                                       "UngrabKey",
                                                       "AllowEvents",
                                                       "GrabServer",
                                                       "UngrabServer",
                                                       "QueryPointer",
                                                       "GetMotionEvents",
                                                       "TranslateCoordinates",
                                                       "WarpPointer",
                                                       "SetInputFocus",
                                                       "GetInputFocus",
                                                       "QueryKeymap",
                                                       "OpenFont",
                                                       "CloseFont",
                                                       "QueryFont",
                                                       "QueryTextExtents",
                                                       "ListFonts",
                                                       "ListFontsWithInfo",
                                                       "SetFontPath",
                                                       "GetFontPath",
                                                       "CreatePixmap",
                                                       "FreePixmap",
                                                       "CreateGC",
                                                       "ChangeGC",
                                                       "CopyGC",
                                                       "SetDashes",
                                                       "SetClipRectangles",
                                                       "FreeGC",
                                                       "ClearArea",
                                                       "CopyArea",
                                                       "CopyPlane",
                                                       "PolyPoint",
                                                       "PolyLine",
                                                       "PolySegment",
                                                       "PolyRectangle",
                                                       "PolyArc",
                                                       "FillPoly",
                                                       "PolyFillRectangle",
                                                       "PolyFillArc",
                                                       "PutImage",
                                                       "GetImage",
                                                       "PolyText8",
                                                       "PolyText16",
                                                       "ImageText8",
                                                       "ImageText16",
                                                       "CreateColormap",
                                                       "FreeColormap",
                                                       "CopyColormapAndFree",
                                                       "InstallColormap",
                                                       "UninstallColormap",
                                                       "ListInstalledColormaps",
                                                       "AllocColor",
                                                       "AllocNamedColor",
                                                       "AllocColorCells",
                                                       "AllocColorPlanes",
                                                       "FreeColors",
                                                       "StoreColors",
                                                       "StoreNamedColor",
                                                       "QueryColors",
                                                       "LookupColor",
                                                       "CreateCursor",
                                                       "CreateGlyphCursor",
                                                       "FreeCursor",
                                                       "RecolorCursor",
                                                       "QueryBestSize",
                                                       "QueryExtension",
                                                       "ListExtensions",
                                                       "ChangeKeyboardMapping",
                                                       "GetKeyboardMapping",
                                                       "ChangeKeyboardControl",
                                                       "GetKeyboardControl",
                                                       "Bell",
                                                       "ChangePointerControl",
                                                       "GetPointerControl",
                                                       "SetScreenSaver",
                                                       "GetScreenSaver",
                                                       "ChangeHosts",
                                                       "ListHosts",
                                                       "SetAccessControl",
                                                       "SetCloseDownMode",
                                                       "KillClient",
                                                       "RotateProperties",
                                                       "ForceScreenSaver",
                                                       "SetPointerMapping",
                                                       "GetPointerMapping",
                                                       "SetModifierMapping",
                                                       "GetModifierMapping"};

// The core protocol's errors by code (1 to 17).
constexpr std::array<const char*, 18> coreErrors = {
    nullptr,       "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
    "BadCursor",   "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
    "BadColormap", "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};

// A few lines a minute: a run that makes many failing requests says so without filling the log.
constexpr int xErrorLinesPerMinute = 5;

// A steady clock, so that setting the system time neither stretches nor cuts short the logging
// minute.
double xErrorClock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

Result<std::shared_ptr<XConnection>> XConnection::open(const char* display) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even when it fails; the failure shows only in
    // xcb_connection_has_error, and the object must still be disconnected.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        // A null display makes xcb use $DISPLAY, so the message names that instead.
        const char* name = display ? display : std::getenv("DISPLAY");
        return fail("x11", 1,
                    std::string("cannot connect to the X server ") + (name ? name : "(no DISPLAY)"));
    }
    auto conn = std::shared_ptr<XConnection>(new XConnection(c, screenNumber));
    conn->displayName_ = display ? display : "";
    // The constructor leaves screen_ null when the number matches no screen. Returning here drops
    // the only reference, and the destructor disconnects.
    if (!conn->screen_)
        return fail("x11", 2, "the X server has no screen " + std::to_string(screenNumber));
    return conn;
}

// The connection is opened on the first call and kept until the process ends. A failed attempt is
// kept too: later calls return the same null pointer and do not try again.
std::shared_ptr<XConnection> XConnection::shared() {
    static std::shared_ptr<XConnection> conn = [] {
        auto r = open();
        return r ? *r : std::shared_ptr<XConnection>();
    }();
    return conn;
}

XConnection::XConnection(xcb_connection_t* c, int screenNumber) : c_(c), screenNumber_(screenNumber) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // xcb offers the screens only as a list, so the wanted one is found by counting: display
    // ":0.1" gives number 1, the second entry.
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber_) {
            screen_ = it.data;
            break;
        }
    }
    if (!screen_)
        return;
    primary_ = {0, 0, screen_->width_in_pixels, screen_->height_in_pixels};

    const auto* ext = xcb_get_extension_data(c_, &xcb_randr_id);
    if (ext && ext->present) {
        auto* v = xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 5), nullptr);
        // The monitor list came with RandR 1.5; with an older server the whole screen serves as
        // the primary monitor.
        hasRandr_ = v && (v->major_version > 1 || v->minor_version >= 5);
        std::free(v);
        if (hasRandr_) {
            // The server assigns extension event numbers at run time, so noteLayoutChange adds
            // this base to RandR's own codes.
            randrEventBase_ = ext->first_event;
            // Monitors can move or change mode without the screen changing size.
            xcb_randr_select_input(c_, root(),
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
        }
    }
    // Monitors set or deleted by a client (RandR 1.5) are announced only by a configure event of
    // the root window.
    selectRootEvents(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    // Read after the events are selected: a change that falls in between is then announced rather
    // than missed.
    refreshPrimaryMonitor();
}

// Disconnecting also ends the windows, cursors and grabs this client still holds, so whoever uses
// them must keep the connection alive.
XConnection::~XConnection() {
    if (c_)
        xcb_disconnect(c_);
}

// Polling this descriptor does not show events that xcb already took off the socket while it
// waited for a reply. Those sit in its queue until one of the dispatch methods runs.
int XConnection::fd() const {
    return xcb_get_file_descriptor(c_);
}

bool XConnection::broken() const {
    return xcb_connection_has_error(c_) != 0;
}

// Costs a round trip the first time a name is asked for and a map lookup afterwards. The server
// creates an atom that does not exist yet, so XCB_ATOM_NONE means the request failed; that result
// is not cached, and the next call asks again.
xcb_atom_t XConnection::atom(std::string_view name) {
    if (auto it = atoms_.find(name); it != atoms_.end())
        return it->second;
    auto* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(name.size()), name.data()), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    if (a != XCB_ATOM_NONE)
        atoms_.emplace(std::string(name), a);
    return a;
}

// Sends all requests before reading the first reply, so twenty new names cost about one round trip
// instead of twenty. Names that fail stay out of the cache and are left for atom() to ask again.
void XConnection::internAtoms(std::initializer_list<const char*> names) {
    std::vector<std::pair<std::string, xcb_intern_atom_cookie_t>> pending;
    for (const char* n : names) {
        std::string s(n);
        if (atoms_.count(s))
            continue;
        pending.emplace_back(s, xcb_intern_atom(c_, 0, s.size(), s.c_str()));
    }
    // Each cookie's reply is collected, even a failed one, since xcb would otherwise keep it.
    for (auto& [name, cookie] : pending) {
        auto* r = xcb_intern_atom_reply(c_, cookie, nullptr);
        if (r && r->atom != XCB_ATOM_NONE)
            atoms_[name] = r->atom;
        std::free(r);
    }
}

bool XConnection::windowManagerPresent() {
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    // The property must hold at least one 32-bit window id; a failed request counts as no window
    // manager.
    bool present = r && xcb_get_property_value_length(r) >= 4;
    std::free(r);
    return present;
}

// The server replaces a client's whole event mask on each change, so the bits asked for are
// gathered in rootMask_ and sent together. With structure events (0x20000) selected, adding
// property events (0x400000) sends 0x420000; sending the new bit alone would silence the layout
// events. Bits are only ever added, and the request stays buffered until the next flush or reply.
void XConnection::selectRootEvents(std::uint32_t mask) {
    if ((rootMask_ | mask) == rootMask_)
        return;
    rootMask_ |= mask;
    xcb_change_window_attributes(c_, root(), XCB_CW_EVENT_MASK, &rootMask_);
}

// Events that arrived before the connection broke are still handed on; false then tells the caller
// that it is gone.
bool XConnection::dispatch() {
    handOn(true);
    return !broken();
}

// Takes only what xcb has already queued, for instance while it waited for a reply, and leaves the
// socket alone.
void XConnection::dispatchQueued() {
    handOn(false);
}

// From the first call on, this and dispatchInFrame share at most one socket read between the ends
// of two frames. The flag is cleared last: if a dispatchInFrame after this call reads the socket,
// the next dispatchFrame takes only the queue.
void XConnection::dispatchFrame() {
    framed_ = true;
    dispatchInFrame();
    readSinceFrame_ = false;
}

void XConnection::dispatchInFrame() {
    // Until the first dispatchFrame each call may read. After that a read happens only while
    // watched_ is false and nothing has read since the last frame ended.
    handOn(!framed_ || (!watched_ && !readSinceFrame_));
}

void XConnection::handOn(bool read) {
    // A subscriber that dispatches (a listing reads what came first) hands on nothing more: the
    // later events wait for the loop below, so every subscriber sees them in order.
    if (dispatching_)
        return;
    dispatching_ = true;
    // Clears the flag even when a subscriber throws; if it stayed set, every later dispatch would
    // return at once.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{dispatching_};
    // The socket is read once at most, when the queue has run dry: what comes after that waits
    // for the next call (or wakes the main loop) rather than cost a read that finds nothing.
    bool mayRead = read;
    for (;;) {
        xcb_generic_event_t* e = xcb_poll_for_queued_event(c_);
        // The permission to read is used up even when the read finds nothing. With two events
        // queued, both are handed on, then one read may bring three more: the first is returned
        // here, the others come from the queue, and the next empty queue ends the loop.
        if (!e && std::exchange(mayRead, false)) {
            e = xcb_poll_for_event(c_);
            readSinceFrame_ = true;
        }
        if (!e)
            break;
        // An error for a request that no reply waited on: nothing else would ever tell of it.
        if (e->response_type == 0)
            noteError(*reinterpret_cast<const xcb_generic_error_t*>(e));
        // The refresh waits for a reply, and events that come in meanwhile join the queue and are
        // taken by later turns of this loop.
        if (noteLayoutChange(*e)) {
            refreshPrimaryMonitor();
            layoutChanged_.emit();
        }
        // Errors are emitted as well, with response_type 0, so subscribers must check the type
        // before they cast. The event is freed right afterwards; whoever needs it longer has to
        // copy it.
        events_.emit(*e);
        std::free(e);
    }
}

// Major 12 gives "ConfigureWindow". Extension opcodes are assigned by the server, so they are
// matched against the extensions it reports as present, and the minor code then says which request
// it was. An unknown pair such as 200 and 3 becomes "request 200.3".
std::string XConnection::requestName(std::uint8_t major, std::uint16_t minor) {
    if (major < coreRequests.size() && coreRequests[major])
        return coreRequests[major];
    if (major == 127)
        return "NoOperation";
    struct Known {
        xcb_extension_t* id;
        const char* name;
    };
    const Known extensions[] = {{&xcb_shape_id, "SHAPE"},
                                {&xcb_xfixes_id, "XFIXES"},
                                {&xcb_randr_id, "RANDR"},
                                {&xcb_screensaver_id, "MIT-SCREEN-SAVER"},
                                {&xcb_res_id, "X-Resource"}};
    for (const auto& k : extensions)
        if (const auto* data = xcb_get_extension_data(c_, k.id);
            data && data->present && data->major_opcode == major)
            return std::string(k.name) + " request " + std::to_string(minor);
    return "request " + std::to_string(major) + "." + std::to_string(minor);
}

void XConnection::noteError(const xcb_generic_error_t& e) {
    const double now = xErrorClock();
    // A negative start means that no error has been seen yet. The minute begins with an error, not
    // at fixed times, and errorsLeftOut_ survives the reset because the next logged line reports
    // it.
    if (errorMinuteStart_ < 0 || now - errorMinuteStart_ >= 60) {
        errorMinuteStart_ = now;
        errorsLogged_ = 0;
    }
    // Of twelve errors within one minute, five are logged and seven counted; the first line of a
    // later minute then ends with "7 more before it were not logged".
    if (errorsLogged_ >= xErrorLinesPerMinute) {
        ++errorsLeftOut_;
        return;
    }
    ++errorsLogged_;
    // Codes above 17 belong to extensions and are shown as numbers.
    const std::string error = e.error_code < coreErrors.size() && coreErrors[e.error_code]
                                  ? std::string(coreErrors[e.error_code])
                                  : "error " + std::to_string(e.error_code);
    std::string line = "X error " + error + " for " + requestName(e.major_code, e.minor_code) +
                       " (resource " + std::to_string(e.resource_id) + ", sequence " +
                       std::to_string(e.sequence) + ")";
    if (errorsLeftOut_ > 0)
        line += "; " + std::to_string(std::exchange(errorsLeftOut_, 0)) + " more before it were not logged";
    log::warn(line);
}

// Tells whether the event may have changed the monitor layout, and writes a new root size into the
// screen data. xcb leaves that data as it was at connect time, so without this the fallback
// rectangle, and windows sized from it, would keep the old size.
bool XConnection::noteLayoutChange(const xcb_generic_event_t& e) {
    std::uint8_t type = e.response_type & 0x7f;
    if (type == XCB_CONFIGURE_NOTIFY) {
        auto& n = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
        // Both fields are checked because a client that selects substructure events on the root
        // also gets configure events for its children, with only `event` naming the root.
        if (n.event != root() || n.window != root())
            return false;
        screen_->width_in_pixels = n.width;
        screen_->height_in_pixels = n.height;
        return true;
    }
    // Without RandR no event base was stored, so the comparisons below would mean nothing.
    if (!hasRandr_)
        return false;
    if (type == randrEventBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        auto& sc = reinterpret_cast<const xcb_randr_screen_change_notify_event_t&>(e);
        if (sc.root != root())
            return false;
        // The event's size is taken as unrotated: 1920 by 1080 turned by 90 degrees is stored as
        // 1080 by 1920. A half turn changes nothing.
        bool rotated = sc.rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270);
        screen_->width_in_pixels = rotated ? sc.height : sc.width;
        screen_->height_in_pixels = rotated ? sc.width : sc.height;
        return true;
    }
    if (type == randrEventBase_ + XCB_RANDR_NOTIFY) {
        auto& n = reinterpret_cast<const xcb_randr_notify_event_t&>(e);
        // These notices carry no root size, so the screen data stays as it is and only the
        // monitors are read again.
        return n.subCode == XCB_RANDR_NOTIFY_CRTC_CHANGE || n.subCode == XCB_RANDR_NOTIFY_OUTPUT_CHANGE;
    }
    return false;
}

// xcb buffers requests that have no reply, and polling for events does not send them.
void XConnection::flush() {
    xcb_flush(c_);
}

// Picks the monitor marked primary, else the first with a width, else the whole screen. With an
// unmarked 1920 by 1080 monitor at 0,0 and a marked one at 1920,0, the second wins; with neither
// marked, the first does. The conversions below all depend on the result, so world coordinates
// computed earlier are stale once it changes.
void XConnection::refreshPrimaryMonitor() {
    xcb_rectangle_t whole{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    if (!hasRandr_) {
        primary_ = whole;
        return;
    }
    // The last argument asks for active monitors only.
    auto* r = xcb_randr_get_monitors_reply(c_, xcb_randr_get_monitors(c_, root(), 1), nullptr);
    if (!r) {
        primary_ = whole;
        return;
    }
    bool found = false;
    xcb_rectangle_t first{};
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it)) {
        xcb_rectangle_t m{it.data->x, it.data->y, it.data->width, it.data->height};
        // A width of 0 means that none has been kept yet, so monitors without a width are passed
        // over.
        if (!found && first.width == 0)
            first = m;
        if (it.data->primary) {
            primary_ = m;
            found = true;
            break;
        }
    }
    if (!found)
        primary_ = first.width ? first : whole;
    std::free(r);
}

// Turns a root rectangle measured from its top left corner into a world one measured from its
// bottom left, which is why the height is subtracted too. With a 1920 by 1080 primary at 0,0, the
// rectangle 100,50 of size 200 by 30 gets y = 1080 - 50 - 30 = 1000.
Rect XConnection::toWorld(double x, double y, double w, double h) const {
    return {x - primary_.x, double(primary_.y) + primary_.height - y - h, w, h};
}

// Returns the pixel's centre, so the primary monitor's bottom left pixel, 0,1079 at 1920 by 1080,
// becomes 0.5,0.5. Pixels left of or below that monitor give negative values.
Point XConnection::pixelToWorld(int x, int y) const {
    return {x + 0.5 - primary_.x, double(primary_.y) + primary_.height - y - 0.5};
}

// The reverse of toWorld for the corner: the world rectangle 100,1000 of size 200 by 30 goes back
// to 100,50, the top left pixel position in the root.
Point XConnection::rootOrigin(const Rect& world) const {
    return {world.x + primary_.x, double(primary_.y) + primary_.height - world.y - world.height};
}

} // namespace px
