/*
 * Follows gifts from the moment a pet comes in with one until they vanish: carried in the mouth,
 * dropped and counted, lying on the floor, then clicked or left to grow old, and faded out. A real
 * GiftManager works on fake overlay windows, with callbacks that read the fixture's own fields, so
 * a test can change the month or hide the gifts between two ticks. Pets move in run, while gifts
 * move only in runItems, which sets the order of calls in each test. The last test also draws
 * every kind in every state into a picture sheet.
 */
#include "app/items/GiftManager.h"
#include "kit/core/Random.h"
#include "kit/props/GiftArt.h"
#include "tests/app/HouseholdFixture.h"
#include "tests/common/ArtSheet.h"
#include "tests/common/TestShots.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace px::test {
namespace {

// Gifts on the household fixture's desktop (scale 1), brought by its pets.
struct Gifts : HouseholdFixture {
    // One entry per counted gift. Counting happens at the drop, so a gift that is never put down
    // must not show up here.
    std::vector<GiftKind> collected;
    int month = 6;
    bool hidden = false;
    std::unique_ptr<GiftManager> gifts;

    Gifts() { make(); }
    void make() {
        GiftManager::Collaborators c{itemOverlays, *world, settings, random, env};
        // Pets are looked up by id each time, so a gift finds out when its pet has left the
        // roster.
        c.find = [this](PetId id) { return pets->roster.find(id); };
        c.month = [this] { return month; };
        c.collect = [this](GiftKind k) { collected.push_back(k); };
        c.mouse = [this] { return itemOverlays.mouse; };
        c.hides = [this](Point) { return hidden; };
        c.sounds = &sounds;
        gifts = std::make_unique<GiftManager>(std::move(c));
        // The household's items only get a plain pointer; the fixture owns the manager. Each
        // make() destroys the old manager, so this pointer has to be set again every time.
        items->gifts = gifts.get();
    }
    // A pet at x that came in with a gift.
    Gift& bring(Cat& pet) {
        // A chance of 1 makes the gift certain whatever the time outside. The newest gift is the
        // last in the list; tests stop using the returned reference once the gift has faded away.
        env.values["PX_GIFT_CHANCE"] = "1";
        EXPECT_TRUE(items->maybeGift(pet.id, 10));
        pet.carrying = true;
        return *gifts->gifts().back();
    }
    static FakeOverlayWindow& fake(Gift& g) { return dynamic_cast<FakeOverlayWindow&>(g.window()); }
    void click(Gift& g) { fake(g).deliver({OverlayMouseEvent::Kind::down, MouseButton::left, g.body.pos}); }
    void runItems(double seconds, double dt = 0.1) {
        // The small margin absorbs rounding: ten additions of 0.1 give slightly less than 1, which
        // would otherwise cause an eleventh tick.
        for (double t = 0; t < seconds - 1e-9; t += dt)
            items->itemsTick(dt, false);
    }
};

TEST_F(Gifts, TheChanceGrowsWithTimeOutsideAndTheEnvironmentCanSetIt) {
    struct Case {
        const char* env;
        double outside, chance;
    };
    // The chance rises evenly from 0.35 to 0.6 over the first hour and then stays there: 1800 s
    // give 0.35 + 0.25 / 2 = 0.475. A value in the environment replaces it, but text that is no
    // number, such as "x", is ignored.
    const Case cases[] = {
        {nullptr, 0, 0.35}, {nullptr, 1800, 0.475}, {nullptr, 3600, 0.6}, {nullptr, 7200, 0.6},
        {"1", 0, 1},        {"0", 7200, 0},         {"x", 1800, 0.475},   {"0.9", 0, 0.9},
    };
    for (const Case& c : cases) {
        // Without this, the value of the case before would still hold in the cases that set none.
        env.values.erase("PX_GIFT_CHANCE");
        if (c.env)
            env.values["PX_GIFT_CHANCE"] = c.env;
        EXPECT_DOUBLE_EQ(gifts->chance(c.outside), c.chance) << (c.env ? c.env : "-") << " " << c.outside;
    }
    // "1": every pet brings one; "0": none.
    Cat& mia = pet(500);
    env.values["PX_GIFT_CHANCE"] = "0";
    EXPECT_FALSE(items->maybeGift(mia.id, 7200));
    env.values["PX_GIFT_CHANCE"] = "1";
    EXPECT_TRUE(items->maybeGift(mia.id, 0));
    EXPECT_FALSE(items->maybeGift(PetId{999}, 0)) << "a pet that is gone brings nothing";
}

TEST_F(Gifts, KindsFollowTheSeason) {
    EXPECT_DOUBLE_EQ(
        [] {
            double sum = 0;
            for (GiftKind k : giftKind::allCases)
                sum += giftKind::weight(k, 6);
            return sum;
        }(),
        93.2);
    EXPECT_EQ(giftKind::title(GiftKind::sock), "Socke vom Nachbarn");
    // The walk through the kinds: the first whose weight is above what is left.
    ScriptedRandom r;
    // A draw is a share of the June total of 93.2. Leaf comes first with weight 18, so 17.99 still
    // falls on it and 18.01 already on the next kind, feather. A draw close to 1 reaches the last
    // kind, marble.
    r.script({0, 17.99 / 93.2, 18.01 / 93.2, 0.999});
    EXPECT_EQ(giftKind::random(6, r), GiftKind::leaf);
    EXPECT_EQ(giftKind::random(6, r), GiftKind::leaf);
    EXPECT_EQ(giftKind::random(6, r), GiftKind::feather);
    EXPECT_EQ(giftKind::random(6, r), GiftKind::marble);

    // In June about one gift in five is a daisy, in December about one in 27.
    Random seeded(7);
    auto daisies = [&](int m) {
        int n = 0;
        for (int i = 0; i < 20000; ++i)
            n += giftKind::random(m, seeded) == GiftKind::daisy;
        return n / 20000.0;
    };
    // The seed is fixed, so the counts are the same on each run. The expected shares are about
    // 0.193 in June and 0.038 in December, when the daisy's weight falls from 18 to 3.6 and the
    // total becomes 95.8.
    EXPECT_NEAR(daisies(6), 18 / 93.2, 0.01);
    EXPECT_NEAR(daisies(12), 3.6 / 95.8, 0.006);
}

TEST_F(Gifts, AGiftIsCarriedInTheMouthDroppedCountedAndThankedFor) {
    settings.set(&SettingsValues::scale, 2.0);
    Cat& mia = pet(500);
    mia.facingRight = true;
    mia.window()->setAlpha(0.5);
    Gift& g = bring(mia);
    const auto art = GiftArt::image(g.kind, false);
    EXPECT_EQ(g.window().frame().size(), (Size{art->width * 2.0, art->height * 2.0}));
    EXPECT_TRUE(g.window().isVisible());
    // The gift sits 11 * 2 * 1.05 = 23.1 points from the pet on the side it faces: at 523.1 facing
    // right and at 476.9 facing left.
    EXPECT_EQ(g.body.pos, (Point{500 + 11 * 2 * 1.05, 10}));
    EXPECT_EQ(g.window().alpha(), 0.5) << "fades in with the pet";
    EXPECT_EQ(g.window().level(), mia.window()->level() + 1);
    mia.facingRight = false;
    // The gift does not turn with the pet by itself; its place is worked out again on the next
    // tick.
    runItems(0.1);
    EXPECT_EQ(g.body.pos.x, 500 - 11 * 2 * 1.05);
    // At scale 2 the window is twice the art's width, so taking off one art width centres it on
    // the gift. The result is rounded to a whole point.
    EXPECT_EQ(g.window().frame().x, std::round(g.body.pos.x - art->width));

    EXPECT_TRUE(items->itemsActive()) << "a gift in a pet's mouth keeps the desktop busy";
    // A click while it is in the mouth does nothing; the window takes no clicks then.
    itemOverlays.mouse = g.body.pos;
    runItems(0.1);
    EXPECT_TRUE(g.window().ignoresMouse());
    click(g);
    EXPECT_FALSE(g.thanked);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_TRUE(collected.empty());

    // The pet puts it down: it falls straight down and is counted once, at the drop.
    mia.current.reset();
    // The drop step runs in the next frame. The gift is counted there, while it is still in the
    // air, and not when it lands.
    mia.plan = {step::DropGift{}, step::Pose{AnimKind::happy, 5}};
    run(1.0 / 30);
    EXPECT_FALSE(mia.carrying);
    ASSERT_EQ(collected, std::vector<GiftKind>{g.kind});
    EXPECT_EQ(pets->roster.notes.back(), "gift " + std::string(giftKind::toString(g.kind)));
    EXPECT_FALSE(g.carriedBy);
    runItems(1);
    EXPECT_EQ(g.body.support.kind, Support::Kind::floor);
    EXPECT_EQ(g.body.pos.x, 500 - 11 * 2 * 1.05);
    // The pet's window is still at 0.5, so a full alpha shows that the gift no longer follows it
    // after the drop.
    EXPECT_EQ(g.window().alpha(), 1);
    EXPECT_GT(g.age, 0);
    EXPECT_FALSE(items->itemsActive()) << "a gift lying on the floor does not";
    EXPECT_EQ(collected.size(), 1u);

    // Clicked where it lies: the pet is thanked, "Pop" plays, and 0.8 s later it is gone.
    itemOverlays.mouse = {g.window().frame().midX(), g.window().frame().midY()};
    // Whether the window takes the mouse is decided in the tick, so one has to run after the
    // pointer has moved onto the gift.
    runItems(0.1);
    EXPECT_FALSE(g.window().ignoresMouse());
    const double happyBefore = mia.happyUntil;
    click(g);
    EXPECT_TRUE(g.thanked);
    EXPECT_GT(mia.happyUntil, happyBefore);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0], (std::pair<std::string, float>{"Pop", 0.5f}));
    click(g);
    EXPECT_EQ(sounds.played.size(), 1u) << "a second click during the fade does nothing";
    runItems(0.4);
    // Halfway through the fade of 0.8 s the alpha is 1 - 0.4 / 0.8 = 0.5. After another 0.5 s the
    // fade is over and the gift leaves the list.
    EXPECT_NEAR(g.window().alpha(), 0.5, 1e-9);
    EXPECT_EQ(gifts->gifts().size(), 1u);
    runItems(0.5);
    EXPECT_TRUE(gifts->gifts().empty());
    EXPECT_EQ(collected.size(), 1u) << "the click counts nothing";
}

