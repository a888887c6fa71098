#pragma once
#include "kit/core/Error.h"
#include "kit/core/Geometry.h"
#include "kit/core/Signal.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace px {

// The one connection to the X server that the process keeps. Every X11 backend (window list,
// overlays, ...) sends its requests on it, asks it for atoms and subscribes to its events;
// only dispatch() reads events from it, so no backend steals another's. Main thread only.
//
// Main loop: watch fd() for reading (a QSocketNotifier in the app) and call dispatch() when it
// is readable and once more at the end of every frame, because a reply wait may have pulled
// events into xcb's queue without the socket becoming readable again.
class XConnection {
  public:
    // Opens a connection to `display` ($DISPLAY when null).
    static Result<std::shared_ptr<XConnection>> open(const char* display = nullptr);
    // The process's connection, opened from $DISPLAY on first use; null when no X server answers.
    static std::shared_ptr<XConnection> shared();

    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    xcb_connection_t* raw() const { return c_; }
    // The display this connection was opened on; empty for $DISPLAY.
    const std::string& displayName() const { return displayName_; }
    xcb_screen_t* screen() const { return screen_; }
    int screenNumber() const { return screenNumber_; }
    xcb_window_t root() const { return screen_->root; }
    int fd() const;
    bool broken() const;

    // An atom by name, interned on first use (one round trip) and cached.
    xcb_atom_t atom(std::string_view name);
    // Interns several atoms in one pipelined batch; later atom() calls find them cached.
    void internAtoms(std::initializer_list<const char*> names);

    // Whether a window manager announces itself on the root (_NET_SUPPORTING_WM_CHECK). One round
    // trip.
    bool windowManagerPresent();
    // Adds `mask` to the events this client selects on the root window, keeping what other
    // backends selected before.
    void selectRootEvents(std::uint32_t mask);

    // Every event and error read from the server, in order, during dispatch().
    Signal<const xcb_generic_event_t&>& events() { return events_; }
    // Hands every event read so far to events(); never waits. False once the connection broke.
    // Called while events are handed on (by a subscriber), it hands on nothing more.
    bool dispatch();
    // Hands on only the events already read into xcb's queue; no system call. For the moment before
    // the main loop sleeps.
    void dispatchQueued();
    // The end of a frame: hands on the queued events, and reads the socket only when nothing read
    // it since the last frame's end and no watch on the socket wakes the main loop for what comes.
    // A frame whose pointer answer came on this connection has read it already: one more read
    // would find nothing.
    void dispatchFrame();
    // Within a frame (a listing of the windows, say): hands on the queued events and reads the
    // socket only as dispatchFrame() would, so that a frame reads it once at most. Before the
    // first frame, as dispatch().
    void dispatchInFrame();
    // Whether the main loop watches the socket now (it then wakes and dispatches when data comes).
    void setSocketWatched(bool watched) { watched_ = watched; }
    // Told by a reply taken from this connection, which read the socket for it.
    void noteRead() { readSinceFrame_ = true; }
    void flush();

    // The primary monitor in root coordinates (RandR; the whole screen without it), read again on
    // every change of the display layout.
    xcb_rectangle_t primaryMonitor() const { return primary_; }
    // Emitted during dispatch() when the display layout changed (screen size, a CRTC or output, or
    // the monitors), once the primary monitor has been read again and before the event itself is
    // handed on. Whatever depends on the layout follows this, so that it and the world/root
    // conversion never disagree.
    Signal<>& layoutChanged() { return layoutChanged_; }
    // Conversions between root coordinates (origin top-left, y down) and world coordinates
    // (origin bottom-left of the primary monitor, y up).
    Rect toWorld(double x, double y, double w, double h) const;
    // A pixel (the pointer's, say) becomes the world point at its centre, so that the pixel
    // rows of a window map into its world rectangle and not onto its edges.
    Point pixelToWorld(int x, int y) const;
    // The root position of the top-left corner of a world rectangle.
    Point rootOrigin(const Rect& world) const;

  private:
    XConnection(xcb_connection_t* c, int screenNumber);
    void refreshPrimaryMonitor();
    // Hands on the queued events; with `read`, also what one read of the socket brings.
    void handOn(bool read);
    // True when `e` tells of a change of the display layout; the screen's new size is kept.
    bool noteLayoutChange(const xcb_generic_event_t& e);
    // Logs an error the server sent for a request nobody waited on, a few a minute at most.
    void noteError(const xcb_generic_error_t& e);
    // The request an error names: "MapWindow", "SHAPE request 1", "request 200.3".
    std::string requestName(std::uint8_t major, std::uint16_t minor);

    xcb_connection_t* c_ = nullptr;
    std::string displayName_;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    std::uint32_t rootMask_ = 0;
    std::uint8_t randrEventBase_ = 0;
    bool hasRandr_ = false;
    bool dispatching_ = false;
    // Frames have begun: dispatchFrame() was called.
    bool framed_ = false;
    bool watched_ = false;
    bool readSinceFrame_ = false;
    // Errors logged in the current minute, and those left out since the last line.
    double errorMinuteStart_ = -1;
    int errorsLogged_ = 0;
    std::uint64_t errorsLeftOut_ = 0;
    xcb_rectangle_t primary_{};
    // Looked up by a view: the frame's many lookups by literal name allocate nothing.
    std::map<std::string, xcb_atom_t, std::less<>> atoms_;
    Signal<const xcb_generic_event_t&> events_;
    Signal<> layoutChanged_;
};

} // namespace px
