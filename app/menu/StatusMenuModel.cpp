/*
 * Builds the snapshot that the panel draws. refresh() copies settings, live pets, household and
 * presence into the fields: it first makes one card a profile, using the static rules for line,
 * pose and tooltip, and then fills in the props and the whereabouts. Presence has the last word on
 * a card's line. demo() fills the same fields with fixed values and asks no source.
 */
#include "app/menu/StatusMenuModel.h"

#include "app/account/Places.h"
#include "app/core/AppSettings.h"

#include <algorithm>

namespace px {

void StatusMenuModel::refresh(const Sources& src) {
    // The one source called without a check, so it must be set; the others have a fallback.
    const SettingsValues& settings = src.settings();
    // Kept for the whole call, because the cards' lookups point into this vector.
    const std::vector<PanelPet> pets = src.pets ? src.pets() : std::vector<PanelPet>{};
    static const PanelHousehold none;
    const PanelHousehold& home = src.household ? *src.household : none;

    paused = settings.paused;

    std::vector<CatProfile> profiles = settings.cats;
    // Dogs go after the cats, and this order is also what the panel's number keys count.
    if (src.dogs)
        std::ranges::move(src.dogs(), std::back_inserter(profiles));
    std::vector<CatInfo> cards;
    cards.reserve(profiles.size());
    for (CatProfile& profile : profiles) {
        // Two profiles with one id both show the first pet of that id.
        auto live = std::ranges::find(pets, profile.id, &PanelPet::id);
        const PanelPet* pet = live == pets.end() ? nullptr : &*live;
        CatInfo card;
        card.enabled = profile.enabled;
        card.status = status(pet, card.enabled, settings.paused, settings);
        card.pose = pose(pet, card.enabled, settings);
        card.help = help(pet, settings);
        card.affection = pet ? pet->affection : 0;
        card.here = true;
        // Until a presence status exists the pet counts as here and keeps the line from status().
        if (const Places* where = src.places ? src.places() : nullptr; where && where->model().status()) {
            const bool holds = where->model().holds(profile.id);
            card.here = holds;
            if (card.enabled && !holds) {
                // Elsewhere: where the pet is, a device name standing alone, capitalised.
                std::string t =
                    where->isComing(profile.id) ? "Kommt gleich" : where->model().text(profile.id);
                if (t.starts_with("auf "))
                    t.erase(0, 4);
                // Only a to z is raised, so "draußen" becomes "Draußen" while a leading umlaut
                // stays as it is.
                if (!t.empty() && t[0] >= 'a' && t[0] <= 'z')
                    t[0] = char(t[0] - 'a' + 'A');
                // Replaces just the line; pose and tooltip stay as computed above.
                card.status = {t, "door.left.hand.open", Tone::neutral, false};
            }
        }
        // Moved last, since the id is still needed above.
        card.profile = std::move(profile);
        cards.push_back(std::move(card));
    }
    cats = std::move(cards);

    bowl = home.bowlLevel(PropKind::bowl);
    dogBowl = home.bowlLevel(PropKind::dogBowl);
    autoBowl = settings.autoBowl;
    fountain = home.fountainOn();
    fountainDirt = home.fountainDirt();
    litter = home.litterDirt();
    hasProps = home.hasProps();
    laser = home.laser();
    // A call counts only while the setting for quiet calls is on.
    inCall = src.inCall && src.inCall() && settings.quietInCalls;
    hasBox = home.hasToy(ToyKind::box);
    hasYarn = home.hasToy(ToyKind::yarn);
    hasCup = home.hasToy(ToyKind::cup);
    dogsHere = int(std::ranges::count_if(pets, [](const PanelPet& p) { return p.isDog && !p.isOutside; }));
    gifts = src.gifts ? src.gifts() : std::map<GiftKind, std::int64_t>{};
    away = home.away();
    awayUntil = home.awayUntil();
    const std::optional<double> minutes = src.awayMinutes ? src.awayMinutes() : std::nullopt;
    // A missing, zero or negative stored length becomes 30 minutes.
    awayMinutes = minutes && *minutes > 0 ? *minutes : 30;

    // The model is reused between refreshes, so these are cleared first; otherwise old rows would
    // stay when there is no presence source.
    nobodyHere = false;
    homeHint.clear();
    homeMoving = false;
    homeOffline = false;
    homeCanCall = false;
    homeRows.clear();
    if (const Places* where = src.places ? src.places() : nullptr) {
        const auto& status = where->model().status();
        // Needs a known status with at least one pet in it: an account without pets does not count
        // as an empty home.
        nobodyHere = status && !status->pets.empty() && status->here().empty();
        homeHint = where->summary();
        homeMoving = where->someoneComing();
        homeOffline = where->model().offline();
        homeCanCall = where->canCallAny();
        for (const Places::Row& r : where->overview())
            if (!r.here || r.leaving)
                homeRows.push_back({r.id, r.name, r.dog, r.coming ? "kommt gleich" : r.text, r.coming,
                                    where->canCall(r.id)});
    }
}

StatusMenuModel StatusMenuModel::demo(bool away, bool elsewhere, bool offline, double now) {
    StatusMenuModel m;
    const std::vector<CatProfile>& profiles = CatProfile::defaults();
    struct Row {
        Status status;
        AnimKind pose;
        double affection;
    };
    const std::vector<Row> rows{{{"Hunger!", "fork.knife", Tone::hunger, true}, AnimKind::meow, 0.8},
                                {{"Schläft", "moon.zzz.fill", Tone::sleep, false}, AnimKind::sleep, 0.45},
                                {{"Schnuffelt", "nose", Tone::brand, false}, AnimKind::idle, 0.2}};
    // Stops at the shorter list, so fewer default profiles simply give fewer cards.
    for (std::size_t i = 0; i < profiles.size() && i < rows.size(); ++i) {
        CatInfo card;
        card.profile = profiles[i];
        card.enabled = true;
        card.status = rows[i].status;
        card.pose = rows[i].pose;
        card.affection = rows[i].affection;
        card.here = true;
        m.cats.push_back(std::move(card));
    }
    m.bowl = 0.62;
    m.fountain = true;
    m.fountainDirt = 0.65;
    m.litter = 0.55;
    m.hasProps = true;
    m.laser = LaserMode::automatic;
    m.away = away;
    // Set even when away is false; 23 * 60 is 1380 seconds after now.
    m.awayUntil = now + 23 * 60;
    m.awayMinutes = 30;
    m.gifts = {
        {GiftKind::leaf, 4}, {GiftKind::feather, 2}, {GiftKind::bottleCap, 1}, {GiftKind::toyMouse, 1}};
    // Offline has an effect only together with elsewhere.
    if (elsewhere) {
        m.nobodyHere = true;
        m.homeHint = "Nelo und Wumbi: auf iPhone von Ebbi · Trixa: draußen";
        m.homeOffline = offline;
        m.homeCanCall = !offline;
    }
    return m;
}

} // namespace px