TEST_F(Gifts, AnUnclickedGiftFadesAfterFifteenMinutesOnTheGround) {
    Cat& mia = pet(500);
    Gift& g = bring(mia);
    // This is longer than the 900 s a gift may lie, so it would be gone by now if carrying counted
    // as age.
    runItems(1000, 1); // in the mouth: no age
    EXPECT_EQ(g.age, 0);
    gifts->drop(mia.id);
    runItems(0.5, 0.05); // falling: hardly any
    ASSERT_EQ(g.body.support.kind, Support::Kind::floor);
    // Age is set just below the limit of 900 s: one tick brings it to 899.95 with no fade, the
    // next to 900.05, where fading starts.
    g.age = 899.85;
    runItems(0.1);
    EXPECT_EQ(g.fade, 0);
    runItems(0.1);
    EXPECT_GT(g.fade, 0);
    runItems(1);
    EXPECT_TRUE(gifts->gifts().empty());
}

TEST_F(Gifts, AGiftWhosePetWentBeforeDroppingItGoesUncounted) {
    Cat& mia = pet(500);
    bring(mia);
    Cat& rex = pet(700, "Rex", true);
    bring(rex);
    ASSERT_EQ(gifts->gifts().size(), 2u);
    // Mia was added first, so she is the one erased, and her reference must not be used from here
    // on. The next tick finds no pet for her gift and removes it without counting.
    pets->roster.cats.erase(pets->roster.cats.begin());
    runItems(0.1);
    ASSERT_EQ(gifts->gifts().size(), 1u);
    EXPECT_EQ(gifts->gifts()[0]->broughtBy, rex.id);
    EXPECT_TRUE(collected.empty());
    EXPECT_EQ(gifts->drop(PetId{12345}), std::nullopt) << "nothing to drop";
}

