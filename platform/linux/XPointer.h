#pragma once
#include "platform/Pointer.h"
#include "platform/linux/XConnection.h"

namespace px {

// The pointer from the X server: one query (one round trip) per call, on the process's connection.
class XPointer final : public Pointer {
  public:
    explicit XPointer(XConnection& x) : x_(x) {}

    // When the server does not answer, the last state it gave.
    PointerState state() override;

  private:
    XConnection& x_;
    PointerState last_;
};

} // namespace px
