#include "app/menu/StatusMenuModel.h"
#include "app/menu/ui/StatusMenuView.h"
#include "app/menu/ui/StatusPanelWindow.h"
#include "kit/model/CatProfile.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QWheelEvent>

namespace px::test {
namespace {

using Tone = StatusMenuModel::Tone;

// The default household in typical states: Nelo hungry, Trixa asleep, Wumbi hidden, a dog
// fetching; a low cat bowl, a cloudy fountain and a smelly litter box.
StatusMenuModel household() {
    StatusMenuModel m;
    const auto& cats = CatProfile::defaults();
    auto card = [](CatProfile p, StatusMenuModel::Status s, AnimKind pose, double affection,
                   bool enabled = true) {
        p.enabled = enabled;
        return StatusMenuModel::CatInfo{p,         enabled, std::move(s), pose, "Hunger 80 % · Durst 10 %",
                                        affection, true};
    };
    CatProfile dog;
    dog.id = "bello";
    dog.name = "Bello";
    dog.species = "dog";
    dog.appearance.base = "#8B5A2B";
    dog.appearance.eyes = "#3B2A1A";
    m.cats = {card(cats[0], {"Hunger!", "fork.knife", Tone::hunger, true}, AnimKind::meow, 0.5),
              card(cats[1], {"Schläft", "moon.zzz.fill", Tone::sleep, false}, AnimKind::sleep, 1),
              card(cats[2], {"Versteckt", "eye.slash", Tone::neutral, false}, AnimKind::idle, 0.3, false),
              card(dog, {"Holt den Ball", "tennisball.fill", Tone::brand, false}, AnimKind::idle, 0.2)};
    m.bowl = 0.245;
    m.fountain = true;
    m.fountainDirt = 0.35;
    m.litter = 0.7;
    m.hasProps = true;
    m.dogsHere = 1;
    return m;
}

QImage render(StatusMenuView& view, const std::string& name) {
    view.rebuild();
    QImage img(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::transparent);
    view.render(&img);
    keepPicture(img, "panel", QString::fromStdString(name));
    return img;
}

TEST(StatusPanelView, RendersTheHouseholdInLightAndDark) {
    qtApp();
    StatusMenuModel model = household();
    std::vector<MenuAction> acted;
    StatusMenuView view(model, [&](const MenuAction& a) { acted.push_back(a); });

    for (Appearance look : {Appearance::light, Appearance::dark}) {
        view.setAppearance(look);
        const bool dark = look == Appearance::dark;
        QImage img = render(view, dark ? "household-dark" : "household-light");
        EXPECT_EQ(img.width(), 680);
        // header, two rows of cards, caption and two rows of care tiles, the dogs, the toys, the
        // gifts, the laser, the away tile (its key on a line of its own), everyone, footer
        EXPECT_EQ(view.height(), 60 + 22 + 2 * 112 + 8 + 12 + 22 + 2 * 58 + 8 + 12 + 22 + 38 + 12 + 22 + 50 +
                                     12 + 22 + 28 + 12 + 54 + 12 + (10 + 17 + 2 + 14 + 8 + 24 + 10) + 12 +
                                     50 + 10 + 1 + 38);
        // The header's gradient has faded out at 72.
        const QColor top = img.pixelColor(340, 2), below = img.pixelColor(340, 2 * 74);
        EXPECT_NE(top, below);
        const QColor base = dark ? QColor(0x2A, 0x1E, 0x18) : QColor(0xFF, 0xF3, 0xE6);
        EXPECT_LT(std::abs(below.red() - base.red()) + std::abs(below.green() - base.green()), 12)
            << below.name().toStdString();
    }

    // The hidden card is greyed with a dashed border, the enabled ones tinted with their accent.
    const auto& spots = view.spots();
    ASSERT_GE(spots.size(), 6u);
    EXPECT_EQ(spots[0].action, MenuAction::of(MenuAction::Kind::photo));
    EXPECT_EQ(spots[0].tooltip, "Foto machen (Strg+S) – landet in der Zwischenablage und unter Bilder");
    EXPECT_EQ(spots[1].action, MenuAction::of(MenuAction::Kind::togglePause));
    EXPECT_EQ(spots[2].tooltip, "Verstecken (Strg+1)\nHunger 80 % · Durst 10 %");
    EXPECT_EQ(spots[4].tooltip.substr(0, 6), "Zeigen");

    // A click on the second card hides or shows that pet.
    view.setAppearance(Appearance::light);
    QImage img = render(view, "household-light");
    const QRectF trixa = spots[3].rect;
    const QColor fill = img.pixelColor(int(trixa.left() * 2 + 20), int(trixa.bottom() * 2 - 6));
    // Trixa's accent at 0.14 over the light base: a warm, reddish tint.
    EXPECT_GT(fill.red(), fill.blue()) << fill.name().toStdString();
}

TEST(StatusPanelView, AwayTileOffersTheSevenLengthsAndMarksTheLast) {
    qtApp();
    StatusMenuModel model = household();
    model.awayMinutes = 30;
    StatusMenuView view(model, [](const MenuAction&) {});
    std::vector<const StatusMenuView::Spot*> chips;
    for (const auto& s : view.spots())
        if (s.action.kind == MenuAction::Kind::away)
            chips.push_back(&s);
    ASSERT_EQ(chips.size(), 7u);
    EXPECT_EQ(chips.back()->action, MenuAction::awayFor(1440));
    EXPECT_EQ(chips[2]->tooltip, "30 Minuten rauslassen – auch mit Strg+Alt+Super+K");
    // 7 × 37 + 6 × 4 fits inside the tile's padding.
    EXPECT_EQ(chips.back()->rect.right() - chips.front()->rect.left(), 7 * 37 + 6 * 4);
    EXPECT_GE(chips.front()->rect.left(), 14 + 10);
    EXPECT_LE(chips.back()->rect.right(), 340 - 14 - 10);

    // The marked chip wears a garden outline; its neighbour does not.
    QImage img = render(view, "household-away-tile");
    auto edge = [&](const StatusMenuView::Spot& s) {
        return img.pixelColor(int(s.rect.center().x() * 2), int(s.rect.top() * 2 + 1));
    };
    const QColor marked = edge(*chips[2]), plain = edge(*chips[3]);
    EXPECT_GT(marked.green() - marked.red(), plain.green() - plain.red() + 20)
        << marked.name().toStdString() << " " << plain.name().toStdString();
}

TEST(StatusPanelView, RowsFollowTheCareSectionInTheirOrder) {
    qtApp();
    using K = MenuAction::Kind;
    StatusMenuModel model = household();
    StatusMenuView view(model, [](const MenuAction&) {});
    auto kinds = [&] {
        std::vector<K> out;
        for (const auto& s : view.spots())
            if (s.action.kind != K::toggleCat && s.action.kind != K::away)
                out.push_back(s.action.kind);
        return out;
    };
    const std::vector<K> all{
        K::photo, K::togglePause, K::resetProps, K::feed,    K::refillBowl, K::toggleFountain, K::cleanLitter,
        K::come,  K::throwBall,   K::box,        K::yarn,    K::cup,        K::laser,          K::laser,
        K::laser, K::callAll,     K::sleepAll,   K::wakeAll, K::settings,   K::quit,           K::updates};
    EXPECT_EQ(kinds(), all);
    // Every control lies below the one before it or beside it, inside the panel's padding.
    double lastTop = 0;
    for (const auto& s : view.spots()) {
        EXPECT_GE(s.rect.top(), lastTop) << s.tooltip;
        EXPECT_GE(s.rect.left(), 8);
        EXPECT_LE(s.rect.right(), 340 - 8);
        lastTop = s.rect.top();
    }
    // The laser's switch marks auto; its third part names the shortcut.
    const auto laser = std::ranges::find(view.spots(), K::laser, [](const auto& s) { return s.action.kind; });
    EXPECT_EQ(laser->action, MenuAction::laserMode(LaserMode::off));
    EXPECT_EQ((laser + 2)->tooltip, "Selbst steuern (Strg+L)");

    // No dog here and nothing on the desktop: no dog row and no reset button; the treats stay.
    model.dogsHere = 0;
    model.hasProps = false;
    model.bowl.reset();
    model.fountain.reset();
    model.litter.reset();
    view.rebuild();
    std::vector<K> fewer{K::photo,    K::togglePause, K::feed,     K::box,   K::yarn,
                         K::cup,      K::laser,       K::laser,    K::laser, K::callAll,
                         K::sleepAll, K::wakeAll,     K::settings, K::quit,  K::updates};
    EXPECT_EQ(kinds(), fewer);
}

TEST(StatusPanelView, GiftCellsExplainThemselves) {
    qtApp();
    StatusMenuModel model = household();
    model.gifts = {{GiftKind::leaf, 4}, {GiftKind::marble, 1}};
    StatusMenuView view(model, [](const MenuAction&) {});
    ASSERT_EQ(view.tips().size(), 10u);
    // Ten cells of 28 with 3 between them: 307 wide, from the panel's padding.
    EXPECT_EQ(view.tips().back().rect.right() - view.tips().front().rect.left(), 307);
    EXPECT_EQ(view.tooltipAt(view.tips()[0].rect.center()), "Blatt (4×)");
    EXPECT_EQ(view.tooltipAt(view.tips()[1].rect.center()), "Noch nicht gefunden");
    EXPECT_EQ(view.tooltipAt(view.tips()[9].rect.center()), "Murmel");
    render(view, "household-gifts");
}

TEST(StatusPanelView, AwayShowsTheHeroInsteadOfThePets) {
    qtApp();
    StatusMenuModel model = household();
    model.away = true;
    model.awayMinutes = 30;
    model.awayUntil = double(QDateTime::currentSecsSinceEpoch()) + 12 * 60;
    std::vector<MenuAction> acted;
    StatusMenuView view(model, [&](const MenuAction& a) { acted.push_back(a); });
    for (Appearance look : {Appearance::light, Appearance::dark}) {
        view.setAppearance(look);
        QImage img = render(view, look == Appearance::dark ? "away-dark" : "away-light");
        // The hero's sky: blue at its top, green-tinged at its bottom.
        const QColor sky = img.pixelColor(340, 2 * (60 + 2 + 6));
        EXPECT_GT(sky.blue(), sky.red()) << sky.name().toStdString();
    }
    for (const auto& s : view.spots()) {
        EXPECT_NE(s.action.kind, MenuAction::Kind::toggleCat);
        EXPECT_NE(s.action.kind, MenuAction::Kind::togglePause);
        EXPECT_NE(s.action.kind, MenuAction::Kind::photo);
    }
    // "Reinrufen" and the footer's three.
    ASSERT_EQ(view.spots().size(), 4u);
    EXPECT_EQ(view.spots()[0].action, MenuAction::of(MenuAction::Kind::comeBack));
    EXPECT_EQ(view.spots()[0].rect.width(), 340 - 28);
    EXPECT_EQ(view.spots()[0].rect.height(), 36);
    // Without an end time the hero has no return line and is shorter.
    const int withEnd = view.height();
    model.awayUntil.reset();
    view.rebuild();
    EXPECT_EQ(view.height(), withEnd - 18);
}

TEST(StatusPanelView, OnlyWhatMovesKeepsRepainting) {
    qtApp();
    StatusMenuModel model = household(); // Nelo is hungry: an urgent chip
    StatusMenuView view(model, [](const MenuAction&) {});
    EXPECT_FALSE(view.animating()) << "not on screen";
    view.show();
    EXPECT_TRUE(view.animating());
    view.setReduceMotion(true);
    EXPECT_FALSE(view.animating());
    view.setReduceMotion(false);
    // Nobody urgent and no pointer on a card, but the litter box smells: its lines sway.
    model.cats[0].status = {"Entspannt", "face.smiling", Tone::neutral, false};
    view.rebuild();
    EXPECT_TRUE(view.animating());
    // A clean box: still.
    model.litter = 0.1;
    view.rebuild();
    EXPECT_FALSE(view.animating());
    // The away hero's pets walk.
    model.away = true;
    view.rebuild();
    EXPECT_TRUE(view.animating());
    view.hide();
    EXPECT_FALSE(view.animating());
}

// The household with `n` pets, each a cat of its own.
StatusMenuModel petsOf(std::size_t n) {
    StatusMenuModel m = household();
    m.cats.resize(std::min(n, m.cats.size()));
    while (m.cats.size() < n) {
        StatusMenuModel::CatInfo extra = m.cats.front();
        extra.profile.id = "extra-" + std::to_string(m.cats.size());
        extra.profile.name = "Extra " + std::to_string(m.cats.size());
        m.cats.push_back(extra);
    }
    return m;
}

const StatusMenuView::Spot* spotFor(const StatusMenuView& view, const MenuAction& action) {
    for (const auto& s : view.spots())
        if (s.action == action)
            return &s;
    return nullptr;
}

TEST(StatusPanelView, SevenPetsAndMoreScrollInABoxOfTheirOwn) {
    qtApp();
    StatusMenuModel six = petsOf(6);
    StatusMenuView natural(six, [](const MenuAction&) {});
    EXPECT_TRUE(natural.cardsBox().isEmpty());
    for (const auto& s : natural.spots())
        EXPECT_EQ(s.shown(), s.rect) << s.tooltip;

    StatusMenuModel eight = petsOf(8);
    StatusMenuView view(eight, [](const MenuAction&) {});
    view.resize(view.sizeHint());
    // Two rows of cards fill the 232 of the box exactly: the third row waits below it, and its
    // cards take no clicks there. The panel is as high as with six pets.
    ASSERT_EQ(view.cardsBox().height(), 232);
    EXPECT_EQ(view.height(), natural.height());
    const auto* seventh = spotFor(view, MenuAction::toggleCat("extra-6"));
    ASSERT_TRUE(seventh);
    EXPECT_TRUE(seventh->shown().isEmpty());
    EXPECT_NE(view.tooltipAt(seventh->rect.center()), seventh->tooltip);
    // The wheel over the cards brings it up; the rest of the panel stays where it was.
    const auto* care = spotFor(view, MenuAction::of(MenuAction::Kind::feed));
    const double careTop = care->rect.top();
    QWheelEvent wheel(view.cardsBox().center(), view.mapToGlobal(view.cardsBox().center()), QPoint(),
                      QPoint(0, -120 * 3), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_EQ(view.cardsScroll(), 3 * 112 + 2 * 8 - 232) << "as far as the last row";
    seventh = spotFor(view, MenuAction::toggleCat("extra-6"));
    EXPECT_EQ(seventh->shown(), seventh->rect);
    EXPECT_EQ(view.tooltipAt(seventh->rect.center()), seventh->tooltip);
    EXPECT_EQ(spotFor(view, MenuAction::of(MenuAction::Kind::feed))->rect.top(), careTop);
    // The first card has gone up out of the box, out of reach.
    EXPECT_TRUE(spotFor(view, MenuAction::toggleCat(eight.cats[0].profile.id))->shown().isEmpty());
    render(view, "eight-pets-scrolled");
}

TEST(StatusPanelView, TooLowForItsContentTheMiddleScrollsBetweenHeaderAndFooter) {
    qtApp();
    StatusMenuModel model = petsOf(8);
    StatusMenuView view(model, [](const MenuAction&) {});
    const int natural = view.height();
    view.setHeightLimit(500);
    ASSERT_EQ(view.height(), 500);
    EXPECT_EQ(view.bodyBox(), QRectF(0, 60, 340, 500 - 60 - 39));
    // The header's and the footer's buttons are always there.
    for (auto kind : {MenuAction::Kind::photo, MenuAction::Kind::settings, MenuAction::Kind::quit}) {
        const auto* s = spotFor(view, MenuAction::of(kind));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->shown(), s->rect);
        EXPECT_LE(s->rect.bottom(), 500);
    }
    const auto* wake = spotFor(view, MenuAction::of(MenuAction::Kind::wakeAll));
    ASSERT_TRUE(wake);
    EXPECT_TRUE(wake->shown().isEmpty());
    // Scrolled to the end, the last row shows whole above the footer.
    view.scrollBodyBy(1e6);
    EXPECT_EQ(view.bodyScroll(), natural - 500);
    wake = spotFor(view, MenuAction::of(MenuAction::Kind::wakeAll));
    EXPECT_EQ(wake->shown(), wake->rect);
    for (Appearance look : {Appearance::light, Appearance::dark}) {
        view.setAppearance(look);
        render(view, look == Appearance::dark ? "low-screen-scrolled-dark" : "low-screen-scrolled-light");
    }
    // Room enough again: nothing scrolls.
    view.setHeightLimit(natural);
    EXPECT_EQ(view.height(), natural);
    EXPECT_TRUE(view.bodyBox().isEmpty());
    EXPECT_EQ(view.bodyScroll(), 0);
}

TEST(StatusPanelView, TileTitlesKeepTheirDistanceAndTheDogKeysStayAtTheRowsEnd) {
    qtApp();
    StatusMenuModel model = household();
    model.bowl = 1;
    model.dogBowl = 1;
    StatusMenuView view(model, [](const MenuAction&) {});
    const QImage img = render(view, "tile-texts");
    auto ink = [&](const QRectF& box, const QColor& ground) {
        std::vector<QPoint> found;
        for (int y = int(box.top() * 2); y < int(box.bottom() * 2); ++y)
            for (int x = int(box.left() * 2); x < int(box.right() * 2); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) +
                        std::abs(p.blue() - ground.blue()) >
                    60)
                    found.push_back({x, y});
            }
        return found;
    };
    // The bowls' titles end at least 6 before the level gauge.
    for (auto kind : {MenuAction::Kind::refillBowl, MenuAction::Kind::refillDogBowl}) {
        const auto* tile = spotFor(view, MenuAction::of(kind));
        ASSERT_TRUE(tile);
        const QRectF r = tile->rect;
        const double gaugeLeft = r.right() - 9 - 12;
        const QColor ground = img.pixelColor(int((gaugeLeft - 3) * 2), int((r.top() + 3) * 2));
        EXPECT_TRUE(ink(QRectF(gaugeLeft - 6, r.center().y() - 16, 6, 32), ground).empty())
            << int(kind) << ": the title runs into the gauge";
    }
    // "Bällchen werfen": its key "Strg+B" on the title's line at the tile's right end, nothing under
    // the title.
    const auto* ball = spotFor(view, MenuAction::of(MenuAction::Kind::throwBall));
    ASSERT_TRUE(ball);
    const QRectF r = ball->rect;
    const QColor ground = img.pixelColor(int((r.left() + 20) * 2), int((r.top() + 2) * 2));
    const auto key = ink(QRectF(r.right() - 8 - 12, r.top() + 2, 12, r.height() - 4), ground);
    ASSERT_FALSE(key.empty()) << "no key at the row's end";
    double middle = 0;
    for (const QPoint& p : key)
        middle += p.y() / 2.0;
    EXPECT_NEAR(middle / double(key.size()), r.center().y(), 3);
    EXPECT_TRUE(
        ink(QRectF(r.left() + 28, r.center().y() + 7, 60, r.bottom() - 2 - r.center().y() - 7), ground)
            .empty())
        << "a second line under the title";
}

