#include "platform/linux/XOverlayHost.h"

#include "kit/core/Log.h"

#include <xcb/shape.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace px {

namespace {

constexpr std::uint32_t overlayEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                        XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                        XCB_EVENT_MASK_LEAVE_WINDOW;

using Rects = std::vector<xcb_rectangle_t>;

bool sameRects(const Rects& a, const Rects& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& p, auto& q) {
               return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
           });
}

using Runs = std::vector<std::pair<int, int>>;

// The runs of set pixels in a row `w` wide, added to `out`.
template <class Solid> void runsOf(int w, Solid solid, Runs& out) {
    for (int x = 0; x < w;) {
        if (!solid(x)) {
            ++x;
            continue;
        }
        int x0 = x;
        while (x < w && solid(x))
            ++x;
        out.emplace_back(x0, x);
    }
}

// The runs of each row, with equal neighbouring rows merged into one band: the YX-banded
// rectangle list the SHAPE extension takes. A sprite scaled up by n gives n equal rows per sprite
// row, so this stays short; `sameAsAbove(y)` lets such rows be skipped unread. `rowRuns(y, out)`
// hands the runs of row y.
template <class RowRuns, class SameAsAbove>
Rects bandedRects(int h, RowRuns rowRuns, SameAsAbove sameAsAbove) {
    Rects out;
    Runs prev, cur;
    std::size_t bandStart = 0;
    int bandY = 0;
    auto closeBand = [&](int y) {
        for (std::size_t i = bandStart; i < out.size(); ++i)
            out[i].height = std::uint16_t(y - bandY);
    };
    for (int y = 0; y < h; ++y) {
        if (y > 0 && sameAsAbove(y))
            continue;
        rowRuns(y, cur);
        if (y > 0 && cur == prev)
            continue;
        closeBand(y);
        bandStart = out.size();
        bandY = y;
        for (auto [x0, x1] : cur)
            out.push_back({std::int16_t(x0), std::int16_t(y), std::uint16_t(x1 - x0), std::uint16_t(1)});
        prev.swap(cur);
    }
    closeBand(h);
    return out;
}

std::uint32_t unpremultiplied(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 0 || a == 255)
        return p;
    auto ch = [&](int shift) {
        return std::min<std::uint32_t>(255, (((p >> shift) & 0xff) * 255 + a / 2) / a);
    };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

MouseButton buttonOf(std::uint8_t detail) {
    switch (detail) {
    case 1:
        return MouseButton::left;
    case 2:
        return MouseButton::middle;
    case 3:
        return MouseButton::right;
    default:
        return MouseButton::other;
    }
}

} // namespace

class XOverlayHost::Window final : public OverlayWindow {
  public:
    Window(XOverlayHost* host, const Rect& frame, int level) : host_(host), frame_(frame), level_(level) {
        make();
        host_->windows_.push_back(this);
    }

    ~Window() override {
        auto* c = host_->conn_->raw();
        xcb_destroy_window(c, id_);
        if (pixmap_)
            xcb_free_pixmap(c, pixmap_);
        if (gc_)
            xcb_free_gc(c, gc_);
        host_->releasePointer(this);
        host_->byId_.erase(id_);
        std::erase(host_->windows_, this);
    }

    void holdPointer() override { host_->holdPointer(this); }
    void releasePointer() override { host_->releasePointer(this); }
    bool holdsPointer() const override { return host_->pointerHolder_ == this; }
    xcb_window_t id() const { return id_; }

    void setFrame(const Rect& frame) override { frame_ = frame; }
    Rect frame() const override { return frame_; }

    void setLevel(int level) override {
        if (level == level_ && !order_)
            return;
        level_ = level;
        order_.reset();
        seq_ = ++host_->frontSeq_;
        host_->stackDirty_ = true;
    }
    int level() const override { return level_; }
    void orderAbove(std::uint32_t windowId) override { setOrder(true, windowId); }
    void orderBelow(std::uint32_t windowId) override { setOrder(false, windowId); }

    void orderFront() override {
        visible_ = true;
        seq_ = ++host_->frontSeq_;
        host_->stackDirty_ = true;
    }
    void orderOut() override { visible_ = false; }
    bool isVisible() const override { return visible_; }

    void setImage(PixelImagePtr image) override {
        // A new picture that shows the same pixels sends nothing: sendImage() finds no change.
        if (image == image_)
            return;
        image_ = std::move(image);
        imageDirty_ = true;
        hinted_ = false;
    }
    void updateImage(PixelImagePtr image, const PixelBox& changed) override {
        if (image == image_)
            return;
        // Where the new picture can differ from the one in the pixmap: the box given, together
        // with the boxes of pictures handed over since that one was sent.
        bool follows = image_ && (!imageDirty_ || hinted_);
        hint_ = follows && imageDirty_ ? hint_.united(changed) : changed;
        hinted_ = follows;
        image_ = std::move(image);
        imageDirty_ = true;
    }
    void setInputMask(OverlayMask mask) override {
        if (mask == mask_)
            return;
        mask_ = std::move(mask);
        inputDirty_ = true;
    }
    void setIgnoresMouse(bool ignores) override {
        if (ignores == ignores_)
            return;
        ignores_ = ignores;
        inputDirty_ = true;
    }
    bool ignoresMouse() const override { return ignores_; }
    void setAlpha(double alpha) override {
        alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
        if (alpha == alpha_)
            return;
        alpha_ = alpha;
        alphaDirty_ = true;
    }
    double alpha() const override { return alpha_; }
    void setMouseHandler(std::function<void(const OverlayMouseEvent&)> handler) override {
        mouse_ = std::move(handler);
    }
    void setDisplayHandler(std::function<void()> handler) override { display_ = std::move(handler); }

