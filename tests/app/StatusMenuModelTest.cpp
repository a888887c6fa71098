/*
 * Checks what the status menu shows as plain values, without drawing anything. A pet's fields
 * become a status line and a pose, these go onto cards, and cards plus household values become one
 * headline; the refresh test runs the path from settings and live pets to filled cards. Palette,
 * tiles, rows and the demo household are compared the same way. Most tests are tables whose
 * lambdas change a few fields on a fresh default object, so they also rely on the defaults. German
 * texts are compared literally, so a change of wording has to be made here too.
 */
#include "app/menu/StatusMenuModel.h"
#include "app/core/AppSettings.h"
#include "app/menu/CareTiles.h"
#include "app/menu/MenuPalette.h"
#include "app/menu/PanelRows.h"
#include "kit/props/DogText.h"

#include <gtest/gtest.h>

#include <functional>

namespace px {
namespace {

using Tone = StatusMenuModel::Tone;
using Status = StatusMenuModel::Status;
using StepKind = PanelPet::StepKind;
using FetchPhase = PanelPet::FetchPhase;

// Everything is on by default, so a test spells out only what it turns off. The arguments are
// positional: leaving out just the litter box takes switches(true, true, false).
SettingsValues switches(bool hunger = true, bool fountain = true, bool litter = true) {
    SettingsValues v;
    v.hunger = hunger;
    v.fountain = fountain;
    v.litterBox = litter;
    return v;
}

// The expected status is compared whole, with text, symbol, tone and flag. The settings come last
// and have a default, so only the rows that switch a need off have to give them.
struct LineCase {
    const char* name;
    std::function<void(PanelPet&)> setUp;
    Status expected;
    SettingsValues settings = switches();
};

// Every row of the state line, with the neighbours that must not win over it.
TEST(StatusLines, TheFirstMatchingRowNamesThePet) {
    const std::vector<LineCase> cases = {
        {"briefly outside",
         [](PanelPet& p) {
             // A hunger of 0.9 would give "Hunger!" on its own, so this row fails if needs are
             // asked before the brief outing.
             p.isOutside = p.briefOut = true;
             p.hunger = 0.9;
         },
         {"Kurz draußen", "door.left.hand.open", Tone::neutral, false}},
        {"command until later",
         [](PanelPet& p) {
             // The command text itself becomes the line while the clock, here 4, is before
             // commandUntil, here 5.
             p.commandText = "Sitz!";
             p.clock = 4;
             p.commandUntil = 5;
         },
         {"Sitz!", "pawprint.fill", Tone::brand, false}},
        {"command run out at its end",
         [](PanelPet& p) {
             // Clock and end are both 5. The end is exclusive, so the command no longer counts
             // although its text is still set; nobody has to clear it for the line to move on.
             p.commandText = "Sitz!";
             p.clock = 5;
             p.commandUntil = 5;
         },
         {"Entspannt", "face.smiling", Tone::neutral, false}},
        {"no mood",
         [](PanelPet& p) {
             p.clock = 1;
             p.noMoodUntil = 2;
         },
         {"Hat gerade keine Lust", "pawprint", Tone::neutral, false}},
        {"coming", [](PanelPet& p) { p.comingToYou = true; }, {"Kommt", "figure.walk", Tone::brand, false}},
        {"heel",
         [](PanelPet& p) { p.current = StepKind::heel; },
         {"Bei Fuß", "figure.walk", Tone::brand, false}},
        {"fetch grab",
         [](PanelPet& p) { p.fetchPhase = FetchPhase::grab; },
         {"Holt den Ball", "tennisball.fill", Tone::brand, false}},
        {"fetch carry",
         [](PanelPet& p) { p.fetchPhase = FetchPhase::carry; },
         {"Bringt den Ball", "tennisball.fill", Tone::brand, false}},
        {"fetch present",
         [](PanelPet& p) { p.fetchPhase = FetchPhase::present; },
         {"Wartet auf den Wurf", "tennisball", Tone::brand, false}},
        {"fetch under",
         [](PanelPet& p) { p.fetchPhase = FetchPhase::under; },
         {"Kommt nicht an den Ball", "tennisball", Tone::neutral, false}},
        {"fetch keep falls through to hunger",
         [](PanelPet& p) {
             // This phase has no line of its own and must let later rows have their turn. A hunger
             // of 0.7 just reaches the threshold and shows that they get it.
             p.fetchPhase = FetchPhase::keep;
             p.hunger = 0.7;
         },
         {"Hunger!", "fork.knife", Tone::hunger, true}},
        {"waiting at the flap",
         [](PanelPet& p) {
             // Both fields lead to a line with the same tone and flag, so only text and symbol
             // tell whether the flap was asked before hunger.
             p.flapWaitSince = 3;
             p.hunger = 0.9;
         },
         {"Wartet an der Klappe", "door.left.hand.closed", Tone::hunger, true}},
        {"hunger exactly 0.7",
         [](PanelPet& p) { p.hunger = 0.7; },
         {"Hunger!", "fork.knife", Tone::hunger, true}},
        {"hunger setting off",
         [](PanelPet& p) {
             // With the need switched off, 0.9 is ignored and the search goes on to the running
             // animation instead of stopping at hunger.
             p.hunger = 0.9;
             p.anim = AnimKind::run;
         },
         {"Flitzt", "hare.fill", Tone::brand, false},
         switches(false)},
        {"thirst", [](PanelPet& p) { p.thirst = 0.7; }, {"Durst!", "drop.fill", Tone::thirst, true}},
        {"thirst with fountain off",
         [](PanelPet& p) { p.thirst = 0.9; },
         {"Entspannt", "face.smiling", Tone::neutral, false},
         switches(true, false)},
        {"eating at the dog bowl",
         [](PanelPet& p) { p.usingProp = PropKind::dogBowl; },
         {"Frisst", "fork.knife", Tone::hunger, false}},
        {"drinking",
         [](PanelPet& p) { p.usingProp = PropKind::fountain; },
         {"Trinkt", "drop.fill", Tone::thirst, false}},
        {"on the litter box",
         [](PanelPet& p) { p.usingProp = PropKind::litter; },
         {"Auf dem Klo", "tray.fill", Tone::brand, false}},
        {"nibbling",
         [](PanelPet& p) { p.current = StepKind::eat; },
         {"Nascht", "fish.fill", Tone::hunger, false}},
        {"waiting at the fountain",
         [](PanelPet& p) { p.current = StepKind::waitFountain; },
         {"Wartet am Brunnen", "drop.triangle", Tone::thirst, true}},
        {"sniffing", [](PanelPet& p) { p.sniffing = true; }, {"Schnuffelt", "nose", Tone::brand, false}},
        {"cat must go",
         [](PanelPet& p) { p.bladder = 0.8; },
         {"Muss mal", "exclamationmark.circle", Tone::brand, false}},
        {"dog never must go",
         [](PanelPet& p) {
             // A cat shows "Muss mal" at 0.8 already; for a dog even a full 1 leaves the line
             // relaxed.
             p.isDog = true;
             p.bladder = 1;
         },
         {"Entspannt", "face.smiling", Tone::neutral, false}},
        {"litter setting off",
         [](PanelPet& p) { p.bladder = 1; },
         {"Entspannt", "face.smiling", Tone::neutral, false},
         switches(true, true, false)},
        {"asleep in the sun",
         [](PanelPet& p) {
             // Plain sleep matches here as well, so the sunny variant has to be asked first or it
             // could not appear.
             p.anim = AnimKind::sleep;
             p.inSun = true;
         },
         {"Sonnt sich", "sun.max.fill", Tone::hunger, false}},
        {"asleep",
         [](PanelPet& p) { p.anim = AnimKind::sleep; },
         {"Schläft", "moon.zzz.fill", Tone::sleep, false}},
        {"on the active window",
         [](PanelPet& p) {
             // Running alone reads "Flitzt", as the row with hunger switched off shows. The window
             // has to win over the animation.
             p.onActiveWindow = true;
             p.anim = AnimKind::run;
         },
         {"Sitzt auf deinem Fenster", "macwindow", Tone::brand, false}},
        {"chasing the laser",
         [](PanelPet& p) { p.current = StepKind::chaseLaser; },
         {"Jagt", "scope", Tone::laser, false}},
        {"chasing the mouse",
         [](PanelPet& p) { p.current = StepKind::chaseMouse; },
         {"Jagt", "scope", Tone::laser, false}},
        {"kneading",
         [](PanelPet& p) { p.anim = AnimKind::knead; },
         {"Döst", "cloud.fill", Tone::sleep, false}},
        {"grooming a leg",
         [](PanelPet& p) { p.anim = AnimKind::groomLeg; },
         {"Putzt sich", "sparkles", Tone::fresh, false}},
        {"leaping up",
         [](PanelPet& p) { p.anim = AnimKind::leapUp; },
         {"Klettert", "arrow.up.forward", Tone::brand, false}},
        {"energy exactly 0.25",
         [](PanelPet& p) { p.energy = 0.25; },
         {"Entspannt", "face.smiling", Tone::neutral, false}},
        {"energy below 0.25",
         [](PanelPet& p) { p.energy = 0.2499; },
         {"Müde", "battery.25", Tone::sleep, false}},
    };
    for (const LineCase& c : cases) {
        // A new pet for each row keeps fields set by one lambda out of the next case.
        PanelPet pet;
        c.setUp(pet);
        // The two flags mean shown and not paused, which lets the pet's own fields decide. The
        // case name in the message tells which row broke.
        EXPECT_EQ(StatusMenuModel::status(&pet, true, false, c.settings), c.expected) << c.name;
    }
}

// Fixes the order of the outer checks: hidden first, then paused, then what the pet does. A null
// pet is valid input and stands for one that has not appeared yet.
TEST(StatusLines, HiddenPausedAndAbsentComeBeforeWhatThePetDoes) {
    PanelPet hungry;
    // Hunger and sleep would each give a line of their own, so neither may leak through the flags
    // below.
    hungry.hunger = 0.9;
    hungry.anim = AnimKind::sleep;
    const SettingsValues s = switches();
    // This call is hidden and paused at once, and hidden wins.
    EXPECT_EQ(StatusMenuModel::status(&hungry, false, true, s).text, "Versteckt");
    EXPECT_EQ(StatusMenuModel::status(&hungry, true, true, s),
              (Status{"Pausiert", "pause.fill", Tone::neutral, false}));
    EXPECT_EQ(StatusMenuModel::status(nullptr, true, false, s),
              (Status{"Kommt gleich", "pawprint.fill", Tone::neutral, false}));
    // A shown card without a pet reads "Kommt gleich"; being hidden is checked before the missing
    // pet.
    EXPECT_EQ(StatusMenuModel::status(nullptr, false, false, s).text, "Versteckt");
}

// The pose is a coarser answer than the status. Sleep comes first, then the prop in use, then an
// open need, and only after these the animation, where running, for example, ends up as idle.
TEST(StatusLines, PoseFollowsSleepFoodAndNeeds) {
    struct Case {
        const char* name;
        std::function<void(PanelPet&)> setUp;
        AnimKind pose;
        SettingsValues settings = switches();
    };
    const std::vector<Case> cases = {
        {"sleep wins over hunger",
         [](PanelPet& p) {
             // A hunger of 1 would make the pet meow, so sleep has to be asked before the needs.
             p.anim = AnimKind::sleep;
             p.hunger = 1;
         },
         AnimKind::sleep},
        {"at the fountain",
         [](PanelPet& p) {
             // Drinking shares the eating pose, and using a prop wins over the meowing that a
             // hunger of 1 would cause.
             p.usingProp = PropKind::fountain;
             p.hunger = 1;
         },
         AnimKind::eat},
        {"on the litter box", [](PanelPet& p) { p.usingProp = PropKind::litter; }, AnimKind::idle},
        {"nibbling", [](PanelPet& p) { p.current = StepKind::eat; }, AnimKind::eat},
        {"hungry at 0.7",
         [](PanelPet& p) {
             // The threshold is inclusive, as in the status line: at exactly 0.7 the meow replaces
             // the loaf.
             p.hunger = 0.7;
             p.anim = AnimKind::loaf;
         },
         AnimKind::meow},
        {"hunger switched off",
         [](PanelPet& p) {
             // The same animation survives a higher hunger here, because a need that is switched
             // off must not change the pose either.
             p.hunger = 0.9;
             p.anim = AnimKind::loaf;
         },
         AnimKind::loaf, switches(false)},
        {"thirsty", [](PanelPet& p) { p.thirst = 0.75; }, AnimKind::meow},
        {"kneading", [](PanelPet& p) { p.anim = AnimKind::knead; }, AnimKind::loaf},
        {"grooming", [](PanelPet& p) { p.anim = AnimKind::groom; }, AnimKind::groom},
        {"running", [](PanelPet& p) { p.anim = AnimKind::run; }, AnimKind::idle},
    };
    for (const Case& c : cases) {
        PanelPet pet;
        c.setUp(pet);
        EXPECT_EQ(StatusMenuModel::pose(&pet, true, c.settings), c.pose) << c.name;
    }
    // A hidden card stays idle even while its pet sleeps. The second argument is the shown flag,
    // as for status, and a null pet is accepted too.
    PanelPet asleep;
    asleep.anim = AnimKind::sleep;
    EXPECT_EQ(StatusMenuModel::pose(&asleep, false, switches()), AnimKind::idle);
    EXPECT_EQ(StatusMenuModel::pose(nullptr, true, switches()), AnimKind::idle);
}

TEST(StatusLines, TooltipRoundsHalvesUpAndShowsTheBladderOnlyWithTheLitterBox) {
    PanelPet p;
    p.hunger = 0.424;
    p.thirst = 0.1;
    // 0.125 is exact in binary, so 12.5 is a true half and must give 13; rounding halves to even
    // would give 12. Likewise 0.875 is 87.5 and gives 88, while 0.424 goes down to 42.
    p.energy = 0.125;
    p.affection = 0.6;
    p.bladder = 0.875;
    // The litter setting decides whether "Blase" appears, not the level: 0.875 is set here and
    // still left out.
    EXPECT_EQ(StatusMenuModel::help(&p, switches(true, true, false)),
              "Hunger 42 % · Durst 10 % · Energie 13 % · Zuneigung 60 %");
    // The tooltip shows a dog's bladder as well, although the state line does not report the need
    // for a dog.
    p.isDog = true;
    EXPECT_EQ(StatusMenuModel::help(&p, switches()),
              "Hunger 42 % · Durst 10 % · Energie 13 % · Blase 88 % · Zuneigung 60 %");
    // Without a pet the text is empty, which cardTooltip relies on to leave out its second line.
    EXPECT_EQ(StatusMenuModel::help(nullptr, switches()), "");
}

// Makes a card directly, so the headline rows can combine statuses without building pets and
// running refresh. The defaults describe a pet that is shown and here.
StatusMenuModel::CatInfo card(std::string name, Status status, AnimKind pose = AnimKind::idle,
                              bool enabled = true, bool here = true) {
    StatusMenuModel::CatInfo c;
    // The id has to be copied before the next line moves the name away; swapped, it would be taken
    // from a string in an unspecified state.
    c.profile.id = name;
    c.profile.name = std::move(name);
    c.enabled = enabled;
    c.status = std::move(status);
    c.pose = pose;
    c.here = here;
    return c;
}

// These repeat the values the state line table expects, so the headline is tested with statuses
// that really occur.
const Status relaxed{"Entspannt", "face.smiling", Tone::neutral, false};
const Status hungry{"Hunger!", "fork.knife", Tone::hunger, true};
const Status thirsty{"Durst!", "drop.fill", Tone::thirst, true};
const Status atFountain{"Wartet am Brunnen", "drop.triangle", Tone::thirst, true};
// Tone and flag equal those of the hungry status, yet the headline must say something else. The
// same holds for thirst and the fountain, so tone and flag alone cannot choose the sentence.
const Status atFlap{std::string(DogText::waitingAtFlap), "door.left.hand.closed", Tone::hunger, true};
const Status asleep{"Schläft", "moon.zzz.fill", Tone::sleep, false};

// Pins which message wins when several fit: the moving flap, nobody here, away, paused, in a call,
// then the pets' needs. Most of the early rows set the next weaker condition as well, so swapping
// two checks breaks a row.
TEST(StatusHeadline, RowsInOrder) {
    struct Case {
        const char* name;
        std::function<void(StatusMenuModel&)> setUp;
        StatusMenuModel::Headline expected;
    };
    const std::vector<Case> cases = {
        {"nobody here",
         [](StatusMenuModel& m) {
             m.nobodyHere = true;
             m.away = true;
         },
         {"Niemand hier", false}},
        {"the flap opens",
         [](StatusMenuModel& m) {
             // Nobody is here yet, but the moving flap is the stronger news and must be asked
             // before nobodyHere.
             m.nobodyHere = true;
             m.homeMoving = true;
         },
         {"Die Katzenklappe geht auf …", false}},
        {"away", [](StatusMenuModel& m) { m.away = m.paused = true; }, {"Draußen", false}},
        {"paused", [](StatusMenuModel& m) { m.paused = m.inCall = true; }, {"Pausiert", false}},
        {"in a call",
         [](StatusMenuModel& m) {
             // A call silences even a hungry pet: without inCall this card would give a hunger
             // headline.
             m.inCall = true;
             m.cats = {card("Nelo", hungry)};
         },
         {"Pssst … Videocall, alle sind leise", false}},
        {"hungry",
         [](StatusMenuModel& m) {
             // The first card has no need, so the search must go on past it and name the pet that
             // does.
             m.cats = {card("Nelo", relaxed), card("Trixa", hungry)};
         },
         {"Trixa hat Hunger!", true}},
        {"a hidden pet does not count",
         [](StatusMenuModel& m) {
             // Nelo's card is not enabled, so that hunger is skipped and the second card's thirst
             // is named.
             m.cats = {card("Nelo", hungry, AnimKind::idle, false), card("Trixa", thirsty)};
         },
         {"Trixa hat Durst!", true}},
        {"fountain",
         [](StatusMenuModel& m) { m.cats = {card("Wumbi", atFountain)}; },
         {"Wumbi wartet auf frisches Wasser", true}},
        {"flap", [](StatusMenuModel& m) { m.cats = {card("Bello", atFlap)}; }, {"Bello muss raus!", true}},
        {"all asleep, a hidden one awake",
         [](StatusMenuModel& m) {
             // Only enabled cards are asked. If Trixa's counted, not everyone would be asleep and
             // the headline would fall through to a later row.
             m.cats = {card("Nelo", asleep, AnimKind::sleep), card("Trixa", relaxed, AnimKind::idle, false)};
         },
         {"Alle schlafen", false}},
        {"dirty running fountain",
         [](StatusMenuModel& m) {
             // At 0.6 the fountain counts as dirty, the same level at which its care tile asks for
             // cleaning. The litter is past its own limit of 0.7 too, so this row also fixes that
             // the fountain comes first.
             m.fountain = true;
             m.fountainDirt = 0.6;
             m.litter = 0.9;
         },
         {"Der Brunnen muss sauber gemacht werden", true}},
        {"dirty fountain switched off",
         [](StatusMenuModel& m) {
             // Dirt of 0.9 raises no headline while the fountain is off, and the search ends at
             // the plain count.
             m.fountain = false;
             m.fountainDirt = 0.9;
         },
         {"Alles gut · 0 von 0 hier", false}},
        {"litter", [](StatusMenuModel& m) { m.litter = 0.7; }, {"Das Katzenklo müffelt …", false}},
        {"nobody at all", [](StatusMenuModel&) {}, {"Alles gut · 0 von 0 hier", false}},
        {"counts",
         [](StatusMenuModel& m) {
             // One card is shown and here, one is hidden, one is shown but elsewhere. Only the
             // first counts on the left of "1 von 3"; the total includes all of them.
             m.cats = {card("Nelo", relaxed), card("Trixa", relaxed, AnimKind::idle, false),
                       card("Wumbi", relaxed, AnimKind::idle, true, false)};
         },
         {"Alles gut · 1 von 3 hier", false}},
    };
    for (const Case& c : cases) {
        StatusMenuModel m;
        c.setUp(m);
        EXPECT_EQ(m.headline(), c.expected) << c.name;
    }
}

// A household for refresh with one of everything.
class Household final : public PanelHousehold {
  public:
    // An empty optional means there is no such bowl, which differs from a bowl at level 0. Only
    // the cat bowl exists here, so mixing up the two kinds would show.
    std::optional<double> bowlLevel(PropKind bowl) const override {
        return bowl == PropKind::bowl ? std::optional(0.4) : std::nullopt;
    }
    // No value means no fountain at all, while false would mean one that is switched off and still
    // gets a tile.
    std::optional<bool> fountainOn() const override { return std::nullopt; }
    double fountainDirt() const override { return 0.35; }
    std::optional<double> litterDirt() const override { return 0.2; }
    bool hasProps() const override { return true; }
    bool canFeed() const override { return true; }
    LaserMode laser() const override { return LaserMode::automatic; }
    // Only the yarn is out, so hasYarn and hasBox must come out different.
    bool hasToy(ToyKind kind) const override { return kind == ToyKind::yarn; }
};

TEST(StatusMenuRefresh, CardsForCatsThenDogsWithTheFirstLivePetOfEachId) {
    SettingsValues settings = switches();
    CatProfile nelo;
    nelo.id = "nelo";
    nelo.name = "Nelo";
    // Shares the id and differs only in name: the live pet is found by id, while the name on the
    // card comes from the card's own profile.
    CatProfile twin = nelo;
    twin.name = "Zwilling";
    CatProfile hidden;
    hidden.id = "trixa";
    hidden.name = "Trixa";
    hidden.enabled = false;
    settings.cats = {nelo, twin, hidden};
    CatProfile dog;
    dog.id = "bello";
    dog.name = "Bello";
    dog.species = "dog";

    PanelPet first;
    first.id = "nelo";
    // Above the 0.7 threshold, whereas the second pet with the same id gets 0. "Hunger!" on a card
    // therefore proves that the first one in the list was used.
    first.hunger = 0.8;
    first.affection = 0.9;
    PanelPet second = first;
    second.hunger = 0;
    PanelPet outsideDog;
    outsideDog.id = "bello";
    outsideDog.isDog = true;
    outsideDog.isOutside = true;
    PanelPet dogHere = outsideDog;
    // No profile has this id, so the dog adds to dogsHere without getting a card. The other dog is
    // outside and gets a card without being counted, which is why the count is 1.
    dogHere.id = "rex";
    dogHere.isOutside = false;
    Household home;

    StatusMenuModel m;
    // The callbacks capture locals by reference and the household is passed as a pointer, so all
    // of them must outlive the call. The settings lambda states its return type because it would
    // otherwise return a copy instead of the reference.
    m.refresh({.settings = [&]() -> const SettingsValues& { return settings; },
               .dogs = [&] { return std::vector{dog}; },
               .pets =
                   [&] {
                       return std::vector{first, second, outsideDog, dogHere};
                   },
               .household = &home,
               .gifts =
                   [] {
                       return std::map<GiftKind, std::int64_t>{{GiftKind::leaf, 2}};
                   },
               .inCall = [] { return true; },
               .awayMinutes = [] { return std::optional(-5.0); }});

    ASSERT_EQ(m.cats.size(), 4u);
    EXPECT_EQ(m.cats[0].status.text, "Hunger!");
    EXPECT_EQ(m.cats[1].status.text, "Hunger!"); // the twin reads the first live pet too
    EXPECT_EQ(m.cats[1].profile.name, "Zwilling");
    EXPECT_DOUBLE_EQ(m.cats[0].affection, 0.9);
    // No live pet has this id, so the tooltip is empty and the affection 0. The card itself is
    // still made, since a hidden cat must remain in the list.
    EXPECT_EQ(m.cats[2].status.text, "Versteckt");
    EXPECT_EQ(m.cats[2].help, "");
    EXPECT_EQ(m.cats[2].affection, 0);
    EXPECT_EQ(m.cats[3].profile.id, "bello");
    // Holds for the hidden cat and for the dog outside as well, so here is independent of both
    // enabled and isOutside.
    for (const auto& c : m.cats)
        EXPECT_TRUE(c.here) << c.profile.id;
    EXPECT_EQ(m.bowl, 0.4);
    EXPECT_FALSE(m.dogBowl);
    EXPECT_FALSE(m.fountain);
    EXPECT_DOUBLE_EQ(m.fountainDirt, 0.35); // kept without a fountain
    EXPECT_EQ(m.litter, 0.2);
    EXPECT_TRUE(m.hasProps);
    EXPECT_EQ(m.laser, LaserMode::automatic);
    EXPECT_TRUE(m.hasYarn);
    EXPECT_FALSE(m.hasBox);
    // Counts live pets rather than profiles: of the two dogs in the list only the one not outside
    // is included.
    EXPECT_EQ(m.dogsHere, 1);
    EXPECT_EQ(m.gifts.at(GiftKind::leaf), 2);
    EXPECT_TRUE(m.inCall);
    // The callback returned -5, which is not taken over; the field holds 30 instead.
    EXPECT_EQ(m.awayMinutes, 30);
    EXPECT_FALSE(m.nobodyHere);

    // Quiet in calls switched off: a call does not make the panel whisper.
    settings.quietInCalls = false;
    // The same model is refreshed again without pets, dogs or household, so anything left over
    // from the first call would show. The dog's card goes, which leaves three, Nelo has no live
    // pet and reads "Kommt gleich", and the bowl is unset again.
    m.refresh({.settings = [&]() -> const SettingsValues& { return settings; },
               .awayMinutes = [] { return std::optional(45.0); }});
    EXPECT_FALSE(m.inCall);
    // A positive number of minutes is taken as it is.
    EXPECT_EQ(m.awayMinutes, 45);
    EXPECT_EQ(m.cats.size(), 3u);
    EXPECT_EQ(m.cats[0].status.text, "Kommt gleich");
    EXPECT_FALSE(m.bowl);
}

// ---- palette

TEST(MenuPalette, RolesAndTonesResolvePerAppearance) {
    // The last component is alpha, so the tint lets its background through in both appearances:
    // 153 of 255 is 60 percent in the dark one, 184 about 72 percent in the light one.
    EXPECT_EQ(MenuPalette::surfaceTint.resolve(Appearance::dark), (RGBA{0x2A, 0x1E, 0x18, 153}));
    EXPECT_EQ(MenuPalette::surfaceTint.resolve(Appearance::light), (RGBA{0xFF, 0xF3, 0xE6, 184}));
    // Only alpha is compared, since the colour under a fully transparent end does not show.
    EXPECT_EQ(MenuPalette::headerBottom.resolve(Appearance::dark).a, 0);
    EXPECT_EQ(MenuPalette::headerBottom.resolve(Appearance::light).a, 0);
    EXPECT_EQ(MenuPalette::fill(Tone::brand), MenuPalette::brand);
    EXPECT_EQ(MenuPalette::fill(Tone::thirst).resolve(Appearance::light), RGBA::fromHex("#2F9BD6"));
    EXPECT_EQ(MenuPalette::ink(Tone::hunger).resolve(Appearance::dark), RGBA::fromHex("#FFB066"));
    EXPECT_EQ(MenuPalette::ink(Tone::fresh).resolve(Appearance::light), RGBA::fromHex("#23804A"));
}

// Sets just the fields that matter for an accent. The default eyes are grey and so carry no hue;
// the rows that depend on eye colour name their own.
CatProfile coat(std::string id, std::string base, std::string eyes = "#808080") {
    CatProfile p;
    p.id = std::move(id);
    p.appearance.base = std::move(base);
    p.appearance.eyes = std::move(eyes);
    return p;
}

TEST(MenuPalette, AccentsAreFixedForTheDefaultCatsAndDerivedForOthers) {
    // The id alone selects the fixed colours, so the black coat passed here has no effect.
    const DynamicColour trixa = MenuPalette::accent(coat("trixa", "#000000"), 0.2, 0.3);
    // Mind the argument order: the 0.2 that accent takes before the 0.3 belongs to the second
    // colour of dyn, not to the first.
    EXPECT_EQ(trixa, MenuPalette::dyn("#E07450", 0.3, "#A9472A", 0.2));
    // Letter case makes it another cat.
    const DynamicColour other = MenuPalette::accent(coat("Nelo", "#FF0000"), 1, 1);
    EXPECT_EQ(other.light.hex, MenuPalette::hexFromHSB(0, 0.75, 0.85));
    EXPECT_EQ(other.dark.hex, MenuPalette::hexFromHSB(0, 0.75, 0.97));

    struct Case {
        const char* name;
        CatProfile profile;
        std::string light, dark;
    };
    // Saturation is kept between 0.55 and 0.75, and brightness is set to 0.85 for light and 0.97
    // for dark. For the red coat, 0.85 × 255 gives 217, hex D9, and the other channels 0.85 × 0.25
    // × 255, about 54, hex 36. The pale green gives 0.85 × 0.45 × 255, about 98, hex 62.
    const std::vector<Case> cases = {
        // saturation 1 lowered to 0.75: red at 0.85 brightness
        {"saturated red", coat("x", "#FF0000"), "#D93636", "#F73E3E"},
        // saturation 0.3 raised to 0.55, hue of green kept
        {"pale green", coat("x", "#B3FFB3"), "#62D962", "#6FF76F"},
        // a white coat takes the blue eyes' hue
        {"white with blue eyes", coat("x", "#FFFFFF", "#0000FF"), "#3636D9", "#3E3EF7"},
        // grey eyes too: hue 0 at saturation 0.55
        {"white with grey eyes", coat("x", "#FFFFFF", "#777777"), "#D96262", "#F76F6F"},
    };
    for (const Case& c : cases) {
        auto [light, dark] = MenuPalette::derived(c.profile);
        EXPECT_EQ(light, c.light) << c.name;
        EXPECT_EQ(dark, c.dark) << c.name;
    }
}

} // namespace
} // namespace px

