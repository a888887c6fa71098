#include "app/world/SunSpot.h"

#include "app/core/AppSettings.h"
#include "app/senses/DayClock.h"
#include "app/senses/Power.h"
#include "app/world/OverlayLevel.h"
#include "app/world/Painter.h"
#include "app/world/World.h"
#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"
#include "kit/core/Random.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace px {

// Paints the patch in art pixels of `s` points: the shaft as rows of fading light leaning with
// the hour, the pool on the floor, and six specks of dust rising through the shaft.
class SunSpot::View {
  public:
    explicit View(OverlayWindow& window) : window_(window) {}

    double time = 0;
    double lean = 0;
    double strength = 1;
    double s = 3;

    void draw() {
        Rect f = window_.frame();
        int w = int(std::clamp<std::int64_t>(roundedInt(f.width), 0, 4096));
        int h = int(std::clamp<std::int64_t>(roundedInt(f.height), 0, 4096));
        const double W = std::floor(w / s), H = std::floor(h / s), cx = W / 2;
        // The shaft and the pool change only when the spot is placed again; between, only the dust
        // moves. So they are painted once and copied, and the dust goes over the copy.
        const Shaft key{w, h, lean, strength, s};
        if (!(key == shaftKey_) || !shaft_) {
            shaftKey_ = key;
            shaft_ = std::make_shared<PixelImage>();
            shaft_->width = w;
            shaft_->height = h;
            shaft_->argb.assign(std::size_t(w) * std::size_t(h), 0u);
            Painter paint(*shaft_);
            for (double y = 3; y < H; y += 2) {
                double a = 0.085 * (1 - y / H) * (1 - y / H);
                if (a <= 0.008)
                    continue;
                light(paint, lean * y + cx - 28, y, 56, 2, a * strength);
            }
            light(paint, cx - 30, 1, 60, 2, 0.16 * strength);
            light(paint, cx - 25, 1, 50, 2, 0.24 * strength);
            light(paint, cx - 18, 1, 36, 2, 0.32 * strength);
            light(paint, cx - 10, 1, 20, 2, 0.38 * strength);
            light(paint, cx - 22, 3, 44, 1, 0.12 * strength);
        }
        std::shared_ptr<PixelImage> image = canvas();
        *image = *shaft_;
        Painter paint(*image);
        for (int k = 0; k < 6; ++k) {
            double period = 9 + 3 * (k % 3);
            double phase = time / period + 1.7 * k;
            double u = phase - std::floor(phase);
            double y = u * (H - 10) + 6;
            double x = lean * y + std::fmod(1.7 * k * 37, 52) + cx - 26 + 2 * std::sin(0.7 * time + 1.7 * k);
            double a = ((std::sin(5.1 * k + 2.3 * time) * 0.5 + 0.5) * 0.35 + 0.25) *
                       std::sin(std::numbers::pi * u) * strength;
            fill(paint, double(roundedInt(x)), double(roundedInt(y)), 1, 1, 1.0, 0.97, 0.85, a);
        }
        last = image;
        window_.setImage(std::move(image));
    }

    // The picture drawn last, for the desktop photo.
    PixelImagePtr last;

  private:
    struct Shaft {
        int w = 0, h = 0;
        double lean = 0, strength = 0, s = 0;
        bool operator==(const Shaft&) const = default;
    };

    // A rectangle of art pixels (`s` points each) in a straight colour.
    void fill(Painter& paint, double x, double y, double aw, double ah, double r, double g, double b,
              double a) const {
        if (a <= 0)
            return;
        Rect rect{double(roundedInt(x * s)), double(roundedInt(y * s)), aw * s, ah * s};
        paint.fillRoundedRect(rect, 0, Painter::premultiplied(r, g, b, std::min(a, 1.0)));
    }
    void light(Painter& paint, double x, double y, double aw, double ah, double a) const {
        fill(paint, x, y, aw, ah, 1.0, 0.88, 0.55, a);
    }

    // A picture to draw into: one the window and the photo no longer hold, or a new one. Once the
    // window has sent a picture it holds only that one, so two go round; a third, needed when two
    // pictures come before the window sends, is not kept (each is a quarter of a megabyte).
    std::shared_ptr<PixelImage> canvas() {
        for (auto& c : canvases_)
            if (c.use_count() == 1)
                return c;
        auto fresh = std::make_shared<PixelImage>();
        if (canvases_.size() < 2)
            canvases_.push_back(fresh);
        return fresh;
    }

    OverlayWindow& window_;
    Shaft shaftKey_;
    std::shared_ptr<PixelImage> shaft_;
    std::vector<std::shared_ptr<PixelImage>> canvases_;
};

SunSpot::SunSpot(Collaborators c)
    : c_(std::move(c)), window_(c_.overlays, {0, 0}, OverlayLevel::sunSpot),
      view_(std::make_unique<View>(window_.overlay())) {}