    void display() {
        if (visible_ && display_)
            display_();
    }

    // Sends what changed since the last flush.
    void sync() {
        auto* c = host_->conn_->raw();
        Geometry g = geometry();
        // A compositor blends the window by its opacity; without one a faint overlay is hidden.
        bool seen = host_->compositing_ ? alpha_ > 0 : alpha_ >= 0.5;
        bool wantMapped = visible_ && g.valid && seen;
        if (!shownOnce_) {
            // xcompmgr learns that a window has alpha only when it is first mapped: moved or
            // resized before, the window counts as opaque and gets a shadow box, which it keeps
            // and leaves behind at every move (the window's damage never covers it). So a window
            // that has never shown is neither moved nor drawn into: it is made anew where it
            // first shows.
            if (!wantMapped)
                return;
            if (g.x != sent_.x || g.y != sent_.y || g.w != sent_.w || g.h != sent_.h)
                remake();
        }
        if (alphaDirty_)
            sendOpacity();
        if (!wantMapped && mapped_) {
            xcb_unmap_window(c, id_);
            mapped_ = false;
        }
        if (g.valid && (g.x != sent_.x || g.y != sent_.y || g.w != sent_.w || g.h != sent_.h)) {
            bool resized = g.w != sent_.w || g.h != sent_.h;
            std::uint32_t v[] = {std::uint32_t(g.x), std::uint32_t(g.y), g.w, g.h};
            xcb_configure_window(c, id_,
                                 resized ? XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                               XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
                                         : XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 v);
            sent_ = g;
            if (resized) {
                // The old pixmap no longer fits: draw the picture again into a new one.
                if (pixmap_)
                    xcb_free_pixmap(c, pixmap_);
                pixmap_ = 0;
                imageDirty_ = image_ != nullptr;
                inputDirty_ = true;
            }
        }
        if (imageDirty_)
            sendImage();
        if (boundingDirty_)
            sendBoundingShape();
        if (inputDirty_)
            sendInputShape();
        if (wantMapped && !mapped_) {
            xcb_map_window(c, id_);
            mapped_ = true;
            shownOnce_ = true;
            host_->stackDirty_ = true;
        }
    }

    // The compositor came or went.
    void compositingChanged() {
        if (argb_ != (host_->compositing_ && host_->argbVisual_)) {
            remake();
            return;
        }
        boundingDirty_ = true;
        alphaDirty_ = alpha_ < 1;
    }

    void deliver(const OverlayMouseEvent& e) {
        if (!mouse_)
            return;
        auto handler = mouse_; // the handler may destroy this overlay
        handler(e);
    }

    bool mapped() const { return mapped_; }
    std::uint64_t seq() const { return seq_; }
    struct Order {
        bool above;
        xcb_window_t target;
    };
    const std::optional<Order>& order() const { return order_; }

  private:
    struct Geometry {
        std::int16_t x = 0, y = 0;
        std::uint16_t w = 1, h = 1;
        bool valid = false;
    };

