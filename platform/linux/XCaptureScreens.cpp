/*
 * Turns the whole X screen into a click target and reports presses, motion and keys to the caller
 * as capture events in world coordinates. Opening a capture builds a cursor, maps a window on top
 * of everything and grabs pointer and keyboard, then hands all of it to one surface object whose
 * destructor gives everything back. Events come through the shared connection's signal, so they
 * flow only while something dispatches that connection.
 */
#include "platform/linux/XCaptureScreens.h"

#include "kit/core/Signal.h"
#include "platform/linux/XConnection.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace px {

namespace {

constexpr xcb_keysym_t keyEscape = 0xff1b;
constexpr xcb_keysym_t keyReturn = 0xff0d;
constexpr std::uint16_t crosshairGlyph = 34;

class Surface final : public CaptureSurface {
  public:
    Surface(std::shared_ptr<XConnection> conn, xcb_window_t window, xcb_cursor_t cursor,
            std::function<void(const CaptureEvent&)> events)
        : conn_(std::move(conn)), window_(window), cursor_(cursor), events_(std::move(events)) {
        symbols_ = xcb_key_symbols_alloc(conn_->raw());
        connection_ = conn_->events().connect([this](const xcb_generic_event_t& e) { onEvent(e); });
    }

    ~Surface() override {
        // Unsubscribed first, so no event can reach an object that is being taken apart.
        connection_ = {};
        auto* c = conn_->raw();
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_destroy_window(c, window_);
        if (cursor_)
            xcb_free_cursor(c, cursor_);
        if (symbols_)
            xcb_key_symbols_free(symbols_);
        // The requests above are only buffered; without the flush the grabs could outlast this
        // object until something else sends the buffer.
        conn_->flush();
    }

  private:
    void onEvent(const xcb_generic_event_t& e) {
        CaptureEvent out;
        // The top bit marks events sent by another client with SendEvent; masking it off treats
        // them like the server's own.
        switch (e.response_type & 0x7f) {
        case XCB_BUTTON_PRESS: {
            const auto& b = reinterpret_cast<const xcb_button_press_event_t&>(e);
            // The signal carries the events of every window on the connection, so each case first
            // checks that the event is for this one.
            if (b.event != window_)
                return;
            // Button 1 is left and 3 is right; the middle button and the wheel (2, 4, 5) are
            // dropped.
            if (b.detail == 1)
                out.kind = CaptureEvent::Kind::leftDown;
            else if (b.detail == 3)
                out.kind = CaptureEvent::Kind::rightDown;
            else
                return;
            out.location = conn_->pixelToWorld(b.root_x, b.root_y);
            break;
        }
        case XCB_MOTION_NOTIFY: {
            const auto& m = reinterpret_cast<const xcb_motion_notify_event_t&>(e);
            if (m.event != window_)
                return;
            out.kind = CaptureEvent::Kind::moved;
            out.location = conn_->pixelToWorld(m.root_x, m.root_y);
            break;
        }
        case XCB_KEY_PRESS: {
            const auto& k = reinterpret_cast<const xcb_key_press_event_t&>(e);
            if (k.event != window_)
                return;
            // Column 0 is the key without modifiers, so Shift+Escape still counts as Escape.
            // Keypad Enter has a keysym of its own and arrives as otherKey, as does every key when
            // the symbol table is missing.
            xcb_keysym_t sym = symbols_ ? xcb_key_symbols_get_keysym(symbols_, k.detail, 0) : 0;
            out.kind = sym == keyEscape   ? CaptureEvent::Kind::escape
                       : sym == keyReturn ? CaptureEvent::Kind::returnKey
                                          : CaptureEvent::Kind::otherKey;
            break;
        }
        default:
            return;
        }
        // The handler may close this capture; nothing of it is touched afterwards.
        auto events = events_;
        // Called through the local copy, because closing the capture destroys events_ while the
        // handler is still running.
        events(out);
    }