namespace px {
namespace {

TEST(CareTiles, BowlsFountainAndLitterByTheirThresholds) {
    struct Case {
        const char* name;
        std::function<void(StatusMenuModel&)> setUp;
        std::vector<std::string> looks; // title: subtitle / tone / active
    };
    // Folds a tile into one string, so a failure shows all its fields at once. The tone is printed
    // as its enum number, so reordering Tone changes the expected texts. An active tile adds
    // nothing; only "off" and "stinks" are spelled out.
    auto look = [](const CareTile& t) {
        return t.title + ": " + t.subtitle + " / " + std::to_string(int(t.tone)) +
               (t.active ? "" : " / off") + (t.stink ? " / stinks" : "");
    };
    const std::vector<Case> cases = {
        {"nothing on the desktop", [](StatusMenuModel&) {}, {}},
        {"bowl just below a quarter rounds up",
         [](StatusMenuModel& m) {
             // The text rounds 24.5 up to 25 percent, but the tone follows the raw level, which is
             // still below 0.25. That is why this tile has tone 2 and the one at exactly 0.25 has
             // tone 1, although both read 25 %.
             m.bowl = 0.245;
             // The feeder is on by default, so the other bowl rows carry "Auto" without setting
             // it.
             m.autoBowl = false;
         },
         {"Katzennapf: 25 % / 2"}},
        {"empty dog bowl with the feeder",
         [](StatusMenuModel& m) { m.dogBowl = 0.0; },
         {"Hundenapf: 0 % · Auto / 2 / off"}},
        {"bowl at a quarter", [](StatusMenuModel& m) { m.bowl = 0.25; }, {"Katzennapf: 25 % · Auto / 1"}},
        {"fountain dirty but off",
         [](StatusMenuModel& m) {
             // False still yields a tile, unlike an unset fountain. Being off hides the dirt: 0.8
             // would otherwise ask for cleaning.
             m.fountain = false;
             m.fountainDirt = 0.8;
         },
         {"Trinkbrunnen: Aus / 2 / off"}},
        {"fountain cloudy at 0.3",
         [](StatusMenuModel& m) {
             // The lower limit belongs to the cloudy range; the next row takes 0.29 to show that
             // just below it the fountain still counts as clean.
             m.fountain = true;
             m.fountainDirt = 0.3;
         },
         {"Trinkbrunnen: Etwas trüb / 3"}},
        {"fountain runs clean",
         [](StatusMenuModel& m) {
             m.fountain = true;
             m.fountainDirt = 0.29;
         },
         {"Trinkbrunnen: Läuft / 3"}},
        {"fountain must be cleaned",
         [](StatusMenuModel& m) {
             m.fountain = true;
             m.fountainDirt = 0.6;
         },
         {"Trinkbrunnen: Reinigen! / 2"}},
        {"litter used at 0.01", [](StatusMenuModel& m) { m.litter = 0.01; }, {"Katzenklo: Benutzt / 6"}},
        {"litter dirty at 0.69",
         [](StatusMenuModel& m) { m.litter = 0.69; },
         {"Katzenklo: Schmutzig / 2 / stinks"}},
        {"litter smells at 0.7",
         [](StatusMenuModel& m) { m.litter = 0.7; },
         {"Katzenklo: Müffelt! / 5 / stinks"}},
        {"all four in order",
         [](StatusMenuModel& m) {
             // The fields are set in the reverse of the expected order, so the order must come
             // from careTiles. A litter level of 0 still gives a tile, because the value is set.
             m.litter = 0;
             m.fountain = true;
             m.dogBowl = 1;
             m.bowl = 1;
         },
         {"Katzennapf: 100 % · Auto / 1", "Hundenapf: 100 % · Auto / 1", "Trinkbrunnen: Läuft / 3",
          "Katzenklo: Blitzsauber / 6"}},
    };
    for (const Case& c : cases) {
        StatusMenuModel m;
        c.setUp(m);
        const std::vector<CareTile> tiles = careTiles(m);
        // The treats always come first, whatever stands on the desktop.
        ASSERT_FALSE(tiles.empty()) << c.name;
        EXPECT_EQ(look(tiles[0]), "Füttern: Leckerlis / 1") << c.name;
        std::vector<std::string> got;
        // Starts at 1 because the treats at index 0 were compared above, where the assertion
        // already made sure that there is a first tile.
        for (std::size_t i = 1; i < tiles.size(); ++i)
            got.push_back(look(tiles[i]));
        EXPECT_EQ(got, c.looks) << c.name;
    }
    StatusMenuModel m;
    m.litter = 0.01;
    // No bowl or fountain is set, so index 1 is the litter. At 0.01 the subtitle already reads
    // "Benutzt" while the help still calls it clean: the two texts change at different levels.
    EXPECT_EQ(careTiles(m)[1].help, "Ist sauber");
    EXPECT_EQ(careTiles(m)[0].tooltip(), "Leckerlis hinwerfen (Strg+F)");
}

TEST(CareTiles, GaugeLightsTwoSquaresARowAndTheSmellSwaysUnlessMotionIsReduced) {
    // There are ten squares and a begun one lights up whole: 0.11 is 1.1 squares and gives 2, 0.05
    // gives 1. Only 0 stays dark, and a level that fills its squares exactly, such as 0.3, must
    // not light one more.
    for (auto [level, lit] :
         {std::pair{0.0, 0}, {0.05, 1}, {0.1, 1}, {0.11, 2}, {0.3, 3}, {0.5, 5}, {1.0, 10}})
        EXPECT_EQ(gaugeLit(level), lit) << level;
    // Still at 0.9 with reduced motion; otherwise within 2 up or down and between 0.55 and 0.9.
    for (int i = 0; i < 3; ++i) {
        // With reduced motion, neither the time nor the index of the line may make a difference.
        EXPECT_EQ(stinkLine(i, 12.3, true).offset, 0);
        EXPECT_EQ(stinkLine(i, 12.3, true).opacity, 0.9);
    }
    bool moved = false;
    // The limits must hold at every sampled time, while the two lines need to be clearly apart
    // only once.
    for (double t = 0; t < 3; t += 0.05) {
        const StinkLine a = stinkLine(0, t, false), b = stinkLine(1, t, false);
        EXPECT_LE(std::abs(a.offset), 2.0);
        EXPECT_GE(a.opacity, 0.55);
        // The small allowance absorbs floating-point rounding where the opacity reaches its peak.
        EXPECT_LE(a.opacity, 0.9 + 1e-12);
        moved = moved || std::abs(a.offset - b.offset) > 1;
    }
    EXPECT_TRUE(moved) << "the lines sway out of step";
}

TEST(CareTiles, ACardNamesItsShortcutOnlyForTheFirstNine) {
    StatusMenuModel::CatInfo info;
    info.help = "Hunger 10 %";
    // The number is the card's place counted from 1, and the first line names what a click would
    // do, so a shown card offers hiding. The help follows on a line of its own.
    EXPECT_EQ(cardTooltip(info, 2), "Verstecken (Strg+2)\nHunger 10 %");
    // From place 10 on there is no shortcut, and the bracket disappears with it.
    EXPECT_EQ(cardTooltip(info, 10), "Verstecken\nHunger 10 %");
    info.enabled = false;
    info.help.clear();
    // Nine is the last place with a shortcut. An empty help must not leave a line break at the
    // end.
    EXPECT_EQ(cardTooltip(info, 9), "Zeigen (Strg+9)");
}

} // namespace
} // namespace px