    Geometry geometry() const {
        Geometry g;
        Point o = host_->conn_->rootOrigin(frame_);
        if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(frame_.width) ||
            !std::isfinite(frame_.height))
            return g;
        auto clampCoord = [](double v) {
            return std::int16_t(std::clamp<long>(std::lround(v), -32768, 32767));
        };
        g.x = clampCoord(o.x);
        g.y = clampCoord(o.y);
        long w = std::lround(frame_.width), h = std::lround(frame_.height);
        g.valid = w >= 1 && h >= 1;
        g.w = std::uint16_t(std::clamp<long>(w, 1, 32767));
        g.h = std::uint16_t(std::clamp<long>(h, 1, 32767));
        return g;
    }

    // Creates the X window for the frame: with the compositor's alpha when one runs (it draws no
    // shadow for such a window: xcompmgr leaves ARGB windows without one), else one of the screen's
    // depth that a bounding shape cuts to the picture.
    void make() {
        auto* c = host_->conn_->raw();
        id_ = xcb_generate_id(c);
        argb_ = host_->compositing_ && host_->argbVisual_;
        Geometry g = geometry();
        sent_ = g;
        if (argb_) {
            std::uint32_t values[] = {0, 0, 1, overlayEvents, host_->argbColormap_};
            xcb_create_window(c, 32, id_, host_->conn_->root(), g.x, g.y, g.w, g.h, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, host_->argbVisual_,
                              XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                                  XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                              values);
        } else {
            std::uint32_t values[] = {0, 1, overlayEvents};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, host_->conn_->root(), g.x, g.y, g.w, g.h, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        }
        describe();
        // Nothing shows and nothing takes the mouse until there is a picture and a mask.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id_, 0, 0,
                             0, nullptr);
        if (needsBoundingShape()) {
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id_,
                                 0, 0, 0, nullptr);
            boundingSet_ = true;
        }
        host_->byId_[id_] = this;
    }

    // A window made for the other kind of desktop goes, and one that fits comes in its place with
    // the same frame, picture, mask, opacity and place in the stacking: a window of the screen's
    // depth would get a compositor's rectangular shadow, and the shape it is cut to is not
    // followed by every compositor (xcompmgr repaints only what moves), which leaves trails.
    void remake() {
        auto* c = host_->conn_->raw();
        host_->releasePointer(this);
        host_->byId_.erase(id_);
        xcb_destroy_window(c, id_);
        if (pixmap_)
            xcb_free_pixmap(c, pixmap_);
        if (gc_)
            xcb_free_gc(c, gc_);
        pixmap_ = 0;
        gc_ = 0;
        mapped_ = false;
        shownOnce_ = false;
        boundingSet_ = false;
        inputSent_ = false;
        bounding_.clear();
        input_.clear();
        shapeRowAt_.clear();
        inPixmap_.reset();
        hinted_ = false;
        make();
        imageDirty_ = image_ != nullptr;
        boundingDirty_ = true;
        inputDirty_ = true;
        alphaDirty_ = alpha_ < 1;
        host_->stackDirty_ = true;
    }

    void setOrder(bool above, std::uint32_t windowId) {
        level_ = 0;
        order_ = Order{above, windowId};
        seq_ = ++host_->frontSeq_;
        host_->stackDirty_ = true;
    }

    bool needsBoundingShape() const { return !argb_ || !host_->compositing_; }

    void describe() {
        auto* c = host_->conn_->raw();
        auto& conn = *host_->conn_;
        static const char wmClass[] = "purrmanorix\0Purrmanorix";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof wmClass, wmClass);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 11,
                            "Purrmanorix");
        std::uint32_t pid = std::uint32_t(::getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, conn.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        // A drag-and-drop icon is what compositors leave without a shadow (picom's sample
        // configuration, mutter, xfwm4); compton and picom told to respect it also read the window's
        // own wish for none.
        xcb_atom_t type = conn.atom("_NET_WM_WINDOW_TYPE_DND");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, conn.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &type);
        const std::uint32_t noShadow = 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, conn.atom("_COMPTON_SHADOW"), XCB_ATOM_CARDINAL,
                            32, 1, &noShadow);
    }

    void sendOpacity() {
        alphaDirty_ = false;
        auto* c = host_->conn_->raw();
        xcb_atom_t opacity = host_->conn_->atom("_NET_WM_WINDOW_OPACITY");
        if (alpha_ >= 1 || !host_->compositing_) {
            xcb_delete_property(c, id_, opacity);
            return;
        }
        auto value = std::uint32_t(std::lround(alpha_ * 4294967295.0));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, opacity, XCB_ATOM_CARDINAL, 32, 1, &value);
    }

    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
    };

    void sendImage() {
        imageDirty_ = false;
        auto* c = host_->conn_->raw();
        int w = sent_.w, h = sent_.h;
        if (!pixmap_) {
            pixmap_ = xcb_generate_id(c);
            xcb_create_pixmap(c, argb_ ? 32 : host_->conn_->screen()->root_depth, pixmap_, id_, w, h);
            if (!gc_) {
                gc_ = xcb_generate_id(c);
                xcb_create_gc(c, gc_, pixmap_, 0, nullptr);
            }
            xcb_change_window_attributes(c, id_, XCB_CW_BACK_PIXMAP, &pixmap_);
            inPixmap_.reset();
        }
        // The picture clipped to the window; what it does not cover is transparent. A picture of
        // the window's size goes out as it is when the server takes our byte order.
        static const PixelImage none;
        const PixelImage& image = image_ ? *image_ : none;
        // Only the parts that differ from the picture in the pixmap go out: a pet with a particle
        // rising above it changes a few dozen rows of its picture, not all of them, and the sun's
        // dust changes a few specks far apart.
        changedBoxes(image, w, h, boxes_);
        inPixmap_ = image_;
        hinted_ = false;
        if (boxes_.empty())
            return;
        boundingDirty_ = true;
        shapeRowsFrom_ = std::min(shapeRowsFrom_, boxes_.front().y);
        shapeRowsTo_ = std::max(shapeRowsTo_, boxes_.back().y + boxes_.back().h);
        for (const Box& box : boxes_)
            sendBox(image, box, w, h);
    }

    void sendBox(const PixelImage& image, const Box& box, int w, int h) {
        auto* c = host_->conn_->raw();
        const std::uint32_t* data = image.argb.data();
        int stride = image.width;
        if (!argb_ || host_->swapBytes_ || image.width != w || image.height != h) {
            data = convert(box);
        } else if (box.w != stride) {
            // A narrower box: its rows side by side.
            host_->boxBuffer_.resize(std::size_t(box.w) * box.h);
            for (int y = 0; y < box.h; ++y)
                std::memcpy(host_->boxBuffer_.data() + std::size_t(y) * box.w,
                            data + std::size_t(box.y + y) * stride + box.x, std::size_t(box.w) * 4);
            data = host_->boxBuffer_.data();
        } else {
            data += std::size_t(box.y) * stride;
        }
        std::uint8_t depth = argb_ ? 32 : host_->conn_->screen()->root_depth;
        int rowsPerRequest = std::max(1, int((host_->maxRequestBytes_ - 64) / (std::uint32_t(box.w) * 4)));
        for (int y = 0; y < box.h; y += rowsPerRequest) {
            int rows = std::min(rowsPerRequest, box.h - y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, box.w, rows, box.x, box.y + y, 0, depth,
                          std::uint32_t(box.w) * rows * 4,
                          reinterpret_cast<const std::uint8_t*>(data + std::size_t(y) * box.w));
        }
        xcb_clear_area(c, 0, id_, box.x, box.y, box.w, box.h);
    }

    // Where `image` differs from the picture in the pixmap, as boxes from top to bottom, looked for
    // only inside the view's hint when there is one; the whole window when the pixmap holds no
    // picture of the window's size to compare with. Changed rows closer than a few rows apart share
    // a box, and past a handful of boxes one box takes them all: each box is a request of its own.
    void changedBoxes(const PixelImage& image, int w, int h, std::vector<Box>& out) const {
        out.clear();
        const PixelImage* before = inPixmap_.get();
        if (!before || !image_ || before->width != w || before->height != h || image.width != w ||
            image.height != h) {
            if (w > 0 && h > 0)
                out.push_back({0, 0, w, h});
            return;
        }
        int x0 = 0, y0 = 0, x1 = w, y1 = h;
        if (hinted_) {
            const PixelBox inside = hint_.clippedTo(w, h);
            if (inside.empty())
                return;
            x0 = inside.x, y0 = inside.y, x1 = inside.x + inside.width, y1 = inside.y + inside.height;
        }
        const std::uint32_t* a = before->argb.data();
        const std::uint32_t* b = image.argb.data();
        auto differs = [&](int y) {
            return std::memcmp(a + std::size_t(y) * w + x0, b + std::size_t(y) * w + x0,
                               std::size_t(x1 - x0) * 4) != 0;
        };
        constexpr int joinGap = 4, mostBoxes = 8;
        for (int y = y0; y < y1; ++y) {
            if (!differs(y))
                continue;
            if (!out.empty() && y - (out.back().y + out.back().h) < joinGap)
                out.back().h = y + 1 - out.back().y;
            else
                out.push_back({0, y, 0, 1});
        }
        if (out.size() > std::size_t(mostBoxes)) {
            const int top = out.front().y, bottom = out.back().y + out.back().h;
            out.assign(1, {0, top, 0, bottom - top});
        }
        for (Box& box : out) {
            int left = x1, right = x0 - 1;
            for (int y = box.y; y < box.y + box.h; ++y) {
                const std::uint32_t* ra = a + std::size_t(y) * w;
                const std::uint32_t* rb = b + std::size_t(y) * w;
                for (int x = x0; x < left; ++x)
                    if (ra[x] != rb[x]) {
                        left = x;
                        break;
                    }
                for (int x = x1 - 1; x > right; --x)
                    if (ra[x] != rb[x]) {
                        right = x;
                        break;
                    }
            }
            box.x = left;
            box.w = right - left + 1;
        }
    }

    // The box of the picture as the window takes it: clipped to the picture (transparent beyond
    // it), not premultiplied for a window without alpha, in the server's byte order.
    const std::uint32_t* convert(const Box& box) {
        static const PixelImage none;
        const PixelImage& image = image_ ? *image_ : none;
        host_->boxBuffer_.assign(std::size_t(box.w) * box.h, 0);
        int rows = std::min(box.h, image.height - box.y);
        int cols = std::min(box.w, image.width - box.x);
        for (int y = 0; y < rows; ++y) {
            const std::uint32_t* src = image.argb.data() + std::size_t(box.y + y) * image.width + box.x;
            std::uint32_t* dst = host_->boxBuffer_.data() + std::size_t(y) * box.w;
            if (argb_) {
                std::memcpy(dst, src, std::size_t(std::max(cols, 0)) * 4);
            } else {
                for (int x = 0; x < cols; ++x)
                    dst[x] = unpremultiplied(src[x]);
            }
        }
        if (host_->swapBytes_)
            for (auto& p : host_->boxBuffer_)
                p = __builtin_bswap32(p);
        return host_->boxBuffer_.data();
    }

    void sendBoundingShape() {
        boundingDirty_ = false;
        auto* c = host_->conn_->raw();
        if (!needsBoundingShape()) {
            if (boundingSet_) {
                xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id_, 0, 0, XCB_NONE);
                boundingSet_ = false;
                bounding_.clear();
            }
            shapeRowAt_.clear();
            return;
        }
        static const PixelImage none;
        const PixelImage& image = image_ ? *image_ : none;
        int w = std::min<int>(sent_.w, image.width), h = std::max(std::min<int>(sent_.h, image.height), 0);
        bool outlineChanged = !boundingSet_;
        if (int(shapeRowAt_.size()) != h + 1 || shapeRowsWidth_ != w) {
            shapeRuns_.clear();
            shapeRowAt_.assign(std::size_t(h) + 1, 0);
            shapeRowsWidth_ = w;
            shapeRowsFrom_ = 0;
            shapeRowsTo_ = h;
            outlineChanged = true;
        }
        // Only the rows the picture changed in are read again: a mark rising over a sleeping pet
        // touches a few of them.
        const int from = std::max(shapeRowsFrom_, 0), to = std::min(shapeRowsTo_, h);
        shapeRowsFrom_ = h;
        shapeRowsTo_ = 0;
        if (from < to) {
            const std::uint32_t* px = image.argb.data();
            const int stride = image.width;
            freshRuns_.clear();
            freshRowAt_.clear();
            for (int y = from; y < to; ++y) {
                freshRowAt_.push_back(std::uint32_t(freshRuns_.size()));
                const std::uint32_t* row = px + std::size_t(y) * stride;
                // Half-transparent pixels (fading particles, the tag's rim) count from half opacity
                // up.
                runsOf(
                    w, [row](int x) { return (row[x] >> 24) >= 128; }, freshRuns_);
            }
            // Most new pictures (a blink, a tail, a mark's colour) keep every row's runs.
            const std::uint32_t a = shapeRowAt_[std::size_t(from)], b = shapeRowAt_[std::size_t(to)];
            bool same = b - a == freshRuns_.size() &&
                        std::equal(freshRuns_.begin(), freshRuns_.end(), shapeRuns_.begin() + a);
            for (int y = from; same && y < to; ++y)
                same = shapeRowAt_[std::size_t(y)] - a == freshRowAt_[std::size_t(y - from)];
            if (!same) {
                outlineChanged = true;
                shapeRuns_.erase(shapeRuns_.begin() + a, shapeRuns_.begin() + b);
                shapeRuns_.insert(shapeRuns_.begin() + a, freshRuns_.begin(), freshRuns_.end());
                for (int y = from; y < to; ++y)
                    shapeRowAt_[std::size_t(y)] = a + freshRowAt_[std::size_t(y - from)];
                const std::uint32_t end = a + std::uint32_t(freshRuns_.size());
                for (int y = to; y <= h; ++y)
                    shapeRowAt_[std::size_t(y)] = shapeRowAt_[std::size_t(y)] - b + end;
            }
        }
        if (!outlineChanged)
            return;
        auto rowBegin = [&](int y) { return shapeRuns_.begin() + shapeRowAt_[std::size_t(y)]; };
        auto rowEnd = [&](int y) { return shapeRuns_.begin() + shapeRowAt_[std::size_t(y) + 1]; };
        Rects rects = bandedRects(
            h, [&](int y, Runs& out) { out.assign(rowBegin(y), rowEnd(y)); },
            [&](int y) { return std::equal(rowBegin(y), rowEnd(y), rowBegin(y - 1), rowEnd(y - 1)); });
        if (boundingSet_ && sameRects(rects, bounding_))
            return;
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, id_, 0,
                             0, rects.size(), rects.data());
        bounding_ = std::move(rects);
        boundingSet_ = true;
    }

    void sendInputShape() {
        inputDirty_ = false;
        if (!host_->hasInputShape_)
            return;
        Rects rects;
        if (!ignores_) {
            int w = std::min<int>(sent_.w, mask_.width), h = std::min<int>(sent_.h, mask_.height);
            const std::uint8_t* bits = mask_.bits.data();
            int stride = mask_.width;
            rects = bandedRects(
                h,
                [&](int y, Runs& out) {
                    const std::uint8_t* row = bits + std::size_t(y) * stride;
                    out.clear();
                    runsOf(
                        w, [row](int x) { return row[x] != 0; }, out);
                },
                [&](int y) {
                    return std::memcmp(bits + y * stride, bits + (y - 1) * stride, std::size_t(w)) == 0;
                });
        }
        if (inputSent_ && sameRects(rects, input_))
            return;
        xcb_shape_rectangles(host_->conn_->raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                             XCB_CLIP_ORDERING_YX_BANDED, id_, 0, 0, rects.size(), rects.data());
        input_ = std::move(rects);
        inputSent_ = true;
    }

    XOverlayHost* host_;
    xcb_window_t id_ = 0;
    xcb_pixmap_t pixmap_ = 0;
    xcb_gcontext_t gc_ = 0;
    bool argb_ = false;
    Rect frame_;
    int level_;
    std::optional<Order> order_;
    std::uint64_t seq_ = 0;
    bool visible_ = false;
    bool mapped_ = false;
    // whether this X window has been mapped at all
    bool shownOnce_ = false;
    PixelImagePtr image_;
    // the picture the pixmap holds, to send only what differs from it
    PixelImagePtr inPixmap_;
    // while set, image_ differs from inPixmap_ only inside hint_
    bool hinted_ = false;
    PixelBox hint_;
    OverlayMask mask_;
    bool ignores_ = true;
    double alpha_ = 1;
    bool alphaDirty_ = false;
    bool imageDirty_ = false;
    bool boundingDirty_ = false;
    bool inputDirty_ = false;
    bool boundingSet_ = false;
    bool inputSent_ = false;
    Rects bounding_, input_;
    // the runs of solid pixels in each row of the picture the bounding shape was made from, and
    // the rows changed since (from, to)
    // (row y's runs are shapeRuns_[shapeRowAt_[y], shapeRowAt_[y + 1]): in one block, comparing
    // them stays fast when a still desktop's frame finds them out of the cache)
    Runs shapeRuns_;
    std::vector<std::uint32_t> shapeRowAt_;
    Runs freshRuns_;
    std::vector<std::uint32_t> freshRowAt_;
    int shapeRowsWidth_ = 0;
    int shapeRowsFrom_ = 0, shapeRowsTo_ = 0;
    Geometry sent_;
    std::vector<Box> boxes_;
    std::function<void(const OverlayMouseEvent&)> mouse_;
    std::function<void()> display_;
};

