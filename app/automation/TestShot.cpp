/*
 * Takes numbered pictures for automated tests and writes them as PNG files into the folder named
 * by the environment. The desktop shot pastes grabs of the visible pets, flap and toys onto one
 * labelled canvas, while the menu and account shots store image bytes supplied by callbacks. All
 * three share one counter, so their numbers form a single sequence across the file names and event
 * lines. install stores the window callbacks and registers the script actions, which reach the
 * shared instance when they run.
 */
#include "app/automation/TestShot.h"

#include "app/automation/TestScenarios.h"
#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "app/items/Toy.h"
#include "app/items/ToyManager.h"
#include "app/roster/CatManager.h"
#include "app/world/TextRenderer.h"
#include "kit/core/Environment.h"
#include "kit/core/MainQueue.h"
#include "kit/props/DogText.h"
#include "kit/sprites/PixelCanvas.h"
#include "platform/ScreenGrab.h"

#include <cmath>
#include <fstream>
#include <system_error>

namespace px {

namespace {

constexpr RGBA shotBackground{219, 219, 219, 255};
constexpr RGBA shotLabelColour{85, 85, 85, 255};
constexpr double shotLabelSize = 11;

std::string_view toyLabel(ToyKind kind) {
    switch (kind) {
    case ToyKind::box:
        return "Karton";
    case ToyKind::yarn:
        return "Wollknäuel";
    case ToyKind::cup:
        return "Tasse";
    case ToyKind::ball:
        return DogText::ball;
    }
    return "";
}

// Draws `src` over `dst` with its top-left at (x, y), blending by its alpha.
void drawOver(PixelCanvas& dst, const PixelCanvas& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) {
            RGBA s = src.at(i, j);
            // Pixels beyond the canvas are dropped: a label may be wider than its entry, and the
            // canvas is sized from the frames alone.
            if (s.a == 0 || !dst.inBounds(x + i, y + j))
                continue;
            RGBA d = dst.at(x + i, y + j);
            auto mix = [&](std::uint8_t a, std::uint8_t b) {
                // Weights both colours by the source's alpha: 200 at alpha 51 over 100 gives (200
                // * 51 + 100 * 204) / 255 = 120.
                return std::uint8_t(std::lround((a * s.a + b * (255 - s.a)) / 255.0));
            };
            // The result is stored as opaque, which fits a canvas that was filled with an opaque
            // background first.
            dst.set(x + i, y + j, RGBA{mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 255});
        }
}

} // namespace

TestShot::TestShot(Collaborators c) : c_(std::move(c)) {}

// Without the variable a shot ends before it takes a number or writes an event line.
std::optional<std::filesystem::path> TestShot::folder() const {
    auto value = c_.env.value(folderVariable);
    if (!value)
        return std::nullopt;
    return std::filesystem::path(*value);
}

// Collects what can be seen at this moment: pets that are not outside, the flap unless it is
// fading out, and toys that are not hidden. Pets come first, and later entries are drawn over
// earlier ones where they overlap.
std::vector<TestShot::Entry> TestShot::desktopEntries(CatManager& roster, ToyManager* toys) {
    std::vector<Entry> out;
    for (const auto& pet : roster.cats())
        if (!pet->isOutside && pet->window().overlay().isVisible())
            out.push_back({pet->window().frame(), pet->profile.name + (pet->isDog ? " (Hund)" : "")});
    CatFlap& flap = roster.catFlap();
    if (OverlayWindow* w = flap.window(); w && w->isVisible() && flap.targetAlpha > 0)
        out.push_back({w->frame(), "Klappe"});
    if (toys)
        for (const auto& [kind, toy] : toys->toys())
            if (toy && toy->back().isVisible() && !toy->hidden())
                out.push_back({toy->back().frame(), std::string(toyLabel(kind))});
    return out;
}

// Encloses all frames with a margin of 20 at the sides and 30 above and below. One frame with x
// from 100 to 200 and y from 50 to 150 gives an origin of (80, 20) and a size of 140 by 160.
Rect TestShot::canvasFor(const std::vector<Entry>& entries) {
    if (entries.empty())
        return {};
    double minX = entries[0].frame.minX(), minY = entries[0].frame.minY();
    double maxX = entries[0].frame.maxX(), maxY = entries[0].frame.maxY();
    for (const auto& e : entries) {
        minX = std::min(minX, e.frame.minX());
        minY = std::min(minY, e.frame.minY());
        maxX = std::max(maxX, e.frame.maxX());
        maxY = std::max(maxY, e.frame.maxY());
    }
    return {minX - 20, minY - 30, maxX - minX + 40, maxY - minY + 60};
}

