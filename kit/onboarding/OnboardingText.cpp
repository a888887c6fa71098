/*
 * Builds the German onboarding texts that depend on a value and selects the texts for the pages of
 * the tour. The first group puts numbers, names or an address into sentences. The second maps a
 * page to its title, text, button and stage label, mostly through switches over the page that fall
 * back to an empty view for a value outside the listed ones.
 */
#include "kit/onboarding/OnboardingText.h"

namespace px {

namespace OnboardingText {

std::string progress(int position, int total) {
    return "Schritt " + std::to_string(position) + " von " + std::to_string(total);
}

std::string tryIt(bool touch) {
    return touch ? "Tipp eins an!" : "Klick eins an!";
}

std::string codeSent(std::string_view email) {
    // The 15 minutes are part of the wording and not computed, so the sentence must change
    // whenever the lifetime of the code does.
    return "Wir haben dir einen Code an " + std::string(email) + " geschickt. Er gilt 15 Minuten.";
}

std::string resendIn(long long seconds) {
    return "Neuer Code in " + std::to_string(seconds) + " s";
}

std::string movingIn(const std::vector<std::string>& names) {
    // Names appear for one or two pets; from three on the count replaces them, so three names give
    // "3 Tiere ziehen ein". An empty list turns the label into a request to pick one.
    switch (names.size()) {
    case 0:
        return "Wähl mindestens ein Tier aus.";
    case 1:
        return names[0] + " zieht ein";
    case 2:
        return names[0] + " und " + names[1] + " ziehen ein";
    default:
        return std::to_string(names.size()) + " Tiere ziehen ein";
    }
}

} // namespace OnboardingText

namespace onboardingTour {

std::optional<OnboardingTour> fromRaw(int raw) {
    // The cast checks nothing itself, so the range is tested first: 3 passes, while -1 and 4 give
    // nothing. A further page needs a higher bound here.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return OnboardingTour(raw);
}

std::vector<OnboardingTour> pages(bool hasCare) {
    std::vector<OnboardingTour> out{OnboardingTour::welcome, OnboardingTour::character,
                                    OnboardingTour::travel};
    // The care page comes last, so leaving it out shortens the tour from four pages to three
    // without moving the others.
    if (hasCare)
        out.push_back(OnboardingTour::care);
    return out;
}

std::string_view title(OnboardingTour page) {
    switch (page) {
    case OnboardingTour::welcome:
        return OnboardingText::welcome;
    case OnboardingTour::character:
        return OnboardingText::characterTitle;
    case OnboardingTour::travel:
        return OnboardingText::travelTitle;
    case OnboardingTour::care:
        return OnboardingText::careTitle;
    }
    return {};
}

std::string_view text(OnboardingTour page, bool records) {
    switch (page) {
    case OnboardingTour::welcome:
        return OnboardingText::intro;
    case OnboardingTour::character:
        return OnboardingText::characterText;
    case OnboardingTour::travel:
        return OnboardingText::travelText;
    case OnboardingTour::care:
        // `records` matters on the care page alone; the other pages ignore it.
        return records ? OnboardingText::careText : OnboardingText::careVetsOnly;
    }
    return {};
}

std::string_view button(OnboardingTour page) {
    return page == OnboardingTour::welcome ? OnboardingText::start : OnboardingText::next;
}

std::string_view stageLabel(OnboardingTour page) {
    switch (page) {
    case OnboardingTour::welcome:
        return "Nelo, Trixa und Wumbi sitzen nebeneinander, Balu kommt dazu.";
    case OnboardingTour::character:
        return "Trixa schläft, Wumbi putzt sich, Nelo läuft hin und her.";
    case OnboardingTour::travel:
        return "Nelo geht durch die Katzenklappe auf ein anderes Gerät und kommt wieder zurück.";
    case OnboardingTour::care:
        return "Balu sitzt zwischen Kärtchen für Impfung, Erinnerung und Tierarzt.";
    }
    return {};
}

} // namespace onboardingTour

} // namespace px
