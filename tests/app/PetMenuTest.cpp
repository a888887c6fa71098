// The pet's right-click menu: its items for cats, dogs and a dog at the flap, and what each does.
#include "PlanFixture.h"

#include <string>
#include <vector>

namespace px::test {
namespace {

// What the menu asked of the household, the photo booth and the visibility switch.
struct RecordingTargets final : PetMenuTargets {
    // Each target adds one string in the order of the calls, so one comparison checks which
    // targets were reached, with which pet and in what order.
    std::vector<std::string> calls;
    void beginFeeding() override { calls.push_back("feed"); }
    void startLaser() override { calls.push_back("laser"); }
    void throwBall() override { calls.push_back("ball"); }
    void takePhoto() override { calls.push_back("photo"); }
    void hide(const std::string& profileId) override { calls.push_back("hide " + profileId); }
    // The dog's calls carry the number of its PetId, while hide carries the profile's string id. A
    // test has to build its expected strings accordingly, such as "hide Rex-id".
    void come(PetId dog) override { calls.push_back("come " + std::to_string(dog.value)); }
    void command(PetId dog, const std::string& raw) override {
        calls.push_back("command " + std::to_string(dog.value) + " " + raw);
    }
};

// Flattens one level of a menu for comparing. A separator becomes "---" whatever its title, and
// submenus are not followed, so their titles need a call of their own.
std::vector<std::string> titles(const Menu& menu) {
    std::vector<std::string> out;
    for (const MenuItem& m : menu)
        out.push_back(m.separator ? "---" : m.title);
    return out;
}

// Gives the first item with the title, as a reference into the menu, so the menu must live as long
// as the reference is used. Calling the action in the same expression works even on a temporary
// menu, which lives until the end of that expression. When nothing matches, the test fails and the
// static item gives the reference something to refer to.
const MenuItem& find(const Menu& menu, const std::string& title) {
    for (const MenuItem& m : menu)
        if (m.title == title)
            return m;
    ADD_FAILURE() << "no item " << title;
    static MenuItem none;
    return none;
}

struct PetMenu : PlanFixture {
    RecordingTargets targets;
    // Set while the fixture is built, so the targets are already in place when a test asks for its
    // first menu.
    PetMenu() { context.menuTargets = &targets; }
};

TEST_F(PetMenu, ItemsForACatADogAndADogAtTheFlap) {
    struct Case {
        const char* name;
        bool dog;
        bool atFlap;
        std::vector<std::string> expected;
    };
    // The eight entries that all three cases begin with. Their order counts: the heading is at
    // index 0 and the sleep item at index 7, which another test reads by number.
    const std::vector<std::string> head{"Mia",          "---",           "Streicheln",
                                        "Foto machen",  "Spielen",       "Leckerlis geben …",
                                        "Laserpointer", "Schlafen legen"};
    // Copies the shared head, puts the pet's name into the heading and appends what the case has
    // in addition. The head itself stays as it is for the next case.
    auto with = [&](std::string name, std::vector<std::string> tail) {
        std::vector<std::string> all = head;
        all[0] = name;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const std::vector<Case> cases{
        {"cat", false, false, with("Mia", {"---", "Mia ausblenden"})},
        {"dog", true, false,
         with("Rex", {"---", "Komm!", "Bällchen werfen", "Kommandos", "---", "Rex ausblenden"})},
        {"dog at the flap", true, true,
         with("Rex",
              {"Rauslassen", "---", "Komm!", "Bällchen werfen", "Kommandos", "---", "Rex ausblenden"})},
    };
    for (const Case& c : cases) {
        // The local reference hides the fixture's function of the same name from its own
        // declaration on, hence the this->.
        Cat& pet = this->pet(Support::floor(), {300, 0}, c.dog);
        pet.anim = AnimKind::idle;
        // A set flapWaitSince is all that tells the third case from the second, and it brings the
        // extra item "Rauslassen" right after the shared head.
        if (c.atFlap)
            pet.flapWaitSince = 1;
        const Menu menu = pet.contextMenu();
        EXPECT_EQ(titles(menu), c.expected) << c.name;
        EXPECT_FALSE(menu[0].enabled) << c.name;
        EXPECT_FALSE(menu[0].action) << c.name;
        // Starts at 2 because index 0 is the heading, which is disabled and has no action, and
        // index 1 is the separator below it. "Kommandos" is left out since it only opens a
        // submenu.
        for (std::size_t i = 2; i < menu.size(); ++i)
            if (!menu[i].separator && menu[i].title != "Kommandos") {
                EXPECT_TRUE(menu[i].action && menu[i].enabled) << c.name << ": " << menu[i].title;
            }
        if (c.dog) {
            const MenuItem& commands = find(menu, "Kommandos");
            EXPECT_FALSE(commands.action);
            EXPECT_EQ(titles(commands.submenu),
                      (std::vector<std::string>{"Sitz!", "Platz!", "Pfote!", "Männchen!", "Rolle!"}));
        }
    }
}

TEST_F(PetMenu, TheHeadingNamesHungerBeforeThirstWhenTheirSettingsAreOn) {
    struct Case {
        bool hungerSetting, fountainSetting;
        double hunger, thirst;
        const char* expected;
    };
    // A need is named from 0.7 on: 0.69 hunger is passed over and 0.7 thirst is named. In the
    // first row thirst is the greater at 0.9, yet hunger wins, so the order decides and not the
    // size. A need whose setting is off is skipped even at 0.9, which lets thirst come through in
    // the fourth row.
    const Case cases[]{
        {true, true, 0.7, 0.9, "Mia – hat Hunger"},
        {true, true, 0.69, 0.7, "Mia – hat Durst"},
        {false, true, 0.9, 0.2, "Mia"},
        {false, true, 0.9, 0.8, "Mia – hat Durst"},
        {true, false, 0.2, 0.9, "Mia"},
        {true, true, 0.5, 0.5, "Mia"},
    };
    Cat& pet = this->pet(Support::floor(), {300, 0});
    // One pet serves all rows, because contextMenu() builds the heading afresh from the settings
    // and needs of the moment.
    for (const Case& c : cases) {
        settings.set(&SettingsValues::hunger, c.hungerSetting);
        settings.set(&SettingsValues::fountain, c.fountainSetting);
        pet.hunger = c.hunger;
        pet.thirst = c.thirst;
        EXPECT_EQ(pet.contextMenu()[0].title, c.expected) << c.hunger << " " << c.thirst;
    }
}

TEST_F(PetMenu, WakeUpReplacesSleepExactlyWhileThePetSleeps) {
    Cat& pet = this->pet(Support::floor(), {300, 0});
    // Loafing looks much like sleep but must still offer "Schlafen legen"; only the sleep
    // animation swaps the item at index 7.
    const std::pair<AnimKind, const char*> cases[]{{AnimKind::sleep, "Aufwecken"},
                                                   {AnimKind::loaf, "Schlafen legen"},
                                                   {AnimKind::walk, "Schlafen legen"}};
    for (auto [anim, title] : cases) {
        pet.anim = anim;
        EXPECT_EQ(pet.contextMenu()[7].title, title) << anim::toString(anim);
    }
}

TEST_F(PetMenu, TheSharedItemsReachTheHouseholdAndTheDogsCommands) {
    Cat& dog = this->pet(Support::floor(), {300, 0}, true);
    dog.anim = AnimKind::idle;
    const Menu menu = dog.contextMenu();
    // The items are triggered in this order, and the expected calls below follow it. The commands'
    // submenu comes after them and hiding comes last.
    for (const char* title : {"Foto machen", "Leckerlis geben …", "Laserpointer", "Komm!", "Bällchen werfen"})
        find(menu, title).action();
    // The titles are German, but what reaches the target is the command's raw name: "Sitz!" sends
    // "sit" and "Rolle!" sends "rollOver".
    for (const MenuItem& c : find(menu, "Kommandos").submenu)
        c.action();
    find(menu, "Rex ausblenden").action();
    const std::string n = std::to_string(dog.id.value);
    EXPECT_EQ(targets.calls, (std::vector<std::string>{"photo", "feed", "laser", "come " + n, "ball",
                                                       "command " + n + " sit", "command " + n + " down",
                                                       "command " + n + " paw", "command " + n + " beg",
                                                       "command " + n + " rollOver", "hide Rex-id"}));
}

TEST_F(PetMenu, ThePetsOwnItemsReplaceItsPlan) {
    Cat& pet = this->pet(Support::floor(), {300, 0});
    pet.anim = AnimKind::walk;
    // A walk is put in as the old plan, so that a menu item which appended its steps instead of
    // replacing the plan would show up in the text below.
    pet.plan = {step::Walk{600, false}};

    find(pet.contextMenu(), "Spielen").action();
    EXPECT_EQ(shown(pet.plan), "[pose(crouch, 0.8), chaseMouse(8), pose(idle, 2)]");

    // A busy pet lies down at once, kneading 1.5 to 3 s and sleeping 90 to 240 s.
    random.script({0, 1});
    // The two listed draws are used in the plan's order: 1.5 + 0 × 1.5 = 1.5 s of kneading, then
    // 90 + 1 × 150 = 240 s of sleep.
    find(pet.contextMenu(), "Schlafen legen").action();
    EXPECT_EQ(shown(pet.plan), "[pose(knead, 1.5), pose(sleep, 240)]");

    pet.anim = AnimKind::sleep;
    find(pet.contextMenu(), "Aufwecken").action();
    EXPECT_EQ(shown(pet.plan), "[once(stretch), once(arch), once(yawn)]");
    // Only a loafing or sleeping pet wakes up; from elsewhere the call is ignored.
    pet.plan = {step::Walk{600, false}};
    pet.anim = AnimKind::walk;
    // Called directly, since the menu of a walking pet has no "Aufwecken" item to go through.
    pet.wakeUp();
    EXPECT_EQ(shown(pet.plan), "[walk(600, run: false)]");
    pet.anim = AnimKind::loaf;
    pet.wakeUp();
    EXPECT_EQ(shown(pet.plan), "[once(stretch), once(arch), once(yawn)]");
}

TEST_F(PetMenu, StrokingIsAPettingAndLettingOutSendsTheDogOut) {
    Cat& cat = this->pet(Support::floor(), {300, 0});
    // Petting may draw random numbers that have no bearing on this test, so draws nobody listed
    // are let through.
    random.lenient = true;
    find(cat.contextMenu(), "Streicheln").action();
    EXPECT_EQ(roster.petted, std::vector<PetId>{cat.id});

    Cat& dog = this->pet(Support::floor(), {500, 0}, true);
    dog.flapWaitSince = 1;
    find(dog.contextMenu(), "Rauslassen").action();
    EXPECT_TRUE(dog.letOutByHuman);
}

TEST_F(PetMenu, AnItemOfAPetThatLeftDoesNothing) {
    Cat& pet = this->pet(Support::floor(), {300, 0});
    const Menu menu = pet.contextMenu();
    // From here on the test must not use its reference to the pet either. The menu is a separate
    // value and stays usable; its actions have to find out that the pet is gone.
    roster.cats.pop_back(); // the pet is gone while its menu is open (ASan would see a touch)
    find(menu, "Spielen").action();
    find(menu, "Schlafen legen").action();
    find(menu, "Streicheln").action();
    EXPECT_TRUE(roster.petted.empty());
}

} // namespace
} // namespace px::test