void TestShot::save() {
    auto dir = folder();
    if (!dir)
        return;
    std::vector<Entry> entries = c_.entries ? c_.entries() : std::vector<Entry>{};
    // The number is used up and reported even when no picture follows, so file numbers may have
    // gaps.
    const int n = ++count_;
    std::string labels;
    for (const auto& e : entries)
        labels += (labels.empty() ? "" : ", ") + e.label;
    if (c_.note)
        c_.note("test shot " + std::to_string(n) + ": " + (labels.empty() ? "nobody" : labels));
    if (entries.empty() || !c_.grab)
        return;

    const Rect area = canvasFor(entries);
    const int width = int(std::ceil(area.width)), height = int(std::ceil(area.height));
    // The product is formed in 64 bits, since two large int sides could overflow before the
    // comparison with the limit.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > PixelCanvas::maxArtPixels)
        return;
    PixelCanvas canvas(width, height);
    canvas.fill(shotBackground);
    for (const auto& e : entries) {
        // the picture's rows run down from its top; the world's y runs up
        const int left = int(std::lround(e.frame.minX() - area.minX()));
        // For a frame reaching up to 150 in an area reaching up to 180, the picture starts at row
        // 30, which is the upper margin.
        const int top = int(std::lround(area.maxY() - e.frame.maxY()));
        if (PixelImagePtr image = c_.grab->grab(e.frame))
            if (auto pixels = PixelCanvas::fromImage(*image))
                drawOver(canvas, *pixels, left, top);
        if (!c_.text)
            continue;
        // the label's box stands 18 points below the entry's bottom edge
        if (PixelImagePtr text = c_.text->render(e.label, shotLabelSize, shotLabelColour))
            if (auto pixels = PixelCanvas::fromImage(*text)) {
                const double bottom = e.frame.minY() - area.minY() - 18;
                // Turns the distance from the canvas bottom into a top row. On a canvas 160 high,
                // the lowest entry has bottom 12, so a label 14 high starts at row 160 - 12 - 14 =
                // 134, just below the entry's edge at row 130.
                drawOver(canvas, *pixels, left, int(std::lround(height - bottom - pixels->height())));
            }
    }
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    (void)canvas.writePNG(*dir / ("pets-" + std::to_string(n) + ".png"));
}

void TestShot::saveMenu() {
    auto dir = folder();
    if (!dir)
        return;
    const int n = ++count_;
    const MenuShot shot = c_.menuShot ? c_.menuShot() : MenuShot{};
    if (c_.note)
        c_.note("test menu shot " + std::to_string(n) + ": " + shot.headline);
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    // An empty picture still leaves its event line and the folder, but no file.
    if (shot.png.empty())
        return;
    std::ofstream out(*dir / ("menu-" + std::to_string(n) + ".png"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(shot.png.data()), std::streamsize(shot.png.size()));
}

void TestShot::saveAccount() {
    auto dir = folder();
    if (!dir)
        return;
    const int n = ++count_;
    auto window = c_.showAccount ? c_.showAccount() : std::nullopt;
    // The number and file name are fixed now, because other shots may raise the counter before the
    // delay is over. The task keeps this, so the object must outlive it.
    c_.queue.after(accountDelay, [this, window, n, file = *dir / ("konto-" + std::to_string(n) + ".png")] {
        if (window) {
            const std::vector<std::uint8_t> png =
                window->picture ? window->picture() : std::vector<std::uint8_t>{};
            if (!png.empty()) {
                std::error_code ec;
                std::filesystem::create_directories(file.parent_path(), ec);
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            }
            // Closed only after the picture is taken, and also when that picture came back empty.
            if (window->close)
                window->close();
        }
        if (c_.note)
            c_.note("test account shot " + std::to_string(n));
    });
}

// ---------------------------------------------------------------- the program's shots

namespace {

struct ShotWindows {
    std::function<TestShot::MenuShot()> menuShot;
    std::function<std::optional<TestShot::ShotWindow>()> showAccount;
};

// Kept apart from the TestShot instance, so install can fill it without building that instance.
ShotWindows& shotWindows() {
    static ShotWindows windows;
    return windows;
}

} // namespace

// Must run before the script reaches one of these actions, since a name not yet registered is
// passed over. Installing again replaces the callbacks and the three actions.
void TestShot::install(std::function<MenuShot()> menuShot,
                       std::function<std::optional<ShotWindow>()> showAccount) {
    shotWindows() = {std::move(menuShot), std::move(showAccount)};
    auto& actions = TestScenarios::programActions();
    actions["shot"] = [] { TestShot::shared().save(); };
    actions["menushot"] = [] { TestShot::shared().saveMenu(); };
    actions["account"] = [] { TestShot::shared().saveAccount(); };
}

TestShot& TestShot::shared() {
    static TestShot shots = [] {
        auto& s = services();
        const Environment& env = programEnvironment();
        Collaborators c{env, *s.mainQueue};
        c.grab = s.screenGrab;
        c.text = s.textRenderer;
        c.note = [](std::string_view text) { EventLog::note(text); };
        // Without overlays there is no source of entries, so a desktop shot reports "nobody" and
        // draws nothing.
        if (s.overlays)
            c.entries = [] { return desktopEntries(CatManager::shared(), &ToyManager::shared()); };
        // The callbacks are looked up at each shot, so it does not matter whether install ran
        // before or after this instance was built.
        c.menuShot = [] { return shotWindows().menuShot ? shotWindows().menuShot() : MenuShot{}; };
        c.showAccount = [] { return shotWindows().showAccount ? shotWindows().showAccount() : std::nullopt; };
        return TestShot(std::move(c));
    }();
    return shots;
}

} // namespace px
