/*
 * Picks the pet for the desktop photo, words its caption, paints the scene and writes the finished
 * PNG bytes to disk. focus ranks the pets by interest, region gives the crop around the chosen
 * one, and the place functions give the rectangles for items of the Scene that render paints. All
 * input, the random source included, comes in as arguments, and no state is kept between calls.
 * Positions are in screen points with y growing upward until render turns them into image pixels.
 */
#include "app/menu/PhotoBooth.h"

#include "app/pet/Cat.h"
#include "app/pet/Step.h"
#include "app/world/Painter.h"
#include "kit/core/Random.h"
#include "kit/props/DogText.h"
#include "kit/sprites/RGBA.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace px::PhotoBooth {

namespace {

bool holdsBall(const Cat& pet, const Facts& f) {
    // The callbacks in Facts may be left empty. Calling an empty std::function throws, so it is
    // tested first and reads as "no ball".
    return f.holdsBall && f.holdsBall(pet);
}

bool purrs(const Cat& pet) {
    return pet.clock < pet.purrUntil;
}

bool onTop(const Cat& pet) {
    return pet.support.kind == Support::Kind::platform;
}

std::optional<std::string> appUnder(const Cat& pet, const Facts& f) {
    // None for a pet off the windows, a missing lookup or an empty name. The caption then moves on
    // to other wording and does not print a window without a name.
    if (!onTop(pet) || !f.appName)
        return std::nullopt;
    auto name = f.appName(pet.support.windowID);
    if (name && name->empty())
        return std::nullopt;
    return name;
}

// The article is in the accusative, because it follows "bringt dir": "bringt dir einen Knopf".
struct GiftWords {
    const char* article;
    const char* noun;
};

GiftWords words(GiftKind kind) {
    switch (kind) {
    case GiftKind::leaf: return {"ein", "Blatt"};
    case GiftKind::feather: return {"eine", "Feder"};
    case GiftKind::bottleCap: return {"einen", "Kronkorken"};
    case GiftKind::daisy: return {"ein", "Gänseblümchen"};
    case GiftKind::toyMouse: return {"eine", "Spielzeugmaus"};
    case GiftKind::pinecone: return {"einen", "Tannenzapfen"};
    case GiftKind::snailShell: return {"ein", "Schneckenhaus"};
    case GiftKind::button: return {"einen", "Knopf"};
    case GiftKind::sock: return {"eine", "Socke vom Nachbarn"};
    case GiftKind::marble: return {"eine", "Murmel"};
    }
    return {"ein", "Geschenk"};
}

// The caption's ending by the animation alone; none for the animations without one.
std::optional<std::string> byAnimation(AnimKind anim, double hour) {
    // Each ending brings its own leading space or comma, since caption puts it straight after the
    // name.
    switch (anim) {
    case AnimKind::lookAround: return " hat etwas gehört";
    case AnimKind::walk: return " auf Streifzug";
    case AnimKind::run: return hour < 5 ? ", mitten in der Nacht, völlig grundlos" : " hat es eilig";
    case AnimKind::loaf: return " als Brotlaib";
    case AnimKind::stretch:
    case AnimKind::yawn: return ", gerade erst aufgewacht";
    case AnimKind::groom:
    case AnimKind::groomLeg: return " putzt sich";
    case AnimKind::crouch: return " plant etwas";
    case AnimKind::knead: return " macht Milchtritt";
    case AnimKind::roll: return " zeigt den Bauch (eine Falle)";
    default: return std::nullopt;
    }
}

} // namespace

// The parts add up: a pet asleep on a window gets 3 + 1.5 plus the random part, so 4.5 to 5.3. The
// smallest bonus, 1.5, exceeds the largest random part, so a pet doing something listed here beats
// one doing nothing listed. Chance decides only between close sums.
double interest(const Cat& pet, Random& random, const Facts& f) {
    double score = random.rnd(0, 0.8);
    if (pet.carrying || holdsBall(pet, f))
        score += 6;
    if (step::is<step::ChaseYarn>(pet.current))
        score += 5;
    if (step::is<step::SeekCup>(pet.current) || step::is<step::PushCup>(pet.current))
        score += 6;
    if (pet.inBox)
        score += 5;
    if (step::is<step::WaitFountain>(pet.current))
        score += 4;
    if (purrs(pet))
        score += 4;
    if (pet.anim == AnimKind::sleep)
        score += 3;
    if (onTop(pet))
        score += 1.5;
    if (pet.usingProp)
        score += 2;
    return score;
}