XOverlayHost::XOverlayHost(std::shared_ptr<XConnection> conn) : conn_(std::move(conn)) {
    auto* c = conn_->raw();
    std::string cm = "_NET_WM_CM_S" + std::to_string(conn_->screenNumber());
    conn_->internAtoms({"_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DND",
                        "_NET_WM_WINDOW_OPACITY", "_COMPTON_SHADOW", cm.c_str()});

    const auto* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (shape && shape->present) {
        auto* v = xcb_shape_query_version_reply(c, xcb_shape_query_version(c), nullptr);
        hasInputShape_ = v && (v->major_version > 1 || v->minor_version >= 1);
        std::free(v);
    }
    if (!hasInputShape_)
        log::warn("the X server lacks SHAPE 1.1: overlays will take no clicks");

    // A 32-bit TrueColor visual for the compositor's alpha.
    for (auto d = xcb_screen_allowed_depths_iterator(conn_->screen()); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 32)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                argbVisual_ = v.data->visual_id;
                break;
            }
        }
        if (argbVisual_)
            break;
    }
    if (argbVisual_) {
        argbColormap_ = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, argbColormap_, conn_->root(), argbVisual_);
    }

    const auto* setup = xcb_get_setup(c);
    bool littleEndianHost = [] {
        std::uint16_t one = 1;
        return *reinterpret_cast<std::uint8_t*>(&one) == 1;
    }();
    swapBytes_ = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndianHost;
    maxRequestBytes_ = xcb_get_maximum_request_length(c) * 4;

    xcb_atom_t cmAtom = conn_->atom(cm);
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cmAtom), nullptr);
    compositing_ = owner && owner->owner != XCB_NONE;
    std::free(owner);

    const auto* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        hasXfixes_ = true;
        xfixesEventBase_ = xfixes->first_event;
        xcb_xfixes_select_selection_input(c, conn_->root(), cmAtom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }

    // New or raised windows: a window manager lists its windows bottom to top in
    // _NET_CLIENT_LIST_STACKING, and the root's structure events show every raise. Both are
    // needed: a click on the window that is already first in that list raises its frame over the
    // overlays without changing the list.
    conn_->internAtoms({"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"});
    conn_->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    watchStructure();
    events_ = conn_->events().connect([this](const xcb_generic_event_t& e) { onEvent(e); });
    conn_->flush();
}

