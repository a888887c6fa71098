#pragma once
#include "platform/Pointer.h"
#include "platform/linux/XConnection.h"

#include <chrono>
#include <optional>
#include <utility>

namespace px {

// The pointer from the X server: one query per call. askAhead() sends the query at once, so at the
// call its answer is usually there already and the call does not wait for the server.
//
// The queries go on a connection of their own, which nothing watches: an answer asked ahead then
// waits in the socket until the next frame takes it, instead of waking the main loop for nothing
// (at 60 frames a second that was one wake-up in three). Without that connection they go on the
// process's one.
//
// With XInput 2 that connection also hears of every motion and button of the pointer (raw events
// on the root, which come whatever window is under the pointer and during grabs), and the server
// is asked only after one came: a frame in which the mouse did not move reads the socket once and
// sends nothing. A warp makes no raw event: the pointer's ordinary events on our own windows
// count as well, and the server is asked at least twice a second. Without XInput 2
// every call asks.
class XPointer final : public Pointer {
  public:
    explicit XPointer(XConnection& x);
    ~XPointer() override;
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    // When the server does not answer, and with XInput 2 while the pointer did not move, the last
    // state it gave.
    PointerState state() override;
    void askAhead() override;
    // While the process's connection wakes nothing between frames (the frames read its events),
    // a query asked ahead goes there, in the frame's own write, rather than on a connection of its
    // own with a write of its own.
    void askOnSharedConnection(bool shared);

  private:
    xcb_connection_t* conn() const { return own_ && !shared_ ? own_ : x_.raw(); }
    // Selects the pointer's raw events on the root for `c`, or none.
    xcb_void_cookie_t selectRawEvents(xcb_connection_t* c, bool on);
    // Whether the pointer may have moved or a button changed since the last answer; reads the
    // raw events that came on the own connection.
    bool mayHaveChanged();
    void dropOwnConnection();
    // The last state the server gave, its location as of the current layout.
    PointerState kept();

    XConnection& x_;
    xcb_connection_t* own_ = nullptr;
    bool shared_ = false;
    // The own connection hears the pointer's raw events.
    bool hearsEvents_ = false;
    // The process's connection can hear them too.
    bool mainHears_ = false;
    std::uint8_t xiOpcode_ = 0;
    // An event came that no answer has followed yet (true at first: nothing was asked yet).
    bool changed_ = true;
    // askAhead() read the events and found none: the next state() answers without a read.
    bool lookedAhead_ = false;
    std::chrono::steady_clock::time_point lastAnswer_;
    Connection coreEvents_;
    PointerState last_;
    // the root pixel of the last answer
    std::optional<std::pair<int, int>> root_;
    std::optional<xcb_query_pointer_cookie_t> asked_;
    // the connection the query asked ahead went on
    xcb_connection_t* askedOn_ = nullptr;
};

} // namespace px
