// The pet's right-click menu: what the user can do with this one pet, built anew on every click so
// that it shows the pet as it is now.
#include "app/pet/Cat.h"

#include "app/core/AppSettings.h"
#include "kit/props/DogText.h"

#include <memory>
#include <string>

namespace px {

namespace {

// Shared by all entries here; the heading and the submenu's parent pass an empty action.
MenuItem item(std::string title, std::function<void()> action) {
    MenuItem m;
    m.title = std::move(title);
    m.action = std::move(action);
    return m;
}

// The dogs' commands with their titles and the raw names the command handler reads back.
struct Command {
    const char* title;
    const char* raw;
};
constexpr Command commands[] = {
    {"Sitz!", "sit"}, {"Platz!", "down"}, {"Pfote!", "paw"}, {"Männchen!", "beg"}, {"Rolle!", "rollOver"}};

} // namespace

Menu Cat::contextMenu() {
    // The items hold the pet weakly: a pet that leaves while its menu is open is not touched.
    std::weak_ptr<Cat> weak = weak_from_this();
    // Wraps a method of the pet as a menu action. The pet is looked up at the click and kept alive
    // for the length of the call; if it has left, the click does nothing.
    auto onPet = [weak](void (Cat::*action)()) {
        return [weak, action] {
            if (auto pet = weak.lock())
                ((*pet).*action)();
        };
    };
    PetMenuTargets* targets = ctx_.menuTargets;
    // Does the same for actions carried out by the app. A null pointer makes the entry do nothing,
    // but the pointer is a plain copy, so the targets must live as long as the menu.
    auto onTargets = [targets](auto call) {
        return [targets, call] {
            if (targets)
                call(*targets);
        };
    };
    const SettingsValues& s = ctx_.settings.values();

    Menu menu;
    std::string heading = profile.name;
    // Only one need is shown, and hunger comes first: with both at 0.8 and both settings on, the
    // heading speaks of hunger alone. A need whose setting is off is not mentioned.
    if (s.hunger && hunger >= 0.7)
        heading += " – hat Hunger";
    else if (s.fountain && thirst >= 0.7)
        heading += " – hat Durst";
    MenuItem title = item(std::move(heading), {});
    // The heading is there to be read, not clicked.
    title.enabled = false;
    menu.push_back(std::move(title));
    menu.push_back(MenuItem::separatorItem());
    menu.push_back(item("Streicheln", onPet(&Cat::petted)));
    menu.push_back(item("Foto machen", onTargets([](PetMenuTargets& t) { t.takePhoto(); })));
    menu.push_back(item("Spielen", onPet(&Cat::playFromMenu)));
    menu.push_back(item("Leckerlis geben …", onTargets([](PetMenuTargets& t) { t.beginFeeding(); })));
    menu.push_back(item("Laserpointer", onTargets([](PetMenuTargets& t) { t.startLaser(); })));
    // Which of the two entries appears is fixed when the menu is built, though the pet may fall
    // asleep or wake while it is open.
    if (anim == AnimKind::sleep)
        menu.push_back(item("Aufwecken", onPet(&Cat::wakeUp)));
    else
        menu.push_back(item("Schlafen legen", onPet(&Cat::sleepNow)));
    // Offered only while a wait at the flap is recorded.
    if (flapWaitSince)
        menu.push_back(item(std::string(DogText::letOut), onPet(&Cat::letOut)));
    if (isDog) {
        // The id is copied for the actions, so they do not reach back into a pet that may be gone
        // by the click.
        const PetId dog = id;
        menu.push_back(MenuItem::separatorItem());
        menu.push_back(item(std::string(DogText::come), onTargets([dog](PetMenuTargets& t) { t.come(dog); })));
        menu.push_back(item(std::string(DogText::throwBall), onTargets([](PetMenuTargets& t) { t.throwBall(); })));
        MenuItem sub = item(std::string(DogText::commands), {});
        // The title is what the user sees, while the raw name is copied into the action and sent
        // with the dog's id. The two can therefore be changed separately, but the raw name must
        // stay one the handler knows.
        for (const Command& c : commands)
            sub.submenu.push_back(
                item(c.title, onTargets([dog, raw = std::string(c.raw)](PetMenuTargets& t) { t.command(dog, raw); })));
        menu.push_back(std::move(sub));
    }
    menu.push_back(MenuItem::separatorItem());
    // Hiding goes by the profile's id, not the pet's id that the dog entries use.
    menu.push_back(item(profile.name + " ausblenden", onTargets([pid = profile.id](PetMenuTargets& t) { t.hide(pid); })));
    return menu;
}

void Cat::playFromMenu() {
    interrupt({step::Pose{AnimKind::crouch, 0.8}, step::ChaseMouse{8}, step::Pose{AnimKind::idle, 2}});
}

// Both lengths are drawn in separate statements, the kneading first, and the pet then sleeps for
// 90 to 240.
void Cat::sleepNow() {
    const double knead = uniform(1.5, 3);
    const double sleep = uniform(90, 240);
    interrupt({step::Pose{AnimKind::knead, knead}, step::Pose{AnimKind::sleep, sleep}});
}

// The state is tested again here, because the pet may have got up by itself since the menu was
// built. A loafing pet is roused as well.
void Cat::wakeUp() {
    if (anim != AnimKind::loaf && anim != AnimKind::sleep)
        return;
    interrupt({step::Once{AnimKind::stretch}, step::Once{AnimKind::arch}, step::Once{AnimKind::yawn}});
}

} // namespace px