    std::shared_ptr<XConnection> conn_;
    xcb_window_t window_;
    xcb_cursor_t cursor_;
    std::function<void(const CaptureEvent&)> events_;
    xcb_key_symbols_t* symbols_ = nullptr;
    Connection connection_;
};

// A two-colour cursor from a picture: the darkest pixels in the outline colour, the rest in the
// picture's main colour, clear where the picture is.
xcb_cursor_t pictureCursor(xcb_connection_t* c, xcb_window_t root, const CaptureLook& look) {
    const PixelImage* image = look.cursorImage.get();
    // Without a picture this makes a 1 by 1 cursor whose mask stays empty, which shows nothing.
    int w = image ? image->width : 1, h = image ? image->height : 1;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Rows are padded to the server's scanline unit: with a pad of 32, a 20 pixel row takes (20 +
    // 31) / 32 * 32 / 8 = 4 bytes.
    int pad = std::max<int>(8, setup->bitmap_format_scanline_pad);
    int stride = (w + pad - 1) / pad * pad / 8;
    bool msbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // For x = 1 this gives 0x40 when the leftmost pixel is the most significant bit, and 0x02
    // otherwise.
    auto bitOf = [&](int x) { return std::uint8_t(msbFirst ? 0x80u >> (x % 8) : 1u << (x % 8)); };
    std::vector<std::uint8_t> source(std::size_t(stride) * h, 0), mask(std::size_t(stride) * h, 0);
    long sumR = 0, sumG = 0, sumB = 0, count = 0;
    if (image && look.cursor == CaptureLook::Cursor::image)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = image->argb[std::size_t(y) * w + x];
                std::uint32_t a = p >> 24;
                // Cursor masks know only on and off, so pixels less than about half opaque become
                // fully clear.
                if (a < 128)
                    continue;
                std::uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                std::size_t bit = std::size_t(y) * stride + x / 8;
                mask[bit] |= bitOf(x);
                // Source bits select the main colour, averaged over just these pixels. Darker ones
                // stay in the mask alone and get the outline colour.
                if (r + g + b > 200) {
                    source[bit] |= bitOf(x);
                    sumR += r, sumG += g, sumB += b, ++count;
                }
            }
    auto pixmap = [&](const std::vector<std::uint8_t>& bits) {
        xcb_pixmap_t p = xcb_generate_id(c);
        xcb_create_pixmap(c, 1, p, root, std::uint16_t(w), std::uint16_t(h));
        xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, p, 0, nullptr);
        xcb_put_image(c, XCB_IMAGE_FORMAT_XY_PIXMAP, p, gc, std::uint16_t(w), std::uint16_t(h), 0, 0, 0, 1,
                      std::uint32_t(bits.size()), bits.data());
        xcb_free_gc(c, gc);
        return p;
    };
    xcb_pixmap_t src = pixmap(source), msk = pixmap(mask);
    // Averages the channel and widens it from 8 to 16 bits: 255 * 257 = 65535. A picture with no
    // bright pixel gives 0 instead of a division by zero.
    auto channel = [&](long sum) { return std::uint16_t(count ? sum / count * 257 : 0); };
    xcb_cursor_t cursor = xcb_generate_id(c);
    // The hot spot is clamped into the picture because the server refuses a cursor whose hot spot
    // lies outside it.
    xcb_create_cursor(c, cursor, src, msk, channel(sumR), channel(sumG), channel(sumB), 0x2828, 0x2222,
                      0x2c2c, std::uint16_t(std::clamp(look.hotX, 0, w - 1)),
                      std::uint16_t(std::clamp(look.hotY, 0, h - 1)));
    xcb_free_pixmap(c, src);
    xcb_free_pixmap(c, msk);
    return cursor;
}

// An image cursor without a picture falls back to the crosshair. In the cursor font a shape's mask
// follows it, hence glyphs 34 and 35, drawn black with a white edge.
xcb_cursor_t makeCursor(xcb_connection_t* c, xcb_window_t root, const CaptureLook& look) {
    if (look.cursor == CaptureLook::Cursor::crosshair ||
        (look.cursor == CaptureLook::Cursor::image && !look.cursorImage)) {
        xcb_font_t font = xcb_generate_id(c);
        xcb_open_font(c, font, 6, "cursor");
        xcb_cursor_t cursor = xcb_generate_id(c);
        xcb_create_glyph_cursor(c, cursor, font, font, crosshairGlyph, crosshairGlyph + 1, 0, 0, 0, 0xffff,
                                0xffff, 0xffff);
        xcb_close_font(c, font);
        return cursor;
    }
    return pictureCursor(c, root, look);
}

} // namespace

XCaptureScreens::XCaptureScreens(std::shared_ptr<XConnection> connection) : conn_(std::move(connection)) {}

std::unique_ptr<CaptureSurface> XCaptureScreens::open(const CaptureLook& look,
                                                      std::function<void(const CaptureEvent&)> events) {
    if (!conn_ || conn_->broken())
        return nullptr;
    auto* c = conn_->raw();
    xcb_screen_t* screen = conn_->screen();
    xcb_window_t root = screen->root;
    xcb_cursor_t cursor = makeCursor(c, root, look);
    // One window over the whole root, so every monitor belongs to the capture.
    xcb_window_t window = xcb_generate_id(c);
    // The values must follow the order of the mask bits, lowest first: override-redirect, event
    // mask, cursor.
    std::uint32_t mask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR;
    std::uint32_t values[] = {1,
                              XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                  XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS,
                              cursor};
    xcb_create_window(c, 0, window, root, 0, 0, screen->width_in_pixels, screen->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, mask, values);
    // Mapped before the grabs, since the server refuses a pointer grab on a window that is not
    // viewable.
    xcb_map_window(c, window);
    std::uint32_t top = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &top);
    auto pointer = xcb_grab_pointer(
        c, 0, window,
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, cursor, XCB_CURRENT_TIME);
    // Both grabs are requested before either reply is awaited, so they share one round trip.
    auto keyboard =
        xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    auto* p = xcb_grab_pointer_reply(c, pointer, nullptr);
    auto* k = xcb_grab_keyboard_reply(c, keyboard, nullptr);
    // Only the pointer grab decides whether the capture opens; it fails, for example, while
    // another client holds the pointer.
    bool gotPointer = p && p->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(p);
    std::free(k);
    // Made before the result is checked, so that its destructor also cleans up after a failed
    // grab.
    auto surface = std::make_unique<Surface>(conn_, window, cursor, std::move(events));
    if (!gotPointer)
        return nullptr; // the surface's end gives back whatever was taken
    conn_->flush();
    return surface;
}

} // namespace px