Cat* focus(const std::vector<Cat*>& visible, Random& random, const Facts& f) {
    if (visible.empty())
        return nullptr;
    Cat* best = nullptr;
    for (Cat* pet : visible) {
        const auto kind = pet->support.kind;
        if (kind != Support::Kind::platform && kind != Support::Kind::floor && kind != Support::Kind::air)
            continue;
        // The first candidate is taken without a score, so a lone pet uses no random numbers.
        if (!best) {
            best = pet;
            continue;
        }
        // Both scores are drawn afresh: the random part keeps equals from always going one way.
        const double held = interest(*best, random, f);
        if (interest(*pet, random, f) > held)
            best = pet;
    }
    // The list is not empty here, so front() is valid even when the loop skipped every pet.
    return best ? best : visible.front();
}

// At scale 3 and a pet at (300, 90) the crop starts at (75, 63) and measures 450 x 186 points.
Rect region(Point at, double scale) {
    return {at.x - 75 * scale, at.y - 9 * scale, artWidth * scale, artHeight * scale};
}

// The first test that matches gives the caption, so the order of the blocks is the order of
// importance. A pet asleep in the box reads "schläft im Karton" because the box is tested before
// sleep. Moving a block changes the wording for pets in several states at once.
std::string caption(const Cat& focus, const std::vector<Cat*>& shot, Random& random, const Facts& f) {
    const std::string& n = focus.profile.name;
    std::vector<const Cat*> companions;
    // Companions are near the focus: at scale 3 less than 171.6 points sideways, and less than 40
    // points in height at any scale. The focus is left out by its address, so shot has to point to
    // the same object and not to a copy.
    for (const Cat* pet : shot)
        if (pet != &focus && std::abs(pet->pos.x - focus.pos.x) < 26 * 2.2 * f.scale &&
            std::abs(pet->pos.y - focus.pos.y) < 40)
            companions.push_back(pet);
    // Gives the first match in the order of the shot, which need not be the nearest.
    auto firstWith = [&](auto&& test) -> const Cat* {
        for (const Cat* c : companions)
            if (test(*c))
                return c;
        return nullptr;
    };
    auto with = [&](const Cat& m, std::string_view ending) { return n + " und " + m.profile.name + std::string(ending); };
    auto asleep = [](const Cat& c) { return c.anim == AnimKind::sleep; };

    // When the lookup gives no kind, the caption goes on to the tests below.
    if (focus.carrying && f.gift)
        if (auto kind = f.gift(focus)) {
            const GiftWords w = words(*kind);
            return n + " bringt dir " + w.article + " " + w.noun;
        }
    if (holdsBall(focus, f))
        return n + " bringt dir das " + std::string(DogText::ball);
    if (focus.inBox) {
        if (const Cat* m = firstWith([](const Cat& c) { return c.inBox; }))
            return with(*m, " im selben Karton");
        return n + (asleep(focus) ? " schläft im Karton" : " im Karton. Natürlich.");
    }
    if (step::is<step::WaitFountain>(focus.current))
        return n + " wartet auf frisches Wasser";
    if (step::is<step::ChaseYarn>(focus.current))
        return n + " jagt das Wollknäuel";
    if (step::is<step::SeekCup>(focus.current) || step::is<step::PushCup>(focus.current))
        return n + " und die Tasse. Gleich passiert's.";
    if (asleep(focus)) {
        auto sunny = [&f](Point p) { return f.inSun && f.inSun(p); };
        if (sunny(focus.pos)) {
            // The companion has to sleep in the sun patch too. With a sleeper beside it but
            // outside the patch, the focus still reads "sonnt sich" and not "kuscheln".
            if (const Cat* m = firstWith([&](const Cat& c) { return asleep(c) && sunny(c.pos); }))
                return with(*m, " teilen sich die Sonne");
            return n + " sonnt sich";
        }
        if (const Cat* m = firstWith(asleep))
            return with(*m, " kuscheln");
        if (auto app = appUnder(focus, f))
            return n + " schläft auf deinem " + *app + "-Fenster";
        return n + " macht ein Nickerchen";
    }
    // Comes after sleep, so a pet that purrs while asleep keeps one of the sleep captions.
    if (purrs(focus))
        return n + " schnurrt";
    if (focus.usingProp) {
        switch (*focus.usingProp) {
        case PropKind::bowl:
        case PropKind::dogBowl: return n + " beim Fressen";
        case PropKind::fountain: return n + " trinkt";
        case PropKind::litter: return n + " möchte bitte allein sein";
        }
    }
    // Comes before the endings by animation: a loafing pet on a named window "sitzt auf deinem
    // …-Fenster" and is no "Brotlaib".
    if (auto app = appUnder(focus, f)) {
        if (focus.anim == AnimKind::walk || focus.anim == AnimKind::run)
            return n + " spaziert über dein " + *app + "-Fenster";
        if (focus.anim == AnimKind::jump)
            return n + " springt auf dein " + *app + "-Fenster";
        return n + " sitzt auf deinem " + *app + "-Fenster";
    }
    if (auto ending = byAnimation(focus.anim, f.hour))
        return n + *ending;
    if (!companions.empty())
        return with(*companions.front(), "");
    static constexpr std::array<const char*, 3> idle{" guckt dich an", ", einfach so", " wartet auf etwas"};
    // The bounds match the three endings above; another ending needs a higher upper bound to be
    // picked.
    return n + idle[std::size_t(random.integer(0, 2))];
}