namespace px {
namespace {

TEST(StatusMenuDemo, SampleHouseholdForEachVariant) {
    // The time is passed in rather than read from the clock, so awayUntil can be compared exactly.
    const double now = 1'800'000'000;
    const StatusMenuModel main = StatusMenuModel::demo(false, false, false, now);
    ASSERT_EQ(main.cats.size(), 3u);
    const auto& defaults = CatProfile::defaults();
    // Text and pose go together as status and pose would give them: hunger meows, sleep sleeps,
    // and sniffing has no pose of its own and stays idle.
    const std::vector<std::pair<std::string, AnimKind>> rows{
        {"Hunger!", AnimKind::meow}, {"Schläft", AnimKind::sleep}, {"Schnuffelt", AnimKind::idle}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(main.cats[i].profile.id, defaults[i].id);
        EXPECT_EQ(main.cats[i].status.text, rows[i].first);
        EXPECT_EQ(main.cats[i].pose, rows[i].second);
        EXPECT_TRUE(main.cats[i].enabled && main.cats[i].here);
        EXPECT_EQ(main.cats[i].help, "");
    }
    EXPECT_EQ(main.cats[0].status, (Status{"Hunger!", "fork.knife", Tone::hunger, true}));
    EXPECT_EQ(main.laser, LaserMode::automatic);
    EXPECT_EQ(main.gifts.at(GiftKind::leaf), 4);
    EXPECT_EQ(main.gifts.size(), 4u);
    // The headline is worked out from the sample cards just as for live ones, so the first cat's
    // hunger decides it. The name is read from the card, which keeps the check independent of the
    // default profiles.
    EXPECT_EQ(main.headline(), (StatusMenuModel::Headline{main.cats[0].profile.name + " hat Hunger!", true}))
        << main.headline().text;
    EXPECT_FALSE(main.nobodyHere);
    EXPECT_EQ(main.homeHint, "");

    const StatusMenuModel away = StatusMenuModel::demo(true, false, false, now);
    EXPECT_TRUE(away.away);
    // Times are in seconds, so 23 minutes are 1380 on top of the given now.
    EXPECT_EQ(away.awayUntil, now + 23 * 60);
    EXPECT_EQ(away.headline().text, "Draußen");

    const StatusMenuModel elsewhere = StatusMenuModel::demo(false, true, false, now);
    const StatusMenuModel offline = StatusMenuModel::demo(false, true, true, now);
    // Both variants must look the same here; the connection changes only the two flags checked
    // after the loop.
    for (const StatusMenuModel* m : {&elsewhere, &offline}) {
        EXPECT_TRUE(m->nobodyHere);
        EXPECT_TRUE(m->homeRows.empty());
        // With no rows to list, this one line says where everyone is, and pets at the same place
        // are grouped.
        EXPECT_EQ(m->homeHint, "Nelo und Wumbi: auf iPhone von Ebbi · Trixa: draußen");
        EXPECT_EQ(m->headline().text, "Niemand hier");
    }
    EXPECT_FALSE(elsewhere.homeOffline);
    EXPECT_TRUE(elsewhere.homeCanCall);
    EXPECT_TRUE(offline.homeOffline);
    // Being offline also takes away the option to call the pets home.
    EXPECT_FALSE(offline.homeCanCall);
}

} // namespace
} // namespace px

