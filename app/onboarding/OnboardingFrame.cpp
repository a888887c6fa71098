/*
 * Works out the page, buttons, progress and stage of the onboarding window from the model, keeping
 * no state of its own. Most functions switch on the model's step; the sign-in step splits further
 * by whether the session is signed in and whether the login is at its code entry. primary() hands
 * out a button with an Action, and perform() is the way back, turning that Action into a call on
 * the model or its login.
 */
#include "app/onboarding/OnboardingFrame.h"

#include "kit/api/LoginCode.h"

#include <algorithm>
#include <set>

namespace px::OnboardingFrame {

namespace {
using Step = OnboardingModel::Step;

bool onCodePage(const OnboardingModel& m) {
    return m.login().step() == LoginModel::Step::code;
}

// Pets already here bring a full profile, so the breed that samples and own dogs carry stays
// empty.
StagePet stageOf(const OnboardingModel::Existing& e) {
    return StagePet{e.profile.id, e.profile, std::nullopt, e.dog};
}
} // namespace

Page page(const OnboardingModel& m) {
    switch (m.step()) {
    case Step::welcome:
        return Page::tour;
    case Step::signIn:
        // Being signed in wins over the login's own step, so a login still at its code entry does
        // not bring the code page back.
        if (m.signedInNow())
            return Page::signedIn;
        return onCodePage(m) ? Page::code : Page::account;
    case Step::household:
        return Page::household;
    case Step::pets:
        return Page::pets;
    case Step::autostart:
        return Page::autostart;
    case Step::done:
        return Page::done;
    }
    return Page::tour;
}

// petNames() lists the pets already here too, so their names are taken out first. With Nelo here
// and Balu chosen, the title speaks of Balu alone. The match is by exact name, so a new pet named
// like one already here is left out of the title.
std::string movingInTitle(const OnboardingModel& m) {
    std::set<std::string> had;
    auto there = m.existing();
    for (auto& e : there)
        had.insert(e.profile.name);
    std::vector<std::string> fresh;
    for (auto& n : m.petNames())
        if (!had.contains(n))
            fresh.push_back(n);
    if (!fresh.empty())
        return OnboardingText::movingIn(fresh);
    // Nothing new, but pets are here: a plain "next". With no pets at all the empty list still
    // gives a title, and canContinue() keeps that button disabled.
    if (!there.empty())
        return std::string(OnboardingText::next);
    return OnboardingText::movingIn({});
}

std::optional<Primary> primary(const OnboardingModel& m) {
    auto& login = m.login();
    switch (m.step()) {
    case Step::welcome: {
        auto& pages = OnboardingModel::tourPages();
        // Clamped at both ends: -1 becomes 0, and a value past the end becomes the last page. The
        // max() must come before the cast, or a negative tour would wrap to a huge index and pick
        // the last page. Needs at least one tour page.
        auto index = std::min(std::size_t(std::max(m.tour(), 0)), pages.size() - 1);
        return Primary{std::string(onboardingTour::button(pages[index])), true, false, Action::next};
    }
    case Step::signIn:
        if (m.signedInNow()) {
            // The work after sign-in moves on by itself, so a button appears only once it has
            // stopped with a message.
            if (m.busy() || !m.message())
                return std::nullopt;
            return Primary{std::string(OnboardingText::retry), true, false, Action::signedIn};
        }
        if (onCodePage(m))
            return Primary{std::string(login.busy() ? OnboardingText::signingIn : OnboardingText::signIn),
                           LoginCode::digits(login.code()).size() == LoginCode::length, login.busy(),
                           Action::verify};
        return Primary{std::string(login.busy() ? OnboardingText::sendingCode : OnboardingText::sendCode),
                       true, login.busy(), Action::sendCode};
    case Step::household:
        return Primary{std::string(OnboardingText::next), m.canContinue(), m.busy(), Action::next};
    case Step::pets:
        // Goes before the normal title: next() runs the move-in again, and canContinue() lets it
        // through while a message stands.
        if (m.message())
            return Primary{std::string(OnboardingText::retry), true, m.busy(), Action::next};
        return Primary{movingInTitle(m), m.canContinue(), m.busy(), Action::next};
    case Step::autostart:
        return Primary{"Ja, automatisch starten", true, false, Action::autostartYes};
    case Step::done:
        // This step completes on a timer; the button is only there to retry a completion that
        // failed.
        if (!m.message())
            return std::nullopt;
        return Primary{std::string(OnboardingText::retry), true, m.busy(), Action::completeNow};
    }
    return std::nullopt;
}

Secondary secondary(const OnboardingModel& m) {
    if (m.step() == Step::welcome)
        return Secondary::haveAccount;
    if (m.step() == Step::autostart)
        return Secondary::autostartNo;
    return Secondary::none;
}

// The three parts stand for the tour, the sign-in and the later steps, while the label counts
// single pages. With 3 tour pages and 4 later steps the total is 3 + 2 + 4 = 9.
Progress progress(const OnboardingModel& m) {
    const int tourCount = int(OnboardingModel::tourPages().size());
    std::vector<Step> after;
    for (auto s : m.steps())
        if (s != Step::welcome && s != Step::signIn)
            after.push_back(s);
    const int total = tourCount + 2 + int(after.size());
    Progress p;
    int n = 1;
    switch (m.step()) {
    case Step::welcome:
        p.parts = {double(m.tour() + 1) / tourCount, 0, 0};
        n = m.tour() + 1;
        break;
    case Step::signIn:
        // The signed-in page shares the code page's number, so the count does not move between
        // them.
        if (m.signedInNow() || onCodePage(m)) {
            p.parts = {1, 1, 0};
            n = tourCount + 2;
        } else {
            p.parts = {1, 0.5, 0};
            n = tourCount + 1;
        }
        break;
    default: {
        auto it = std::find(after.begin(), after.end(), m.step());
        // A step missing from the list counts as the first. In the example above, the pets step
        // has i = 1: the third part is 2 / 4 = 0.5 and the label says 7 of 9. The max() guards
        // against dividing by zero when no later steps are left.
        int i = it == after.end() ? 0 : int(it - after.begin());
        p.parts = {1, 1, double(i + 1) / std::max<double>(double(after.size()), 1)};
        n = tourCount + 2 + i + 1;
        break;
    }
    }
    p.label = OnboardingText::progress(n, total);
    return p;
}

std::string pageID(const OnboardingModel& m) {
    return std::string(OnboardingModel::toString(m.step())) + "-" + std::to_string(m.tour()) + "-" +
           (onCodePage(m) ? "code" : "email") + "-" + (m.signedInNow() ? "true" : "false");
}

double slide(const OnboardingModel& m) {
    // The change from address to code happens inside the login and does not set the model's
    // direction, so the code page is made to enter as a forward move here.
    const bool codePage = m.step() == Step::signIn && !m.signedInNow() && onCodePage(m);
    return codePage || m.forward() ? 24 : -24;
}

std::vector<StagePet> stagePets(const OnboardingModel& m) {
    std::vector<StagePet> out;
    switch (m.step()) {
    case Step::welcome:
    case Step::signIn:
        return {StagePet::nelo(), StagePet::trixa(), StagePet::wumbi(), StagePet::dogOf("balu")};
    case Step::household: {
        for (auto& e : m.existing())
            out.push_back(stageOf(e));
        // Pets already here are cut to four on this step; without any, the stage falls back to
        // fixed pets that match the ticked kinds.
        if (out.size() > 4)
            out.resize(4);
        if (!out.empty())
            return out;
        auto& k = m.kinds();
        if (k.hasCats() && k.hasDogs())
            return {StagePet::nelo(), StagePet::dogOf("balu"), StagePet::wumbi(), StagePet::dogOf("frieda")};
        if (k.hasCats())
            return {StagePet::nelo(), StagePet::trixa(), StagePet::wumbi()};
        if (k.hasDogs())
            return {StagePet::dogOf("balu"), StagePet::dogOf("frieda"), StagePet::dogOf("milo")};
        return {};
    }
    default:
        break;
    }
    for (auto& e : m.existing())
        out.push_back(stageOf(e));
    // An adopted sample still counts as chosen, so it keeps its place on the stage until the model
    // drops it after the sync.
    for (auto& s : m.samples())
        if (m.sampleChosen(s.key)) {
            if (s.cat)
                out.push_back(StagePet{s.cat->id, s.cat, std::nullopt, false});
            else
                out.push_back(StagePet{s.key, std::nullopt, s.key, true});
        }
    for (auto& c : m.ownCats())
        out.push_back(StagePet{c.id, c, std::nullopt, false});
    for (auto& d : m.ownDogs())
        out.push_back(StagePet{d.id, std::nullopt, d.breed, true});
    return out;
}

StageScene scene(const OnboardingModel& m) {
    using K = StageScene::Kind;
    switch (m.step()) {
    case Step::welcome:
        return {m.tour() <= 0 ? K::welcome : m.tour() == 1 ? K::character : K::travel, false};
    case Step::signIn:
        return {K::waiting, m.signedInNow()};
    case Step::household:
    case Step::pets:
    case Step::autostart:
        return {K::home, false};
    case Step::done:
        // A failed completion brings the home scene back; a retry clears the message and the pets
        // leave again.
        return {m.message() ? K::home : K::leaving, false};
    }
    return {};
}

std::string stageLabel(const OnboardingModel& m) {
    if (m.step() == Step::welcome) {
        auto& pages = OnboardingModel::tourPages();
        // The same clamp as in primary(), so the label and the button belong to the same tour
        // page.
        auto index = std::min(std::size_t(std::max(m.tour(), 0)), pages.size() - 1);
        return std::string(onboardingTour::stageLabel(pages[index]));
    }
    if (m.step() == Step::signIn)
        return std::string(OnboardingText::accountStage);
    return "Deine Tiere laufen durchs Bild, rechts ist die Katzenklappe.";
}

bool showsMenu(const OnboardingModel& m) {
    return m.step() != Step::done;
}

// The model's own guards still apply: next(), answerAutostart() and completeNow() do nothing while
// it is busy.
void perform(OnboardingModel& m, Action action) {
    switch (action) {
    case Action::next:
        m.next();
        break;
    case Action::signedIn:
        m.signedIn();
        break;
    case Action::sendCode:
        m.login().sendCode(false);
        break;
    case Action::verify:
        m.login().verify();
        break;
    case Action::autostartYes:
        m.answerAutostart(true);
        break;
    case Action::completeNow:
        m.completeNow();
        break;
    }
}

} // namespace px::OnboardingFrame