// Whole hours decide: 5.9 is still night, 6.0 to just below 17 is day, and 17.0 to just below 21
// is evening.
Colour background(double hour) {
    const int h = int(std::floor(hour));
    if (h < 6 || h >= 21)
        return {0.2, 0.23, 0.34};
    if (h < 17)
        return {0.96, 0.91, 0.83};
    return {0.95, 0.82, 0.68};
}

// Night has the same limits as in background and the two have to change together. The evening
// keeps the floor of the day.
Colour floorColour(double hour) {
    const int h = int(std::floor(hour));
    if (h < 6 || h >= 21)
        return {0.38, 0.30, 0.27};
    return {0.79, 0.63, 0.47};
}

Rect propPlace(Point body, double scale, int w0, int w, int h) {
    // A prop pixel is a third of an art pixel, so one point at scale 3. Centring uses the first
    // frame's width, so a wider later frame grows to the right only: with w0 40 and w 50 it spans
    // from 20 points left of the body to 30 right. The picture starts one prop pixel below the
    // body.
    const double s = scale / 3;
    return {body.x - 0.5 * s * w0, body.y - s, w * s, h * s};
}

Rect toyPlace(Point body, double px, int w, int h) {
    // Here the frame's own width is centred, and its lowest pixel row lies below the body's point.
    return {body.x - 0.5 * px * w, body.y - px, w * px, h * px};
}

Rect giftPlace(Point body, double scale, int w, int h) {
    // A gift pixel is one art pixel: at scale 3 a gift 8 wide covers 24 points, starting 12 left
    // of the body.
    return {body.x - 0.5 * w * scale, body.y - scale, w * scale, h * scale};
}

PixelImagePtr render(const Scene& scene) {
    auto image = std::make_shared<PixelImage>();
    image->width = pixelWidth;
    image->height = pixelHeight;
    image->argb.assign(std::size_t(pixelWidth) * pixelHeight, 0u);
    Painter paint(*image);
    const Rect& r = scene.region;
    // A scale of zero, below zero or not finite would break the division below and the step of the
    // seam loop, so 3 takes its place.
    const double scale = scene.scale > 0 && std::isfinite(scene.scale) ? scene.scale : 3;
    // At scale 3 this is 4/3, which turns a crop of 450 points into the 600 pixels of the image.
    const double k = pixelsPerArt / scale; // image pixels per point
    auto toPixels = [&](const Rect& p) { return Rect{(p.x - r.x) * k, (p.y - r.y) * k, p.width * k, p.height * k}; };
    auto fill = [&](const Rect& p, Colour c) {
        if (p.width > 0 && p.height > 0)
            paint.fillRoundedRect(toPixels(p), 0, Painter::premultiplied(c.r, c.g, c.b, 1));
    };
    // A layer without a picture or without an area is skipped, so the lists may hold such entries.
    auto draw = [&](const Layer& l) {
        if (l.image && l.dest.width > 0 && l.dest.height > 0)
            paint.drawImage(*l.image, toPixels(l.dest));
    };

    fill(r, background(scene.hour));

    const double f = scene.floorY;
    // Leaves out a floor that lies below the crop. Just under the edge the height is zero or less,
    // and fill drops it.
    if (f > r.minY() - 1) {
        const Colour floor = floorColour(scene.hour);
        fill({r.minX(), r.minY(), r.width, f - r.minY()}, floor);
        // The seams are anchored to the screen, so they stay put whatever the crop.
        const Colour seam{floor.r * 0.8, floor.g * 0.8, floor.b * 0.8};
        const double step = 40 * scale;
        // Starts at the multiple of the step left of the crop: with a step of 120 and a left edge
        // at 250 the first seam is at 240, the next at 360.
        for (double x = r.minX() - std::fmod(r.minX(), step); x < r.maxX(); x += step)
            fill({x, r.minY(), scale, f - r.minY()}, seam);
    }

    // Later drawing covers earlier drawing, so the sun patch lies over the floor and under the
    // windows.
    if (scene.sun)
        draw(*scene.sun);

    for (const Scene::Window& w : scene.windows) {
        const Rect& F = w.frame;
        // The title bar hangs 9 art pixels down from the top the pet stands on, and the window's
        // body fills the rest down to the frame's lower edge.
        const double b = w.top - 9 * scale;
        fill({F.minX(), b, F.width, 9 * scale}, {0.91, 0.91, 0.93});
        fill({F.minX(), F.minY(), F.width, b - F.minY()}, {0.99, 0.99, 1.0});
        const std::array<std::pair<int, const char*>, 3> lights{{{4, "#FF5F57"}, {9, "#FEBC2E"}, {14, "#28C840"}}};
        for (auto [at, hex] : lights) {
            const RGBA c = RGBA::fromHex(hex);
            // Each light is 3 art pixels wide and starts 3 above the bar's lower edge, which
            // centres it in the 9. The radius is in image pixels: at scale 3 the light is 12
            // pixels wide, and a radius of 6 makes it round.
            const double d = 3 * scale;
            paint.fillRoundedRect(toPixels({F.minX() + at * scale, b + 3 * scale, d, d}), d * k / 2,
                                  Painter::premultiplied(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1));
        }
    }

    for (const Layer& l : scene.props)
        draw(l);
    for (const Layer& l : scene.toys)
        draw(l);
    // Pets in the box come last, so that the box's front covers them.
    std::vector<const Scene::Pet*> pets;
    for (const Scene::Pet& p : scene.pets)
        pets.push_back(&p);
    // Sorts pointers, as the scene is const. The stable form keeps the given order within both
    // groups, so overlapping pets cover each other as the scene lists them.
    std::stable_partition(pets.begin(), pets.end(), [](const Scene::Pet* p) { return !p->inBox; });
    for (const Scene::Pet* p : pets)
        draw(p->layer);
    if (scene.boxFront)
        draw(*scene.boxFront);
    if (scene.ball)
        draw(*scene.ball);
    for (const Layer& l : scene.gifts)
        draw(l);
    return image;
}

