/*
 * Turns pet and household state into the panel's German texts, and into the pose on a pet's card.
 * status(), pose() and help() are static and work from one pet and the settings; refresh() stores
 * their results in the cards. headline() then reads those cards and the other model fields, so it
 * is right only after a refresh. All but help() are priority ladders in which the first match
 * wins, so moving a rule changes what the user sees.
 */
#include "app/menu/StatusMenuModel.h"

#include "app/core/AppSettings.h"
#include "kit/core/Clamp.h"
#include "kit/core/Numbers.h"
#include "kit/props/DogText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace px {

using Tone = StatusMenuModel::Tone;
using Status = StatusMenuModel::Status;
using StepKind = PanelPet::StepKind;
using FetchPhase = PanelPet::FetchPhase;

namespace {
Status line(std::string_view text, std::string_view icon, Tone tone, bool urgent = false) {
    return {std::string(text), std::string(icon), tone, urgent};
}

bool isAnim(AnimKind a, std::initializer_list<AnimKind> kinds) {
    return std::ranges::find(kinds, a) != kinds.end();
}

// The value 0...1 as a whole percentage, halves away from zero.
std::string pct(double v) {
    return num::format(static_cast<long long>(roundedInt(v * 100))) + " %";
}

// Lower-cases the ASCII letters (the dog texts this is used on start with one).
std::string lower(std::string_view s) {
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which the bytes of an umlaut can be where char is signed.
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

// From the strongest reason to the weakest: switched off, paused, not arrived, then commands and
// play, then needs, then what the pet is doing. The null check stands before the first use of the
// pet.
Status StatusMenuModel::status(const PanelPet* pet, bool enabled, bool paused,
                               const SettingsValues& settings) {
    if (!enabled)
        return line("Versteckt", "eye.slash", Tone::neutral);
    if (paused)
        return line("Pausiert", "pause.fill", Tone::neutral);
    if (!pet)
        return line("Kommt gleich", "pawprint.fill", Tone::neutral);
    const PanelPet& p = *pet;
    // Only a brief outing is named here; a pet that is outside without briefOut falls through to
    // the rules below.
    if (p.isOutside && p.briefOut)
        return line(DogText::briefOutside, "door.left.hand.open", Tone::neutral);
    // The text ends by the clock: when clock reaches commandUntil this rule no longer matches,
    // even if the text is still set.
    if (p.commandText && p.clock < p.commandUntil)
        return line(*p.commandText, "pawprint.fill", Tone::brand);
    if (p.clock < p.noMoodUntil)
        return line(DogText::noMood, "pawprint", Tone::neutral);
    if (p.comingToYou)
        return line(DogText::coming, "figure.walk", Tone::brand);
    if (p.current == StepKind::heel)
        return line(DogText::heel, "figure.walk", Tone::brand);
    if (p.fetchPhase) {
        // There is no default, so that a compiler can warn about a new phase. In the keep phase
        // the ball gives no line and the later rules decide.
        switch (*p.fetchPhase) {
        case FetchPhase::chase:
        case FetchPhase::grab:
            return line(DogText::fetching, "tennisball.fill", Tone::brand);
        case FetchPhase::carry:
            return line(DogText::bringing, "tennisball.fill", Tone::brand);
        case FetchPhase::present:
            return line(DogText::waitingForThrow, "tennisball", Tone::brand);
        case FetchPhase::under:
            return line(DogText::cantReachBall, "tennisball", Tone::neutral);
        case FetchPhase::keep:
            break;
        }
    }
    if (p.flapWaitSince)
        return line(DogText::waitingAtFlap, "door.left.hand.closed", Tone::hunger, true);
    // A need counts only while its setting is on. This stands before the eating and drinking
    // lines, so a pet at the bowl with hunger 0.8 still reads "Hunger!" until it drops below 0.7.
    // When both needs are high, hunger wins. pose() uses the same two limits; change them
    // together.
    if (settings.hunger && p.hunger >= 0.7)
        return line("Hunger!", "fork.knife", Tone::hunger, true);
    if (settings.fountain && p.thirst >= 0.7)
        return line("Durst!", "drop.fill", Tone::thirst, true);
    if (p.usingProp == PropKind::bowl || p.usingProp == PropKind::dogBowl)
        return line("Frisst", "fork.knife", Tone::hunger);
    if (p.usingProp == PropKind::fountain)
        return line("Trinkt", "drop.fill", Tone::thirst);
    if (p.usingProp == PropKind::litter)
        return line("Auf dem Klo", "tray.fill", Tone::brand);
    if (p.current == StepKind::eat)
        return line("Nascht", "fish.fill", Tone::hunger);
    // headline() compares against this exact text, so both must change together.
    if (p.current == StepKind::waitFountain)
        return line("Wartet am Brunnen", "drop.triangle", Tone::thirst, true);
    if (p.sniffing)
        return line("Schnuffelt", "nose", Tone::brand);
    if (!p.isDog && settings.litterBox && p.bladder >= 0.8)
        return line("Muss mal", "exclamationmark.circle", Tone::brand);
    // Must come before the plain sleep rule, which would match the same pet.
    if (p.anim == AnimKind::sleep && p.inSun)
        return line("Sonnt sich", "sun.max.fill", Tone::hunger);
    if (p.anim == AnimKind::sleep)
        return line("Schläft", "moon.zzz.fill", Tone::sleep);
    if (p.onActiveWindow)
        return line("Sitzt auf deinem Fenster", "macwindow", Tone::brand);
    if (p.current == StepKind::chaseMouse || p.current == StepKind::chaseLaser)
        return line("Jagt", "scope", Tone::laser);
    if (p.anim == AnimKind::run)
        return line("Flitzt", "hare.fill", Tone::brand);
    if (isAnim(p.anim, {AnimKind::loaf, AnimKind::knead}))
        return line("Döst", "cloud.fill", Tone::sleep);
    if (isAnim(p.anim, {AnimKind::groom, AnimKind::groomLeg}))
        return line("Putzt sich", "sparkles", Tone::fresh);
    if (isAnim(p.anim, {AnimKind::climb, AnimKind::leapUp}))
        return line("Klettert", "arrow.up.forward", Tone::brand);
    // Reached only when nothing above applies, so a tired pet that is running still reads
    // "Flitzt".
    if (p.energy < 0.25)
        return line("Müde", "battery.25", Tone::sleep);
    return line("Entspannt", "face.smiling", Tone::neutral);
}

// The order differs from status(): using a prop comes before a need here, so a hungry pet at its
// bowl is drawn eating while its line may still say "Hunger!".
AnimKind StatusMenuModel::pose(const PanelPet* pet, bool enabled, const SettingsValues& settings) {
    if (!pet || !enabled)
        return AnimKind::idle;
    const PanelPet& p = *pet;
    if (p.anim == AnimKind::sleep)
        return AnimKind::sleep;
    // Any prop but the litter box gives the eating pose, the fountain included.
    if (p.usingProp && p.usingProp != PropKind::litter)
        return AnimKind::eat;
    if (p.current == StepKind::eat)
        return AnimKind::eat;
    if ((settings.hunger && p.hunger >= 0.7) || (settings.fountain && p.thirst >= 0.7))
        return AnimKind::meow;
    if (isAnim(p.anim, {AnimKind::loaf, AnimKind::knead}))
        return AnimKind::loaf;
    if (isAnim(p.anim, {AnimKind::groom, AnimKind::groomLeg}))
        return AnimKind::groom;
    return AnimKind::idle;
}

std::string StatusMenuModel::help(const PanelPet* pet, const SettingsValues& settings) {
    if (!pet)
        return {};
    std::string s =
        "Hunger " + pct(pet->hunger) + " · Durst " + pct(pet->thirst) + " · Energie " + pct(pet->energy);
    // The bladder is listed only when the litter box is in use, as status() does with its bladder
    // line.
    if (settings.litterBox)
        s += " · Blase " + pct(pet->bladder);
    s += " · Zuneigung " + pct(pet->affection);
    return s;
}

// States of the whole household come first, then the first urgent pet in card order, then sleep
// and chores, and last the plain count.
StatusMenuModel::Headline StatusMenuModel::headline() const {
    if (nobodyHere)
        return {homeMoving ? "Die Katzenklappe geht auf …" : "Niemand hier", false};
    if (away)
        return {"Draußen", false};
    if (paused)
        return {"Pausiert", false};
    if (inCall)
        return {"Pssst … Videocall, alle sind leise", false};
    for (const CatInfo& c : cats) {
        if (!c.enabled || !c.status.urgent)
            continue;
        const std::string& name = c.profile.name;
        // A card carries no reason for its urgency, only text and tone, so the texts are compared.
        // This check must come before the tone, because waiting at the fountain has the thirst
        // tone as well.
        if (c.status.text == "Wartet am Brunnen")
            return {name + " wartet auf frisches Wasser", true};
        if (c.status.text == DogText::waitingAtFlap)
            return {name + " " + lower(DogText::mustGoOut) + "!", true};
        // Whatever is left counts as thirst or else hunger; a new urgent status with another cause
        // needs its own branch above.
        return {name + (c.status.tone == Tone::thirst ? " hat Durst!" : " hat Hunger!"), true};
    }
    int present = 0;
    bool allAsleep = true;
    for (const CatInfo& c : cats) {
        if (!c.enabled || !c.here)
            continue;
        ++present;
        allAsleep = allAsleep && c.pose == AnimKind::sleep;
    }
    // allAsleep starts out true, so without the count an empty home would read "Alle schlafen".
    if (present > 0 && allAsleep)
        return {"Alle schlafen", false};
    // The fountain is optional: a missing one and one that is off both fail this comparison.
    if (fountain == true && fountainDirt >= 0.6)
        return {"Der Brunnen muss sauber gemacht werden", true};
    if (litter && *litter >= 0.7)
        return {"Das Katzenklo müffelt …", false};
    // The total counts switched-off pets too: two enabled pets here and one disabled read "2 von
    // 3".
    return {"Alles gut · " + num::format(static_cast<long long>(present)) + " von " +
                num::format(static_cast<long long>(cats.size())) + " hier",
            false};
}

} // namespace px
