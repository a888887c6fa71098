/*
 * Turns a pet's sprite frame, particles and name tag into one picture for its overlay window, and
 * the frame's solid pixels into the area that takes the mouse. The setters store state and mark
 * the view when something visible changed; displayIfNeeded(), run by the window's display handler,
 * then does the work. draw() starts from the kept picture of the figure and paints particles and
 * tag over a reusable copy. The boxes of what was painted let the copy and the window be refreshed
 * in part. View coordinates grow upwards, while pictures and masks count rows from the top.
 */
#include "app/world/CatView.h"

#include "app/world/Painter.h"
#include "app/world/TextRenderer.h"
#include "kit/sprites/GlyphCache.h"

#include <algorithm>
#include <cmath>

namespace px {

namespace {

// A size of zero, below zero or not finite becomes 1, so a picture always has at least one pixel
// each way.
int pixels(double points) {
    return std::isfinite(points) ? int(std::clamp(std::lround(points), 1L, 4096L)) : 1;
}

// The tag's fill: a 10 % white at 78 % opacity.
const std::uint32_t tagFill = Painter::premultiplied(0.1, 0.1, 0.1, 0.78);

// The pixels of a picture `w` x `h` that drawing into `r` (view points, y up) can touch, with a
// pixel to spare on every side; the whole picture for a place that is no number.
PixelBox touchedBy(const Rect& r, int w, int h) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
        return {0, 0, w, h};
    // Clamping as a double first keeps the conversion to int defined for places far outside the
    // picture. The box may still stick out by a pixel, which canvasOver() clips.
    auto at = [](double v, int limit) { return int(std::clamp(v, -1.0, limit + 1.0)); };
    int x0 = at(std::floor(r.minX()) - 1, w), x1 = at(std::ceil(r.maxX()) + 1, w);
    // Flips y: in a picture 132 high, a rect from y 100 to 105 covers rows 27 to 32 and gives y0 =
    // 26 and y1 = 33 with the spare pixel.
    int y0 = at(std::floor(h - r.maxY()) - 1, h), y1 = at(std::ceil(h - r.minY()) + 1, h);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

// Both handlers capture this view, and the destructor still calls the window, so the window has to
// outlive the view.
CatView::CatView(OverlayWindow& window, TextRenderer* text, ContextMenus* menus)
    : window_(window), text_(text), menus_(menus) {
    window_.setDisplayHandler([this] { displayIfNeeded(); });
    window_.setMouseHandler([this](const OverlayMouseEvent& e) { onMouse(e); });
}

// Without this the window would keep handlers that point to a destroyed view.
CatView::~CatView() {
    window_.setDisplayHandler(nullptr);
    window_.setMouseHandler(nullptr);
}

void CatView::setPixelScale(double scale) {
    if (scale == pixelScale_)
        return;
    pixelScale_ = scale;
    setNeedsDisplay();
}

void CatView::setScreenScale(double scale) {
    // Written as a negation so that NaN is refused as well as zero; tagLayout() divides by this
    // value.
    if (!(scale > 0) || scale == screenScale_)
        return;
    screenScale_ = scale;
    setNeedsDisplay();
}

// Reduces particles to what shows: places in whole sprite pixels, rounded as draw() rounds them,
// and opacity in steps of 1/255. A drift from 4.1 to 4.3 upwards gives the same look.
std::vector<CatView::ParticleLook> CatView::looks(const std::vector<Particle>& particles) {
    std::vector<ParticleLook> out;
    out.reserve(particles.size());
    for (const auto& p : particles) {
        PixelImagePtr glyph = GlyphCache::image(p.glyph);
        double w = glyph ? glyph->width : 0;
        out.push_back(
            {p.glyph, std::round(p.x - w / 2), std::round(p.y), std::lround(particleOpacity(p) * 255)});
    }
    return out;
}

void CatView::show(SpriteFramePtr frame, bool facingRight, std::vector<Particle> particles) {
    auto now = looks(particles);
    // Compared before the members are overwritten and the arguments moved from. Frames are
    // compared by identity, and without an earlier frame the view is always marked.
    bool same = frameRef_ && frame == frameRef_ && facingRight == facingRight_ && now == shownLooks_;
    frameRef_ = std::move(frame);
    facingRight_ = facingRight;
    particles_ = std::move(particles);
    shownLooks_ = std::move(now);
    if (!same)
        setNeedsDisplay();
}

void CatView::setName(std::optional<std::string> name) {
    if (name == name_)
        return;
    name_ = std::move(name);
    setNeedsDisplay();
}

void CatView::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    setNeedsDisplay();
}

// Scale 2 gives 7.4 and is raised to 10, scale 3 gives 11.1, and scale 4 gives 14.8 and is cut to
// 13.
double CatView::tagFontSize(double pixelScale) {
    return std::min(std::max(3.7 * pixelScale, 10.0), 13.0);
}

double CatView::particleOpacity(const Particle& p) {
    if (!(p.life > 0))
        return 0;
    if (p.age < 0.6 * p.life)
        return 1;
    // With a life of 10 and an age of 8 this is 1 - 2 / 4 = 0.5; past the end of its life a
    // particle stays at 0.
    return std::max(0.0, 1 - (p.age - 0.6 * p.life) / (0.4 * p.life));
}

std::optional<CatView::TagLayout> CatView::tagLayout() const {
    if (!name_ || !frameRef_ || !text_)
        return std::nullopt;
    TagLayout t;
    Size view = size();
    // The tag is measured in points of the pet's own scale, then drawn at the screen's.
    const double k = screenScale_;
    // At pixel scale 6 on a screen of scale 2 the font is chosen for scale 3, 11.1, and doubled to
    // 22.2. Limiting the undivided scale would stop at 13 pixels.
    t.fontSize = tagFontSize(pixelScale_ / k) * k;
    t.text = text_->measure(*name_, t.fontSize);
    double w = std::min(t.text.width + 12 * k, view.width - 2 * k);
    double h = t.text.height + 4 * k;
    // Two points above the highest solid row of the sprite, but inside the view.
    double spriteTop = (1 - double(frameRef_->topRow()) / frameRef_->height()) * 32 * pixelScale_;
    // At scale 3, a frame of 32 rows whose first solid row is 8 ends at 0.75 * 96 = 72, so the tag
    // starts at 74 when the screen scale is 1.
    double bottom = std::round(std::min(view.height - h - k, spriteTop + 2 * k));
    double left = std::round((view.width - w) / 2);
    t.tag = {left, bottom, w, h};
    // Centres the text on the tag; a text wider than a cut tag sticks out equally on both sides.
    t.textOrigin = {left + w / 2 - t.text.width / 2, bottom + 2 * k};
    return t;
}

std::shared_ptr<PixelImage> CatView::blank() const {
    Size view = size();
    auto image = std::make_shared<PixelImage>();
    image->width = pixels(view.width);
    image->height = pixels(view.height);
    image->argb.assign(std::size_t(image->width) * image->height, 0u);
    return image;
}

// Needs a frame, and is called only while the view is shown: the key leaves out visibility, so an
// empty mask made while hidden would be found again later. The reference holds until the next
// call, which may reorder or drop entries.
const CatView::Drawn& CatView::figure() {
    auto it = std::find_if(drawn_.begin(), drawn_.end(), [&](const Drawn& d) {
        return d.frame == frameRef_ && d.facingRight == facingRight_ && d.scale == pixelScale_;
    });
    if (it != drawn_.end()) {
        // the one shown now becomes the newest, so a cycle in use is never the one let go
        std::rotate(it, it + 1, drawn_.end());
        return drawn_.back();
    }
    ++drawCount_;
    auto image = blank();
    Painter paint(*image);
    double square = 32 * pixelScale_;
    paint.drawCanvas(frameRef_->canvas(), {0, 0, square, square}, 1, !facingRight_);
    // The front entry is the one unused for longest: with A and B kept, showing A again gives B,
    // A, and a new frame then drops B.
    if (drawn_.size() >= maxDrawn)
        drawn_.erase(drawn_.begin());
    drawn_.push_back({frameRef_, facingRight_, pixelScale_, std::move(image), hitMask()});
    return drawn_.back();
}

PixelImagePtr CatView::draw() {
    // Cleared first so that a hidden or frameless picture leaves no base behind, which makes
    // displayIfNeeded() hand over the whole picture.
    drawnBase_.reset();
    drawnMarks_ = {};
    if (hidden_) {
        ++drawCount_;
        return blank();
    }
    // Particles and the tag go over a copy of the figure's kept picture: a sleeping pet's rising
    // marks change its picture every frame, its figure only every few.
    PixelImagePtr base = frameRef_ ? figure().image : nullptr;
    drawnBase_ = base;
    auto tag = tagLayout();
    // The kept picture is shared here, not copied, so nothing may paint into it afterwards;
    // anything drawn on top goes through canvasOver().
    if (base && particles_.empty() && !tag)
        return base;
    ++drawCount_;
    auto [image, canvas] = base ? canvasOver(base) : std::pair{blank(), nullptr};
    Painter paint(*image);
    auto mark = [&](const Rect& r) {
        drawnMarks_ = drawnMarks_.united(touchedBy(r, image->width, image->height));
    };
    for (const auto& p : particles_) {
        PixelImagePtr glyph = GlyphCache::image(p.glyph);
        if (!glyph)
            continue;
        double w = glyph->width, h = glyph->height;
        Rect dest{std::round(p.x - w / 2) * pixelScale_, std::round(p.y) * pixelScale_, w * pixelScale_,
                  h * pixelScale_};
        paint.drawImage(*glyph, dest, particleOpacity(p));
        mark(dest);
    }
    if (tag) {
        mark(tag->tag);
        paint.fillRoundedRect(tag->tag, tag->tag.height / 2, tagFill);
        // The text is rendered again when name or size changed, and also tried again when the last
        // attempt gave no picture.
        if (*name_ != tagText_ || tag->fontSize != tagSize_ || !tagImage_) {
            tagText_ = *name_;
            tagSize_ = tag->fontSize;
            tagImage_ = text_->render(tagText_, tagSize_, RGBA::white);
        }
        if (tagImage_) {
            // The text keeps its natural width even when the tag is cut narrower; whole pixels keep it crisp.
            double x = std::round(tag->textOrigin.x);
            // The rendered text hangs from the top of its measured box, so a picture of another
            // height than measured differs only at the bottom.
            double top = tag->textOrigin.y + tag->text.height;
            Rect text{x, top - tagImage_->height, double(tagImage_->width), double(tagImage_->height)};
            paint.drawImage(*tagImage_, text);
            mark(text);
        }
    }
    // Recorded once everything is painted, because the next reuse of this canvas restores just
    // this box. The pointer is still valid, as the canvases do not change while painting.
    if (canvas)
        canvas->marks = drawnMarks_;
    return image;
}

std::pair<std::shared_ptr<PixelImage>, CatView::Canvas*> CatView::canvasOver(const PixelImagePtr& base) {
    // A count of one means that only this list holds the picture. Painting into one the window
    // still holds would change what it shows.
    auto free = std::find_if(canvases_.begin(), canvases_.end(),
                             [](const Canvas& c) { return c.image.use_count() == 1; });
    if (free == canvases_.end()) {
        if (canvases_.size() >= maxCanvases)
            return {std::make_shared<PixelImage>(*base), nullptr};
        canvases_.push_back({std::make_shared<PixelImage>(*base), base, {}});
        return {canvases_.back().image, &canvases_.back()};
    }
    PixelImage& image = *free->image;
    // Comparing pointers is enough, since the canvas holds its base and no other picture can take
    // that address meanwhile.
    if (free->base == base && image.width == base->width && image.height == base->height) {
        // only where the marks were does it differ from the figure
        const PixelBox m = free->marks.clippedTo(image.width, image.height);
        for (int y = m.y; y < m.y + m.height; ++y) {
            std::size_t at = std::size_t(y) * image.width + m.x;
            std::copy_n(base->argb.begin() + std::ptrdiff_t(at), m.width,
                        image.argb.begin() + std::ptrdiff_t(at));
        }
    } else {
        image.width = base->width;
        image.height = base->height;
        image.argb = base->argb;
    }
    free->base = base;
    free->marks = {};
    return {free->image, &*free};
}

void CatView::displayIfNeeded() {
    if (!needsDisplay_)
        return;
    needsDisplay_ = false;
    // Name and particles are left out on purpose: they never take the mouse, so their changes need
    // no new mask.
    bool figureChanged = !maskSent_ || frameRef_ != maskFrame_ || facingRight_ != maskFacing_ ||
                         pixelScale_ != maskScale_ || hidden_ != maskHidden_;
    // A pet that only walks or sits shows the same few frames over and over: their pictures and
    // mouse areas are kept (draw() hands the kept picture itself when nothing is drawn over it).
    PixelImagePtr image = draw();
    if (drawnBase_ && drawnBase_ == handedBase_)
        window_.updateImage(std::move(image), drawnMarks_.united(handedMarks_));
    else
        window_.setImage(std::move(image));
    handedBase_ = drawnBase_;
    handedMarks_ = drawnMarks_;
    if (figureChanged) {
        window_.setInputMask(frameRef_ && !hidden_ ? figure().mask : hitMask());
        maskSent_ = true;
        maskFrame_ = frameRef_;
        maskFacing_ = facingRight_;
        maskScale_ = pixelScale_;
        maskHidden_ = hidden_;
    }
}

// At scale 3 with a 32 x 32 frame, a pointer 10 right of and 20 above the window's corner gives
// column 3 and r = 6 from the bottom, so row 25 from the top.
bool CatView::hit(Point p, const Rect& f) const {
    if (!f.contains(p) || hidden_ || !frameRef_ || !(pixelScale_ > 0))
        return false;
    double square = 32 * pixelScale_;
    double dy = p.y - f.minY();
    if (dy > square)
        return false;
    int width = frameRef_->width(), height = frameRef_->height();
    int x = int(std::floor(width * (p.x - f.minX()) / square));
    int r = int(std::floor(height * dy / square));
    int y = height - r - 1;
    for (int j = y - 1; j <= y + 1; ++j)
        for (int i = x - 1; i <= x + 1; ++i)
            if (frameRef_->opaque(i, j, facingRight_))
                return true;
    return false;
}

OverlayMask CatView::hitMask() const {
    Size view = size();
    OverlayMask mask(pixels(view.width), pixels(view.height));
    if (hidden_ || !frameRef_ || !(pixelScale_ > 0))
        return mask;
    // The frame's solid pixels grown by one in every direction (outside the frame nothing is
    // solid), then looked up per view pixel.
    int fw = frameRef_->width(), fh = frameRef_->height();
    std::vector<std::uint8_t> solid(std::size_t(fw + 2) * (fh + 2), 0);
    // The border of one empty cell lets the growing loop below read all nine neighbours of an edge
    // pixel without range checks.
    auto cell = [&](int x, int y) -> std::uint8_t& { return solid[std::size_t(y + 1) * (fw + 2) + (x + 1)]; };
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
            cell(x, y) = frameRef_->opaque(x, y, facingRight_) ? 1 : 0;
    std::vector<std::uint8_t> grown(std::size_t(fw) * fh, 0);
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
            grown[std::size_t(y) * fw + x] = cell(x - 1, y - 1) | cell(x, y - 1) | cell(x + 1, y - 1) |
                                             cell(x - 1, y) | cell(x, y) | cell(x + 1, y) |
                                             cell(x - 1, y + 1) | cell(x, y + 1) | cell(x + 1, y + 1);
    double square = 32 * pixelScale_;
    std::vector<int> columns(std::size_t(mask.width));
    // Samples at pixel centres: at scale 3 and 32 columns, view pixels 0 to 2 fall in column 0 and
    // pixel 3 in column 1.
    for (int px = 0; px < mask.width; ++px)
        columns[std::size_t(px)] = int(std::floor(fw * (px + 0.5) / square));
    int lastRow = -1;
    for (int py = 0; py < mask.height; ++py) {
        // The pointer at this pixel's centre, measured from the view's bottom.
        double dy = view.height - py - 0.5;
        // Skips the band above the sprite: at scale 3 the view is 132 high, so rows 0 to 35 are
        // passed over and row 36, at dy = 95.5, is sprite row 0.
        if (dy > square || dy < 0)
            continue;
        int r = int(std::floor(fh * dy / square));
        int y = fh - r - 1;
        if (y < 0 || y >= fh)
            continue;
        std::uint8_t* out = mask.bits.data() + std::size_t(py) * mask.width;
        // Rows run in order, so an equal sprite row means the view row just above was filled. The
        // start value -1 matches no valid row, so the first one never copies from before the mask.
        if (y == lastRow) { // a sprite row covers several view rows
            std::copy_n(out - mask.width, mask.width, out);
            continue;
        }
        lastRow = y;
        const std::uint8_t* row = grown.data() + std::size_t(y) * fw;
        for (int px = 0; px < mask.width; ++px) {
            int x = columns[std::size_t(px)];
            // A view 80.5 wide rounds to 81 pixels, and the last centre, at 80.5, gives column 32
            // of 32, which must not be read.
            out[px] = (x >= 0 && x < fw) ? row[x] : 0;
        }
    }
    return mask;
}

// The flag changes before the event is passed on, so an owner asking pointerInside() while
// handling it gets the new state.
void CatView::onMouse(const OverlayMouseEvent& e) {
    if (e.kind == OverlayMouseEvent::Kind::entered)
        pointerInside_ = true;
    if (e.kind == OverlayMouseEvent::Kind::exited)
        pointerInside_ = false;
    forwardMouse(e, cat, menus_);
}

} // namespace px