SunSpot::~SunSpot() = default;

void SunSpot::tick(double dt) {
    clock_ += dt;
    if (clock_ - lastPlace_ >= 2) {
        lastPlace_ = clock_;
        place();
    }
    if (!shown_)
        return;
    // A full-screen application over the spot hides it at once, as it hides the pets.
    window_->setAlpha(c_.hides && c_.hides(center_) ? 0 : 1);
    double before = view_->time;
    view_->time += dt;
    const bool onBattery = c_.power && c_.power->onBattery();
    const bool lowPower = c_.power && c_.power->lowPower();
    // Saving power, the dust drifts in steps of two seconds.
    const double rate = lowPower || (onBattery && c_.settings->saveBattery) ? 0.5 : 5;
    if (std::floor(rate * view_->time) != std::floor(rate * before))
        view_->draw();
}

void SunSpot::place() {
    const bool forced = DayClock::sunForced(c_.environment);
    const double hour = DayClock::hour(c_.wallClock, c_.environment);
    const DayClock::Sun sun = DayClock::sun(c_.wallClock);
    const double f = (hour - sun.rise) / (sun.set - sun.rise);
    const auto& settings = c_.settings.values();
    const bool wanted =
        settings.sunSpot && (forced || (!DayClock::cloudy(c_.wallClock) && 0.06 < f && f < 0.94));
    const auto& screens = c_.world.allScreens();
    if (!wanted || screens.empty()) {
        if (shown_) {
            shown_ = false;
            window_->orderOut();
        }
        return;
    }

    const Screen& screen = screens.front();
    const double scale = settings.pixelScale();
    const double fc = clampInto(f, 0.06, 0.94);

    // The patch wanders along the floor beside a Dock that stands on it, kept off the ends.
    const std::vector<XRange> stretches = c_.world.floorStretches(screen, 90 * scale);
    double x = screen.frame.midX();
    if (!stretches.empty()) {
        double total = 0;
        for (const XRange& r : stretches)
            total += r.hi - r.lo;
        double left = fc * total;
        x = stretches.back().hi;
        for (const XRange& r : stretches) {
            if (r.hi - r.lo >= left) {
                x = r.lo + left;
                break;
            }
            left -= r.hi - r.lo;
        }
    }
    center_ = {double(roundedInt(x)), screen.ground()};

    if (forced) {
        strength_ = 1;
    } else {
        const double k = (sun.set - sun.rise - 8) / 8;
        const double factor = k < 1 ? 0.75 + 0.25 * k : 1;
        strength_ = factor * std::max(std::sqrt(std::sin(std::numbers::pi * fc)), 0.35);
    }

    view_->lean = (fc - 0.5) * -1.6;
    view_->strength = strength_;
    view_->s = scale;
    const double w = 144 * scale, h = 46 * scale;
    const Rect frame{double(roundedInt(center_.x - w / 2)), double(roundedInt(center_.y - 2 * scale)), w, h};
    const bool resized = window_->frame().width != w || window_->frame().height != h;
    if (window_->frame() != frame)
        window_->setFrame(frame);

    // A full-screen application over the spot hides it until it goes.
    window_->setAlpha(c_.hides && c_.hides(center_) ? 0 : 1);

    // A new lean or strength shows with the next drift of the dust; only a patch that just came
    // out or changed its size is drawn at once, so that placing adds no drawing of its own.
    if (!shown_) {
        shown_ = true;
        window_->orderFront();
        if (c_.note)
            c_.note("sun at x=" + std::to_string(roundedInt(center_.x)) +
                    " strength=" + num::fixed(strength_, 2));
        view_->draw();
    } else if (resized) {
        view_->draw();
    }
}

std::optional<double> SunSpot::spot(Point pos, const Support& support, const std::vector<Point>& others) {
    if (!shown_ || support.kind != Support::Kind::floor || !(std::fabs(pos.y - center_.y) < 4) ||
        !(std::fabs(pos.x - center_.x) < 1600))
        return std::nullopt;
    const double scale = c_.settings->pixelScale();
    std::vector<Point> lying;
    for (const Point& p : others)
        if (covers(p))
            lying.push_back(p);
    if (lying.size() >= 2)
        return std::nullopt;
    if (lying.empty())
        return center_.x + c_.random.rnd(-0.25, 0.25) * 30 * scale;
    // Beside the one already there, on the free side.
    const double aside = 0.42 * 26 * scale;
    return lying.front().x < center_.x ? center_.x + aside : center_.x - aside;
}

PixelImagePtr SunSpot::picture() const {
    return shown_ ? view_->last : nullptr;
}

Rect SunSpot::frame() const {
    return window_.overlay().frame();
}

bool SunSpot::covers(Point p) const {
    return shown_ && std::fabs(p.y - center_.y) < 4 &&
           std::fabs(p.x - center_.x) < 30 * c_.settings->pixelScale();
}

} // namespace px