std::string dateText(const std::tm& t) {
    static constexpr std::array<const char*, 12> months{"Januar", "Februar", "März",     "April",   "Mai",      "Juni",
                                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", t.tm_hour, t.tm_min);
    // The clamp keeps the index inside the table for a month out of range.
    const int month = std::clamp(t.tm_mon, 0, 11);
    // tm_year counts from 1900, so 126 gives 2026. The day has no leading zero, unlike hour and
    // minute.
    return std::to_string(t.tm_mday) + ". " + months[std::size_t(month)] + " " + std::to_string(t.tm_year + 1900) +
           ", " + time;
}

std::string fileName(const std::tm& t, int copy) {
    char stamp[64];
    // Year first and fixed widths let the names of different seconds sort by time. tm_mon counts
    // from 0, hence the 1 added.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d um %02d.%02d.%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    std::string name = std::string("Katzenfoto ") + stamp;
    if (copy > 1)
        name += " (" + std::to_string(copy) + ")";
    return name + ".png";
}

Result<std::filesystem::path> save(std::string_view png, const std::filesystem::path& folder, const std::tm& local) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A folder that could not be made shows in the open below.
    for (int copy = 1; copy <= 1000; ++copy) {
        const std::filesystem::path path = folder / fileName(local, copy);
        // Created exclusively: a photo never replaces another, even one taken in the same second.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // Kept before the message is built, because the calls for it may change errno.
            const int e = errno;
            return fail("POSIX", e, "cannot write " + path.string() + ": " + std::strerror(e));
        }
        std::size_t done = 0;
        // write may take only part of the bytes, so done moves on by what was written and the next
        // call sends the rest.
        while (done < png.size()) {
            const ssize_t n = ::write(fd, png.data() + done, png.size() - done);
            // A signal interrupted the call before anything was written; the same part is tried
            // again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A result of 0 sets no errno, so EIO stands in for it. The code is read before
                // close and unlink, which may overwrite it, and the partly written file is
                // removed.
                const int e = n < 0 ? errno : EIO;
                ::close(fd);
                ::unlink(path.c_str());
                return fail("POSIX", e, "cannot write " + path.string() + ": " + std::strerror(e));
            }
            done += std::size_t(n);
        }
        // Some write errors show up only at close, so a failure here also removes the file and is
        // reported.
        if (::close(fd) != 0) {
            const int e = errno;
            ::unlink(path.c_str());
            return fail("POSIX", e, "cannot write " + path.string() + ": " + std::strerror(e));
        }
        return path;
    }
    // Reached only when all 1000 names for this second are taken.
    return fail("POSIX", EEXIST, "no free name for a photo in " + folder.string());
}

} // namespace px::PhotoBooth
