/*
 * Copies a rectangle of the screen into an ARGB picture and tells where another application's
 * window stands. Both go through the shared connection, which converts between world coordinates
 * and root pixels, and both answer with nothing once it is broken. A grab clips the area to the
 * root, makes one image request and rebuilds each pixel from its bytes. A window lookup sends its
 * questions together and joins the replies.
 */
#include "platform/linux/XScreenGrab.h"

#include "platform/linux/XConnection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace px {

namespace {

template <typename T> using XReplyPtr = std::unique_ptr<T, decltype(&std::free)>;

// A reply, or null; an error answer is taken here rather than left among the connection's events.
template <typename T, typename Cookie>
XReplyPtr<T> replyOf(xcb_connection_t* c, T* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                     Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    XReplyPtr<T> r(reply(c, cookie, &error), &std::free);
    std::free(error);
    return r;
}

// Bits per pixel of the root's depth in the server's pixel formats; 0 when it has none.
int rootBitsPerPixel(xcb_connection_t* c, std::uint8_t depth) {
    // The depth alone does not give the size in memory: pixels of depth 24 are commonly stored in
    // 32 bits.
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto it = xcb_setup_pixmap_formats_iterator(setup);
    for (; it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    return 0;
}

} // namespace

XScreenGrab::XScreenGrab(std::shared_ptr<XConnection> connection) : conn_(std::move(connection)) {}

PixelImagePtr XScreenGrab::grab(const Rect& area) {
    // The size tests are negated ranges so that a NaN width or height fails them too. The upper
    // limit also bounds the allocation below.
    if (!conn_ || conn_->broken() || !std::isfinite(area.x) || !std::isfinite(area.y) ||
        !(area.width >= 1 && area.width <= 16384) || !(area.height >= 1 && area.height <= 16384))
        return nullptr;
    auto* c = conn_->raw();
    const xcb_screen_t* screen = conn_->screen();
    const int width = int(std::lround(area.width)), height = int(std::lround(area.height));
    Point origin = conn_->rootOrigin(area);
    const int left = int(std::lround(origin.x)), top = int(std::lround(origin.y));

    auto image = std::make_shared<PixelImage>();
    image->width = width;
    image->height = height;
    // Zero is fully transparent, while every copied pixel gets alpha 255, so the parts off the
    // root can be told from black ones.
    image->argb.assign(std::size_t(width) * std::size_t(height), 0);

    // The server answers only for the part on the root window; the rest stays clear.
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    // With left = -10 and width = 100, x0 is 0 and x1 is 90; those 90 columns land in columns 10
    // to 99 of the picture.
    const int x1 = std::min(left + width, int(screen->width_in_pixels));
    const int y1 = std::min(top + height, int(screen->height_in_pixels));
    if (x1 <= x0 || y1 <= y0)
        return image;
    if (rootBitsPerPixel(c, screen->root_depth) != 32)
        return nullptr;
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, std::int16_t(x0), std::int16_t(y0),
                                std::uint16_t(x1 - x0), std::uint16_t(y1 - y0), ~0u);
    auto reply = replyOf(c, xcb_get_image_reply, cookie);
    if (!reply)
        return nullptr;
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    const int w = x1 - x0, h = y1 - y0;
    // The loop below reads four bytes for each pixel, so a shorter answer is refused first.
    if (std::size_t(xcb_get_image_data_length(reply.get())) < std::size_t(w) * std::size_t(h) * 4)
        return nullptr;
    const bool msbFirst = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = data + (std::size_t(y) * w + x) * 4;
            // The fourth byte of a pixel is no alpha and is dropped.
            std::uint32_t v = msbFirst ? (std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                                       : (std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
            image->argb[std::size_t(y0 - top + y) * width + (x0 - left + x)] = 0xff000000u | v;
        }
    return image;
}

std::optional<Rect> XScreenGrab::windowFrame(std::uint64_t nativeId) {
    // Window ids have 32 bits on X; a larger number would be cut down to the id of some other
    // window.
    if (!conn_ || conn_->broken() || nativeId == 0 || nativeId > 0xffffffffu)
        return std::nullopt;
    auto* c = conn_->raw();
    auto window = xcb_window_t(nativeId);
    // All three requests go out before the first reply is awaited, which costs one round trip
    // instead of three.
    auto attributes = xcb_get_window_attributes(c, window);
    auto geometry = xcb_get_geometry(c, window);
    auto place = xcb_translate_coordinates(c, window, conn_->root(), 0, 0);
    auto a = replyOf(c, xcb_get_window_attributes_reply, attributes);
    auto g = replyOf(c, xcb_get_geometry_reply, geometry);
    auto t = replyOf(c, xcb_translate_coordinates_reply, place);
    // A window that is gone fails the requests; one that is unmapped, or has an unmapped ancestor,
    // is not viewable.
    if (!a || !g || !t || a->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    // The position comes from the translation because the geometry's own x and y are relative to
    // the parent window. The border is left out.
    return conn_->toWorld(t->dst_x, t->dst_y, g->width, g->height);
}

} // namespace px