XOverlayHost::~XOverlayHost() {
    events_.reset();
    if (argbColormap_)
        xcb_free_colormap(conn_->raw(), argbColormap_);
    conn_->flush();
}

void XOverlayHost::holdPointer(Window* w) {
    if (pointerHolder_ == w)
        return;
    if (pointerHolder_)
        releasePointer(pointerHolder_);
    auto* c = conn_->raw();
    // The pointer for the drag's motion and release, the keyboard for Escape. Both are asked for
    // without waiting: a refused grab (another client holds one) leaves the press's own grab,
    // which still carries the drag to its release.
    auto pointer = xcb_grab_pointer(
        c, 0, w->id(),
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_discard_reply(c, pointer.sequence);
    auto keyboard =
        xcb_grab_keyboard(c, 0, w->id(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_discard_reply(c, keyboard.sequence);
    conn_->flush();
    bool was = pointerHolder_ != nullptr;
    pointerHolder_ = w;
    if (!was)
        pointerHeld_.emit(true);
}

void XOverlayHost::releasePointer(Window* w) {
    if (!w || pointerHolder_ != w)
        return;
    pointerHolder_ = nullptr;
    auto* c = conn_->raw();
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    conn_->flush();
    pointerHeld_.emit(false);
}

bool XOverlayHost::isEscape(std::uint8_t keycode) {
    if (!escapeKeys_) {
        escapeKeys_.emplace();
        if (auto* syms = xcb_key_symbols_alloc(conn_->raw())) {
            constexpr xcb_keysym_t escape = 0xff1b;
            if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, escape)) {
                for (auto* k = codes; *k != XCB_NO_SYMBOL; ++k)
                    escapeKeys_->push_back(*k);
                std::free(codes);
            }
            xcb_key_symbols_free(syms);
        }
    }
    return std::find(escapeKeys_->begin(), escapeKeys_->end(), keycode) != escapeKeys_->end();
}

std::unique_ptr<OverlayWindow> XOverlayHost::create(const Rect& frame, int level) {
    return std::make_unique<Window>(this, frame, level);
}

void XOverlayHost::flush() {
    // Events a reply wait pulled into the queue during the frame count before the stacking.
    conn_->dispatchFrame();
    mouse_.reset();
    auto snapshot = windows_;
    for (auto* w : snapshot)
        if (std::find(windows_.begin(), windows_.end(), w) != windows_.end())
            w->display();
    for (auto* w : windows_)
        w->sync();
    if (stackDirty_)
        restack();
    conn_->flush();
}

Point XOverlayHost::mouseLocation() {
    if (!mouse_) {
        auto* c = conn_->raw();
        auto* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, conn_->root()), nullptr);
        mouse_ = r ? conn_->pixelToWorld(r->root_x, r->root_y) : Point{};
        std::free(r);
    }
    return *mouse_;
}