TEST(StatusPanelWindow, SitsUnderTheTrayIconInsideTheWorkArea) {
    const QRect work(0, 24, 1920, 1056);
    struct Case {
        const char* name;
        std::optional<QRect> tray;
        QPoint topLeft;
    };
    for (const Case& c : {
             Case{"no tray: top right", std::nullopt, {1920 - 8 - 340, 24 + 6}},
             Case{"tray at the far right", QRect(1900, 0, 20, 24), {1920 - 8 - 340, 30}},
             Case{"tray in the middle", QRect(900, 0, 24, 24), {924 + 8 - 340, 30}},
             Case{"tray at the left edge", QRect(4, 0, 24, 24), {8, 30}},
             Case{"tray at the bottom", QRect(1800, 1056, 24, 24), {1832 - 340, 1056 - 6 - 500}},
         }) {
        EXPECT_EQ(StatusPanelWindow::placement(QSize(340, 500), work, c.tray).topLeft(), c.topLeft) << c.name;
    }
    // As high as the work area leaves under the icon (8 to spare at its bottom), or above the icon.
    EXPECT_EQ(StatusPanelWindow::heightLimit(work, QRect(1900, 0, 20, 24)), 24 + 1056 - 8 - 30);
    EXPECT_EQ(StatusPanelWindow::heightLimit(work, std::nullopt), 24 + 1056 - 8 - 30);
    EXPECT_EQ(StatusPanelWindow::heightLimit(work, QRect(1800, 1056, 24, 24)), 1056 - 6 - (24 + 8));
}

} // namespace
} // namespace px::test