TEST_F(Gifts, AGiftIsHiddenWhereNothingIsToBeShown) {
    Cat& mia = pet(500);
    Gift& g = bring(mia);
    hidden = true;
    runItems(0.1);
    EXPECT_FALSE(g.window().isVisible());
    hidden = false;
    runItems(0.1);
    EXPECT_TRUE(g.window().isVisible());
}

// Every gift in its window at scale 2 as the desktop shows it: carried (fading in with the pet),
// lying, and half faded after a click, with the collection's silhouette beside; written next to
// the tests for a look.
TEST_F(Gifts, SheetOfEveryGiftInEveryState) {
    settings.set(&SettingsValues::scale, 2.0);
    std::vector<std::vector<PixelCanvas>> rows;
    // Enlarges the image to the size of its window by taking the nearest source pixel: at scale 2,
    // column 5 shows source column 2. Without an image the canvas stays blank and fails the pixel
    // count below.
    auto canvasOf = [](const OverlayWindow& w, const PixelImagePtr& image) {
        PixelCanvas c(int(w.frame().width), int(w.frame().height));
        if (!image)
            return c;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const int sx = x * image->width / c.width(), sy = y * image->height / c.height();
                const std::uint32_t p = image->argb[std::size_t(sy) * image->width + sx];
                const double a = (p >> 24) / 255.0 * w.alpha();
                // Transparent pixels are skipped before the division by alpha further down, which
                // would otherwise divide by zero.
                if (a <= 0)
                    continue;
                // The colours are stored multiplied by their alpha, and this undoes it: a channel
                // of 64 at alpha 128 becomes 127. The limit of 255 catches results pushed over by
                // rounding.
                auto un = [&](int shift) {
                    return std::uint8_t(std::min(255.0, ((p >> shift) & 0xFF) / ((p >> 24) / 255.0)));
                };
                c.set(x, y, RGBA{un(16), un(8), un(0), std::uint8_t(std::lround(a * 255))});
            }
        return c;
    };
    for (GiftKind kind : giftKind::allCases) {
        pets->roster.cats.clear();
        // A new manager for each kind starts with an empty gift list, so nothing from the kind
        // before is left over.
        make();
        Cat& mia = pet(500);
        mia.window()->setAlpha(0.6);
        random.lenient = false;
        // the chance, then the kind's draw that lands on this kind
        double before = 0;
        for (GiftKind k : giftKind::allCases) {
            if (k == kind)
                break;
            before += giftKind::weight(k, month);
        }
        double total = 0;
        for (GiftKind k : giftKind::allCases)
            total += giftKind::weight(k, month);
        // The second draw aims at the middle of the kind's share, so rounding cannot tip it into a
        // neighbour. For leaf in June that is 9 / 93.2, about 0.097.
        random.script({0, (before + 0.5 * giftKind::weight(kind, month)) / total});
        Gift& g = bring(mia);
        random.lenient = true;
        ASSERT_EQ(g.kind, kind);
        auto& w = fake(g);
        const auto art = GiftArt::image(kind, false);
        EXPECT_EQ(w.frame().size(), (Size{art->width * 2.0, art->height * 2.0})) << giftKind::toString(kind);
        std::vector<PixelCanvas> row;
        itemOverlays.flush();
        row.push_back(canvasOf(w, w.image()));
        gifts->drop(mia.id);
        runItems(1);
        itemOverlays.flush();
        row.push_back(canvasOf(w, w.image()));
        // The click goes to the manager directly, without the window or the pointer. The picture
        // is then taken 0.4 s into the fade, at half strength.
        gifts->click(g);
        runItems(0.4);
        itemOverlays.flush();
        row.push_back(canvasOf(w, w.image()));
        const auto shadow = GiftArt::image(kind, true);
        PixelCanvas s(shadow->width * 2, shadow->height * 2);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                // The silhouette is doubled by halving the coordinates. Only its alpha is used;
                // the colour is one fixed grey.
                const std::uint32_t p = shadow->argb[std::size_t(y / 2) * shadow->width + x / 2];
                if (p >> 24)
                    s.set(x, y, RGBA{150, 140, 130, std::uint8_t(p >> 24)});
            }
        row.push_back(s);
        for (const auto& c : row)
            EXPECT_GT(std::count_if(c.pixels().begin(), c.pixels().end(), [](RGBA p) { return p.a > 0; }), 40)
                << giftKind::toString(kind);
        rows.push_back(std::move(row));
    }
    // The sheet is written only if there is a folder for test pictures; the checks above run
    // either way.
    if (auto dir = test::testShotsFolder()) {
        ASSERT_TRUE(test::artSheet(rows).writePNG(*dir / "gift-sheet.png"));
    }
}

} // namespace
} // namespace px::test
