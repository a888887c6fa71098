#pragma once
#include "platform/Pointer.h"
#include "platform/linux/XConnection.h"

#include <optional>

namespace px {

// The pointer from the X server: one query per call, on the process's connection. askAhead() puts
// the query in the connection's next flush, so at the call its answer is usually there already and
// the call does not wait for the server.
class XPointer final : public Pointer {
  public:
    explicit XPointer(XConnection& x) : x_(x) {}
    ~XPointer() override;
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    // When the server does not answer, the last state it gave.
    PointerState state() override;
    void askAhead() override;

  private:
    XConnection& x_;
    PointerState last_;
    std::optional<xcb_query_pointer_cookie_t> asked_;
};

} // namespace px