namespace px {
namespace {

// Puts title, state and tooltip into one string, so one comparison covers order, count and
// wording. For these tiles active is written as "(out)".
std::vector<std::string> titles(const std::vector<RowTile>& tiles) {
    std::vector<std::string> out;
    for (const RowTile& t : tiles)
        out.push_back(t.title + (t.active ? " (out)" : "") + " / " + t.tooltip);
    return out;
}

TEST(PanelRows, ToysSwitchTitleOutlineAndTooltipWhileOut) {
    StatusMenuModel m;
    EXPECT_EQ(
        titles(toyTiles(m)),
        (std::vector<std::string>{"Karton / Einen Karton hinstellen – da müssen sie rein",
                                  "Wollknäuel / Wollknäuel werfen (auch selbst mit der Maus)",
                                  "Tasse / Eine Tasse auf ein Fenster stellen … mal sehen, was passiert"}));
    // With everything out, box and cup switch to clearing away. The yarn keeps title and tooltip,
    // because it can be thrown again, and differs only by its active mark.
    m.hasBox = m.hasYarn = m.hasCup = true;
    EXPECT_EQ(titles(toyTiles(m)),
              (std::vector<std::string>{"Karton weg (out) / Karton wegräumen",
                                        "Wollknäuel (out) / Wollknäuel werfen (auch selbst mit der Maus)",
                                        "Tasse weg (out) / Tasse wegräumen"}));
    std::vector<MenuAction::Kind> kinds;
    // Read while all three are out: a tile titled "Karton weg" sends the kind box, so the action
    // names the toy and not whether it is put down or removed.
    for (const RowTile& t : toyTiles(m))
        kinds.push_back(t.action.kind);
    EXPECT_EQ(kinds, (std::vector{MenuAction::Kind::box, MenuAction::Kind::yarn, MenuAction::Kind::cup}));
    // The yarn is red and the cup violet in both appearances; the box takes the amber role.
    EXPECT_EQ(toyTiles(m)[1].colour.resolve(Appearance::light), RGBA::fromHex("#E5484D"));
    EXPECT_EQ(toyTiles(m)[2].colour.resolve(Appearance::dark), RGBA::fromHex("#A397F2"));
    EXPECT_EQ(toyTiles(m)[0].colour, MenuPalette::amber);
}

TEST(PanelRows, DogCommandsAndEveryoneAtOnce) {
    // These tiles take no model, so they are the same whatever the pets are doing.
    EXPECT_EQ(titles(dogTiles()),
              (std::vector<std::string>{"Komm! / Ruft die Hunde zu dir",
                                        "Bällchen werfen / Ziehen und loslassen wirft es"}));
    // The shortcut is kept in a separate hint here, which is why the tooltip above does not
    // contain it.
    EXPECT_EQ(dogTiles()[0].hint, "Strg+K");
    EXPECT_EQ(dogTiles()[1].action, MenuAction::of(MenuAction::Kind::throwBall));
    EXPECT_EQ(titles(allPetsTiles()),
              (std::vector<std::string>{"Herrufen / Alle herrufen", "Schlafen legen / Alle schlafen legen",
                                        "Aufwecken / Alle aufwecken"}));
    EXPECT_EQ(allPetsTiles()[2].action, MenuAction::of(MenuAction::Kind::wakeAll));
}

TEST(PanelRows, LaserSegmentsAndTheModeLine) {
    std::vector<std::string> got;
    // Joining the segment's texts with the line for its mode checks that the modes are in the
    // right order too, not just the titles.
    for (const LaserSegment& s : laserSegments())
        got.push_back(s.title + " / " + s.tooltip + " / " + laserModeLine(s.mode));
    EXPECT_EQ(got, (std::vector<std::string>{"Aus / Aus / Aus", "Auto / Auto / Spielt von allein",
                                             "Selbst / Selbst steuern (Strg+L) / Du steuerst"}));
}

TEST(PanelRows, GiftsShowEveryKindAndCountKindsNotGifts) {
    // An empty map still gives ten cells: they come from the list of kinds, and the gifts found
    // only fill them in.
    const auto none = giftCells({});
    ASSERT_EQ(none.size(), 10u);
    EXPECT_EQ(giftCounter({}), "0 von 10");
    for (const GiftCell& c : none) {
        EXPECT_TRUE(c.silhouette);
        EXPECT_EQ(c.badge, "");
        EXPECT_EQ(c.tooltip, "Noch nicht gefunden");
    }
    EXPECT_EQ(none.front().kind, GiftKind::leaf);
    EXPECT_EQ(none.back().kind, GiftKind::marble);

    const std::map<GiftKind, std::int64_t> some{
        {GiftKind::sock, 3}, {GiftKind::marble, 1}, {GiftKind::button, 2}};
    // Six gifts of three kinds, so the counter reads 3 and not 6.
    EXPECT_EQ(giftCounter(some), "3 von 10");
    const auto cells = giftCells(some);
    // The search result is used without a check for the end, so ask only for kinds that giftCells
    // returns. The cell is returned as a copy.
    auto cell = [&](GiftKind k) { return *std::ranges::find(cells, k, &GiftCell::kind); };
    EXPECT_EQ(cell(GiftKind::marble).tooltip, "Murmel");
    EXPECT_FALSE(cell(GiftKind::marble).silhouette);
    // A single gift shows no number in badge or tooltip; from two on, both carry it.
    EXPECT_EQ(cell(GiftKind::marble).badge, "");
    EXPECT_EQ(cell(GiftKind::button).tooltip, "Knopf (2×)");
    EXPECT_EQ(cell(GiftKind::button).badge, "2");
    EXPECT_EQ(cell(GiftKind::sock).tooltip, "Socke vom Nachbarn (3×)");
    // A kind missing from the map stays a silhouette even when others have been found.
    EXPECT_TRUE(cell(GiftKind::leaf).silhouette);
}

} // namespace
} // namespace px
