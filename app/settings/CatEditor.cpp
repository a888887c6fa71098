/*
 * Edits one cat by id: each setter wraps its edit in a small function for change(), which fetches
 * the current profile, applies the edit and hands the whole profile to CatsSettings::write().
 * Fetching first matters, because a write replaces every field and a stale copy would undo changes
 * made elsewhere. last_ stands in once the id is gone, so a vanished cat can still be shown but no
 * longer changed. HexColor turns stored colour text into channels and back.
 */
#include "app/settings/CatEditor.h"

#include "app/settings/CatsSettings.h"
#include "kit/core/Clamp.h"
#include "kit/model/CatPresets.h"
#include "kit/sprites/CatLooks.h"
#include "kit/sprites/RGBA.h"

#include <cmath>

namespace px {

// With an id that has no profile, last_ stays a default-made CatProfile, and cat() returns that.
CatEditor::CatEditor(CatsSettings& cats, std::string id) : cats_(cats), id_(std::move(id)) {
    if (auto p = cats_.profile(id_))
        last_ = *p;
}

// Reading also refreshes last_, which is why that field is mutable in a const method.
CatProfile CatEditor::cat() const {
    if (auto p = cats_.profile(id_))
        last_ = *p;
    return last_;
}

void CatEditor::change(const std::function<void(CatProfile&)>& edit) {
    CatProfile p = cat();
    edit(p);
    // A refused write leaves last_ as cat() found it, so an edit to a removed cat never shows up
    // as if it had been kept.
    if (cats_.write(p))
        last_ = p;
}

void CatEditor::setName(const std::string& name) {
    change([&](CatProfile& p) { p.name = name; });
}

void CatEditor::setEnabled(bool enabled) {
    change([&](CatProfile& p) { p.enabled = enabled; });
}

void CatEditor::setPattern(CoatPattern pattern) {
    change([&](CatProfile& p) { p.appearance.pattern = pattern; });
}

void CatEditor::setPersonality(const Personality& personality) {
    change([&](CatProfile& p) { p.personality = personality; });
}

std::string& CatEditor::colour(CatAppearance& look, Colour c) {
    switch (c) {
    case Colour::base:
        return look.base;
    case Colour::secondary:
        return look.secondary;
    case Colour::accent:
        return look.accent;
    case Colour::eyes:
        return look.eyes;
    case Colour::nose:
        return look.nose;
    }
    // Reached only by a value outside the enumerators; the function returns a reference and so
    // must name some field.
    return look.base;
}

void CatEditor::setColour(Colour c, const std::string& hex) {
    change([&](CatProfile& p) { colour(p.appearance, c) = hex; });
}

const std::array<CatEditor::Trait, 5>& CatEditor::traits() {
    static const std::array<Trait, 5> all{{
        {"Aktivität", "gemütlich", "wild", &Personality::activity},
        {"Verschlafenheit", "wach", "Schlafmütze", &Personality::sleepiness},
        {"Neugier", "bodenständig", "Kletter-Profi", &Personality::curiosity},
        {"Schüchternheit", "mutig", "versteckt sich", &Personality::shyness},
        {"Geselligkeit", "Einzelgänger", "kuschelt gern", &Personality::sociability},
    }};
    return all;
}

void CatEditor::setTrait(double Personality::*field, double value) {
    // NaN and infinities are dropped instead of clamped. A finite 1.3 is stored as 1, and -0.2 as
    // 0.
    if (!std::isfinite(value))
        return;
    change([&](CatProfile& p) { p.personality.*field = clampInto(value, 0, 1); });
}

void CatEditor::applyPreset(std::size_t index) {
    const auto& presets = CatPresets::all();
    // An index past the end changes nothing, and the photo note stays as well.
    if (index >= presets.size())
        return;
    change([&](CatProfile& p) { p.appearance = presets[index].look; });
    photoNote.reset();
}

void CatEditor::roll(Random& random) {
    const CatAppearance look = CatLooks::random(random);
    change([&](CatProfile& p) { p.appearance = look; });
    photoNote.reset();
}

std::string CatEditor::photoPrompt() const {
    return "Wähle ein Foto von " + cat().name +
           ". Die Fellfarben werden auf dem Computer erkannt, nichts wird hochgeladen.";
}

std::string CatEditor::customArtNote(const std::string& name, std::size_t customKinds) {
    if (customKinds == 0)
        return "Tipp: Mit eigenen Sprites (Tab „Sprites“) sieht die Katze genau wie auf deinen Fotos aus.";
    return name + " hat eigene Pixel-Art für " + std::to_string(customKinds) + " von " +
           std::to_string(anim::catKindCount) +
           " Animationen – Muster und Farben gelten nur für die übrigen.";
}

namespace HexColor {

std::array<int, 3> read(std::string_view hex) {
    const RGBA c = RGBA::fromHex(hex);
    return {c.r, c.g, c.b};
}

std::string write(std::optional<std::array<double, 3>> rgb) {
    if (!rgb)
        return "#808080";
    // Clamping comes before the narrowing to eight bits, which would otherwise wrap: 1.2 gives 306
    // and is held at 255. So (1.0, 0.5, 0.0) becomes 255, 128, 0, written "#FF8000".
    auto channel = [](double v) { return std::uint8_t(clampInto(double(roundedInt(v * 255, 128)), 0, 255)); };
    return RGBA(channel((*rgb)[0]), channel((*rgb)[1]), channel((*rgb)[2]), 255).hex();
}

} // namespace HexColor

} // namespace px
