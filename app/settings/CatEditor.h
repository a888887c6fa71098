#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/AnimKind.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace px {

class CatsSettings;
class Random;

// The editor of one cat: name, whether it shows on the desktop, its looks and its character. Every
// control writes the whole profile through the pets tab at each change, by the pet's id, so a cat
// removed meanwhile takes no write. The preview animation and the photo note belong to this editor
// and start fresh for every cat shown. Main thread only.
class CatEditor {
  public:
    CatEditor(CatsSettings& cats, std::string id);

    const std::string& id() const { return id_; }
    // The cat as it is now in the settings; the last copy seen when it vanished.
    CatProfile cat() const;

    void setName(const std::string& name);
    void setEnabled(bool enabled);
    void setPattern(CoatPattern pattern);
    void setPersonality(const Personality& personality);

    // The five colours of the looks, in the order of the colour pickers.
    enum class Colour { base, secondary, accent, eyes, nose };
    struct ColourSlot {
        Colour colour;
        const char* title;
    };
    static constexpr std::array<ColourSlot, 5> colours{{{Colour::base, "Fell"},
                                                        {Colour::secondary, "Hell"},
                                                        {Colour::accent, "Muster"},
                                                        {Colour::eyes, "Augen"},
                                                        {Colour::nose, "Nase"}}};
    static std::string& colour(CatAppearance& look, Colour c);
    void setColour(Colour c, const std::string& hex);

    // The five traits of the character, in the order of the sliders.
    struct Trait {
        const char* title;
        const char* low;
        const char* high;
        double Personality::*field;
    };
    static const std::array<Trait, 5>& traits();
    void setTrait(double Personality::*field, double value);

    // "Vorlage": a preset's pattern and all five colours; "Würfeln": a random look. Both drop the
    // photo note.
    void applyPreset(std::size_t index);
    void roll(Random& random);

    AnimKind previewKind = AnimKind::walk;
    std::optional<std::string> photoNote;

    // The open dialog's message for a photo of this cat.
    std::string photoPrompt() const;
    // Under the colours: the count of animations the user drew, or the tip about custom sprites.
    static std::string customArtNote(const std::string& name, std::size_t customKinds);

  private:
    void change(const std::function<void(CatProfile&)>& edit);

    CatsSettings& cats_;
    std::string id_;
    mutable CatProfile last_;
};

// Colours as the pickers show and store them.
namespace HexColor {
// The colour a stored text shows: "#RRGGBB" (blanks around it, the "#" optional); anything else
// is mid grey.
std::array<int, 3> read(std::string_view hex);
// A picked colour (channels 0...1; absent when it has no sRGB form) as "#RRGGBB" in upper case,
// rounded half away from zero and clamped; transparency is dropped. "#808080" without a form.
std::string write(std::optional<std::array<double, 3>> rgb);
} // namespace HexColor

} // namespace px
