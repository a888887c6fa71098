#pragma once
#include "platform/Pointer.h"
#include "platform/linux/XConnection.h"

#include <optional>

namespace px {

// The pointer from the X server: one query per call. askAhead() sends the query at once, so at the
// call its answer is usually there already and the call does not wait for the server.
//
// The queries go on a connection of their own, which nothing watches: an answer asked ahead then
// waits in the socket until the next frame takes it, instead of waking the main loop for nothing
// (at 60 frames a second that was one wake-up in three). Without that connection they go on the
// process's one.
class XPointer final : public Pointer {
  public:
    explicit XPointer(XConnection& x);
    ~XPointer() override;
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    // When the server does not answer, the last state it gave.
    PointerState state() override;
    void askAhead() override;
    // While the process's connection wakes nothing between frames (the frames read its events),
    // a query asked ahead goes there, in the frame's own write, rather than on a connection of its
    // own with a write of its own.
    void askOnSharedConnection(bool shared) { shared_ = shared; }

  private:
    xcb_connection_t* conn() const { return own_ && !shared_ ? own_ : x_.raw(); }

    XConnection& x_;
    xcb_connection_t* own_ = nullptr;
    bool shared_ = false;
    PointerState last_;
    std::optional<xcb_query_pointer_cookie_t> asked_;
    // the connection the query asked ahead went on
    xcb_connection_t* askedOn_ = nullptr;
};

} // namespace px