xcb_window_t XOverlayHost::topLevelOf(xcb_window_t w) {
    if (auto it = frames_.find(w); it != frames_.end())
        return it->second;
    auto* c = conn_->raw();
    xcb_window_t cur = w;
    for (int depth = 0; depth < 16; ++depth) {
        auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, cur), nullptr);
        if (!r)
            return XCB_NONE; // gone
        xcb_window_t parent = r->parent;
        std::free(r);
        if (parent == conn_->root() || parent == XCB_NONE) {
            frames_[w] = cur;
            return cur;
        }
        cur = parent;
    }
    return XCB_NONE;
}

void XOverlayHost::keepOwnWindow(std::uint32_t windowId, int level) {
    auto* c = conn_->raw();
    OwnWindow w;
    w.level = level;
    w.seq = ++frontSeq_;
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windowId), nullptr);
    if (!a)
        return; // gone already
    w.overrideRedirect = a->override_redirect;
    std::free(a);
    own_[windowId] = w;
    stackDirty_ = true;
}

void XOverlayHost::forgetOwnWindow(std::uint32_t windowId) {
    own_.erase(windowId);
}

void XOverlayHost::restack() {
    stackDirty_ = false;
    auto* c = conn_->raw();
    // First the overlays among other windows, against their windows' frames. Under a compositor,
    // one that goes behind another application's window is taken off the screen and put back:
    // xfwm4 repaints nothing for a mere restack, so the pet's picture stayed painted over the
    // window that now covers it; an unmapped window's place it paints anew.
    std::vector<xcb_window_t> order; // the root's children, bottom to top
    auto place = [&](xcb_window_t w) { return std::ranges::find(order, w) - order.begin(); };
    for (auto* w : windows_) {
        if (!w->mapped() || w->level() != 0 || !w->order())
            continue;
        xcb_window_t frame = topLevelOf(w->order()->target);
        if (frame == XCB_NONE || isOurs(frame))
            continue;
        if (compositing_ && order.empty()) {
            if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, conn_->root()), nullptr)) {
                auto* kids = xcb_query_tree_children(tree);
                order.assign(kids, kids + xcb_query_tree_children_length(tree));
                std::free(tree);
            }
        }
        // Above the frame now, it goes behind every window of another application between them,
        // and behind the frame too when it goes below it.
        bool behind = false;
        const auto self = place(w->id()), target = place(frame);
        if (self < std::ssize(order) && target < self && pointerHolder_ != w) {
            behind = !w->order()->above;
            for (auto i = target + 1; i < self && !behind; ++i)
                behind = !isOurs(order[std::size_t(i)]) && !own_.contains(order[std::size_t(i)]);
        }
        if (behind)
            xcb_unmap_window(c, w->id());
        std::uint32_t v[] = {frame, w->order()->above ? std::uint32_t(XCB_STACK_MODE_ABOVE)
                                                      : std::uint32_t(XCB_STACK_MODE_BELOW)};
        xcb_configure_window(c, w->id(), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, v);
        if (behind)
            xcb_map_window(c, w->id());
    }
    // ...then the floating ones and our own windows in level order, from the top down: each goes
    // directly below the one above it, the highest to the top. A window in a window manager's
    // frame stays where it is; what ranks below it goes below its frame.
    struct Floating {
        int level;
        std::uint64_t seq;
        xcb_window_t id;
        bool movable;
    };
    std::vector<Floating> floating;
    for (auto* w : windows_)
        if (w->mapped() && w->level() >= 1)
            floating.push_back({w->level(), w->seq(), w->id(), true});
    for (auto& [id, w] : own_) {
        xcb_window_t top = w.overrideRedirect ? id : topLevelOf(id);
        if (top != XCB_NONE)
            floating.push_back({w.level, w.seq, top, w.overrideRedirect});
    }
    std::sort(floating.begin(), floating.end(), [](const Floating& a, const Floating& b) {
        return a.level != b.level ? a.level > b.level : a.seq > b.seq;
    });
    xcb_window_t above = XCB_NONE;
    for (auto& f : floating) {
        if (f.movable) {
            if (above == XCB_NONE) {
                std::uint32_t mode = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(c, f.id, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
            } else {
                std::uint32_t v[] = {above, XCB_STACK_MODE_BELOW};
                xcb_configure_window(c, f.id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, v);
            }
        }
        above = f.id;
    }
}

