#pragma once
#include "kit/core/Signal.h"
#include "platform/HotKey.h"

#include <xcb/xcb.h>

#include <memory>

namespace px {

class XConnection;

// The away key as a passive grab of K with Control, Alt and Super on the root window, once for
// each combination of Caps Lock and Num Lock, so that the locks do not get in the way.
class XHotKey final : public HotKey {
  public:
    explicit XHotKey(std::shared_ptr<XConnection> x);
    ~XHotKey() override;
    XHotKey(const XHotKey&) = delete;
    XHotKey& operator=(const XHotKey&) = delete;

    void install(std::function<void()> pressed) override;
    // The grab was refused because another client holds the combination.
    bool taken() const { return taken_; }

  private:
    void onEvent(const xcb_generic_event_t& e);

    std::shared_ptr<XConnection> x_;
    std::function<void()> pressed_;
    xcb_keycode_t keycode_ = 0;
    bool taken_ = false;
    Connection events_;
};

} // namespace px
