#pragma once
#include "platform/OverlayHost.h"
#include "platform/linux/XConnection.h"

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace px {

// Overlays as override-redirect X windows of our own (no toolkit): never focused, on every
// desktop, stacked by us. With a compositor (the _NET_WM_CM_S<n> selection owned) they use an
// ARGB visual and only an input shape; without one a 1-bit bounding shape cut from the picture,
// set only when the picture changes. Pictures go by put-image into a background pixmap, so the
// server repaints exposed parts by itself.
//
// Levels of 1 and up are kept above every other window: when the root window reports a newly
// mapped or raised managed window (through the window manager's stacking list, or without a
// window manager through the root's structure events), the next flush raises them again, in
// level order. Our own other windows kept at a level (keepOwnWindow) are part of that order:
// override-redirect ones (menus) are raised with the overlays; one in a window manager's frame is
// left where the window manager put it (it keeps itself on top) and the overlays of lower levels
// go directly below its frame. Level 0
// overlays ordered against another application's window are stacked against its top-level frame
// (the root's child that holds it), and that order is restored on the same occasions.
//
// Must outlive the overlays it made. Main thread only.
class XOverlayHost final : public OverlayHost {
  public:
    explicit XOverlayHost(std::shared_ptr<XConnection> conn);
    ~XOverlayHost() override;

    std::unique_ptr<OverlayWindow> create(const Rect& frame, int level) override;
    void flush() override;
    Point mouseLocation() override;
    void keepOwnWindow(std::uint32_t windowId, int level) override;
    void forgetOwnWindow(std::uint32_t windowId) override;

    // Whether a compositing manager runs now.
    bool compositing() const { return compositing_; }
    // Whether a drag holds the pointer now, and each change of that.
    bool holdsPointer() const { return pointerHolder_ != nullptr; }
    // Whether the main loop wakes when the connection's socket has data (see XConnection).
    void setSocketWatched(bool watched) { conn_->setSocketWatched(watched); }
    Signal<bool>& pointerHeld() { return pointerHeld_; }
    XConnection& connection() { return *conn_; }

    class Window;

  private:
    friend class Window;
    void onEvent(const xcb_generic_event_t& e);
    void restack();
    xcb_window_t topLevelOf(xcb_window_t w);
    bool isOurs(xcb_window_t w) const { return byId_.count(w) != 0; }
    void setCompositing(bool on);
    void watchStructure();
    // The active grab of a drag (see OverlayWindow::holdPointer).
    void holdPointer(Window* w);
    void releasePointer(Window* w);
    bool isEscape(std::uint8_t keycode);

    std::shared_ptr<XConnection> conn_;
    Connection events_;
    xcb_visualid_t argbVisual_ = 0;
    xcb_colormap_t argbColormap_ = 0;
    bool compositing_ = false;
    bool hasInputShape_ = false;
    std::uint8_t xfixesEventBase_ = 0;
    bool hasXfixes_ = false;
    bool swapBytes_ = false;
    std::uint32_t maxRequestBytes_ = 0;
    // Where a box of a picture is laid out row by row for the server: one for all windows, since
    // each box has gone out (sent or copied by xcb) before the next is laid out.
    std::vector<std::uint32_t> boxBuffer_;
    bool stackDirty_ = false;
    bool watchingStructure_ = false;
    std::uint64_t frontSeq_ = 0;
    std::optional<Point> mouse_;
    std::vector<Window*> windows_;
    std::unordered_map<xcb_window_t, Window*> byId_;
    // the window just below each managed root child, to tell a raise from a mere move
    std::unordered_map<xcb_window_t, xcb_window_t> below_;
    // top-level frames of other applications' windows, by the id we were given
    std::unordered_map<xcb_window_t, xcb_window_t> frames_;
    struct OwnWindow {
        int level = 0;
        std::uint64_t seq = 0;
        bool overrideRedirect = false; // stacked by us, like the overlays
    };
    std::unordered_map<xcb_window_t, OwnWindow> own_;
    Window* pointerHolder_ = nullptr;
    Signal<bool> pointerHeld_;
    // the key codes of Escape, looked up at the first hold
    std::optional<std::vector<std::uint8_t>> escapeKeys_;
};

} // namespace px