void XOverlayHost::watchStructure() {
    if (watchingStructure_)
        return;
    watchingStructure_ = true;
    conn_->selectRootEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    stackDirty_ = true;
}

void XOverlayHost::setCompositing(bool on) {
    if (on == compositing_)
        return;
    compositing_ = on;
    for (auto* w : windows_)
        w->compositingChanged();
}

void XOverlayHost::onEvent(const xcb_generic_event_t& e) {
    std::uint8_t type = e.response_type & 0x7f;
    switch (type) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        auto& b = reinterpret_cast<const xcb_button_press_event_t&>(e);
        auto it = byId_.find(b.event);
        if (it == byId_.end() || (b.detail >= 4 && b.detail <= 7))
            return; // wheel steps are no clicks
        OverlayMouseEvent m;
        m.kind = type == XCB_BUTTON_PRESS ? OverlayMouseEvent::Kind::down : OverlayMouseEvent::Kind::up;
        m.button = buttonOf(b.detail);
        m.location = conn_->pixelToWorld(b.root_x, b.root_y);
        if (type == XCB_BUTTON_PRESS && m.button == MouseButton::right) {
            // Give up the press's implicit grab so that the context menu can take the pointer.
            xcb_ungrab_pointer(conn_->raw(), XCB_CURRENT_TIME);
            conn_->flush();
        }
        it->second->deliver(m);
        return;
    }
    case XCB_MOTION_NOTIFY: {
        auto& m = reinterpret_cast<const xcb_motion_notify_event_t&>(e);
        auto it = byId_.find(m.event);
        if (it == byId_.end())
            return;
        // Only the left button drags; moving with another one held is a plain move.
        OverlayMouseEvent o;
        o.kind = (m.state & XCB_KEY_BUT_MASK_BUTTON_1) ? OverlayMouseEvent::Kind::dragged
                                                       : OverlayMouseEvent::Kind::moved;
        o.location = conn_->pixelToWorld(m.root_x, m.root_y);
        it->second->deliver(o);
        return;
    }
    case XCB_KEY_PRESS: {
        // Only a drag's keyboard grab sends us keys: Escape ends the drag where the pointer is.
        auto& k = reinterpret_cast<const xcb_key_press_event_t&>(e);
        Window* holder = pointerHolder_;
        if (!holder || k.event != holder->id() || !isEscape(k.detail))
            return;
        releasePointer(holder);
        OverlayMouseEvent up;
        up.kind = OverlayMouseEvent::Kind::up;
        up.button = MouseButton::left;
        up.location = conn_->pixelToWorld(k.root_x, k.root_y);
        holder->deliver(up);
        return;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        auto& n = reinterpret_cast<const xcb_enter_notify_event_t&>(e);
        auto it = byId_.find(n.event);
        if (it == byId_.end())
            return;
        OverlayMouseEvent o;
        o.kind =
            type == XCB_ENTER_NOTIFY ? OverlayMouseEvent::Kind::entered : OverlayMouseEvent::Kind::exited;
        o.location = conn_->pixelToWorld(n.root_x, n.root_y);
        it->second->deliver(o);
        return;
    }
    case XCB_MAP_NOTIFY: {
        auto& m = reinterpret_cast<const xcb_map_notify_event_t&>(e);
        // A new managed window opens on top. Menus and tooltips (override-redirect) may stay above.
        if (m.event == conn_->root() && !isOurs(m.window) && !m.override_redirect)
            stackDirty_ = true;
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto& n = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
        if (n.event != conn_->root() || n.window == conn_->root() || isOurs(n.window) || n.override_redirect)
            return;
        auto [it, fresh] = below_.try_emplace(n.window, n.above_sibling);
        if (fresh || it->second != n.above_sibling) {
            it->second = n.above_sibling;
            stackDirty_ = true;
        }
        return;
    }
    case XCB_CIRCULATE_NOTIFY: {
        auto& n = reinterpret_cast<const xcb_circulate_notify_event_t&>(e);
        if (n.event == conn_->root() && !isOurs(n.window))
            stackDirty_ = true;
        return;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.window != conn_->root())
            return;
        if (p.atom == conn_->atom("_NET_CLIENT_LIST_STACKING") || p.atom == conn_->atom("_NET_CLIENT_LIST")) {
            stackDirty_ = true;
            frames_.clear();
        } else if (p.atom == conn_->atom("_NET_SUPPORTING_WM_CHECK") && p.state == XCB_PROPERTY_DELETE) {
            watchStructure(); // the window manager went
        }
        return;
    }
    case XCB_REPARENT_NOTIFY:
    case XCB_DESTROY_NOTIFY: {
        // A window changed hands or went: its frame may be another now.
        frames_.clear();
        if (type == XCB_DESTROY_NOTIFY)
            below_.erase(reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window);
        return;
    }
    default:
        break;
    }
    if (hasXfixes_ && type == xfixesEventBase_ + XCB_XFIXES_SELECTION_NOTIFY) {
        auto& s = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(e);
        setCompositing(s.owner != XCB_NONE);
    }
}

} // namespace px
