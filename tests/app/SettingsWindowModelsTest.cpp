/*
 * Tests the models behind the settings window without opening one. The fixture joins an in-memory
 * store, a hand-driven queue and the settings, so an edit made through a model can be read back at
 * once from the live settings and, after the queue has run, from the store. Separate tests cover
 * colour text, the preview cache, greyed rows, the login switch, variant tiles and version texts.
 * The sprites test works on a temporary folder and replaces opening, exporting and reloading with
 * callbacks that record their calls.
 */
#include "app/core/AppSettings.h"
#include "app/core/LaunchAtLogin.h"
#include "app/core/Updater.h"
#include "app/settings/AboutText.h"
#include "app/settings/CatEditor.h"
#include "app/settings/CatsSettings.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SpritesSettings.h"
#include "app/settings/VariantTiles.h"
#include "app/sprites/PreviewCache.h"
#include "kit/core/MainQueue.h"
#include "kit/core/Random.h"
#include "kit/model/CatPresets.h"
#include "platform/fake/FakeAppIdentity.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace px;
namespace fs = std::filesystem;

namespace {

// Member order matters: the settings are built from the store and the queue, and the cats model
// from the settings, so each must be declared after what it uses.
struct PetsTab : ::testing::Test {
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    AppSettings settings{defaults, queue};
    CatsSettings cats{settings};

    // The tests count on three default cats, and on the second being the one named Trixa.
    void SetUp() override { settings.set(&SettingsValues::cats, CatProfile::defaults()); }
    // Looks at the live list on each call. An id needed after cats are removed has to be copied
    // first, since the entry it came from may move or go.
    const std::vector<CatProfile>& stored() { return settings->cats; }
};

// Only the base colour and the found flag vary: the colour shows which photo was applied, and the
// flag picks the wording of the note.
CatLooks::PhotoResult photoResult(const std::string& base, bool foundCat) {
    return {{CoatPattern::tabby, base, "#EEEEEE", "#222222", "#C9A227", "#E8A0AC"},
            "Getigert (Tabby) · Grau 60 %",
            foundCat};
}

} // namespace

TEST_F(PetsTab, TheListSelectsItsFirstCatAndAddsNumberedCats) {
    // Nothing is selected until the tab is shown; that call picks the first cat.
    EXPECT_FALSE(cats.selection.value());
    cats.shown();
    EXPECT_EQ(cats.selection.value(), stored()[0].id);

    settings.set(&SettingsValues::cats, std::vector<CatProfile>{});
    // A second model is made on the emptied list so that its selection starts out unset.
    CatsSettings empty{settings};
    empty.shown();
    EXPECT_FALSE(empty.selection.value());
    // Removal needs at least two cats, so it is refused for none and for one, and allowed after
    // the second add.
    EXPECT_FALSE(empty.canRemove());
    empty.add();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].name, "Katze 1");
    EXPECT_EQ(empty.selection.value(), stored()[0].id);
    EXPECT_FALSE(empty.canRemove()); // one cat stays
    empty.add();
    EXPECT_EQ(stored()[1].name, "Katze 2");
    EXPECT_TRUE(empty.canRemove());
}

TEST_F(PetsTab, RemovingAsksByNameAndSelectsTheFirstOtherCat) {
    // Selecting the second cat makes the first other cat the one at index 0.
    cats.selection.set(stored()[1].id);
    const auto q = cats.removeQuestion();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->message, "„" + stored()[1].name + "“ entfernen?");
    EXPECT_EQ(q->informativeText, "Eigene Sprites im Sprite-Ordner bleiben erhalten.");
    // Copied because the removal below changes the list it is read from.
    const std::string first = stored()[0].id;
    cats.remove();
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(cats.selection.value(), first);

    // A selection whose cat vanished elsewhere: named "Katze", and removing only moves the selection.
    cats.selection.set("gone");
    // The id matches no cat, so the question falls back to a general name. The removal then leaves
    // both cats in place and puts the selection back on the first.
    EXPECT_EQ(cats.removeQuestion()->message, "„Katze“ entfernen?");
    cats.remove();
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(cats.selection.value(), first);
}

TEST_F(PetsTab, EditsGoThroughTheIdAndAVanishedCatTakesNoWrite) {
    // The editor finds its cat by id at each use, not by position, which is what the removal at
    // the end of this test relies on.
    CatEditor editor(cats, stored()[1].id);
    editor.setName("");
    EXPECT_EQ(stored()[1].name, "");
    // Names are stored as typed: an empty one is accepted, and outer spaces are not trimmed.
    editor.setName("  Mia mit sehr langem Namen  ");
    EXPECT_EQ(stored()[1].name, "  Mia mit sehr langem Namen  ");
    editor.setEnabled(false);
    EXPECT_FALSE(stored()[1].enabled);
    editor.setTrait(&Personality::shyness, 0);
    editor.setTrait(&Personality::activity, 1);
    // A value with many digits, so that the comparison after rereading also proves the number
    // survives the store without rounding.
    editor.setTrait(&Personality::curiosity, 0.123456789);
    EXPECT_EQ(stored()[1].personality.shyness, 0);
    EXPECT_EQ(stored()[1].personality.activity, 1);
    EXPECT_EQ(stored()[1].personality.curiosity, 0.123456789);
    editor.setColour(CatEditor::Colour::eyes, "#12ab9F");
    EXPECT_EQ(stored()[1].appearance.eyes, "#12ab9F");

    // The stores are coalesced: one save for the whole run of edits.
    queue.runPending();
    // A second settings object on the same store sees only what was saved, so the queue has to run
    // before it is made.
    auto reread = AppSettings(defaults, queue);
    EXPECT_EQ(reread->cats[1], stored()[1]);

    const std::string id = stored()[1].id;
    // Removes the cat behind the editor's back; the cat from index 2 moves to index 1. A write by
    // position would now rename the wrong cat.
    settings.update([&](SettingsValues& v) { v.cats.erase(v.cats.begin() + 1); });
    editor.setName("Geist");
    EXPECT_EQ(stored().size(), 2u);
    // The editor still answers with the id it was made for, although no stored cat has it.
    EXPECT_EQ(editor.cat().id, id);
    EXPECT_TRUE(std::none_of(stored().begin(), stored().end(),
                             [](const CatProfile& p) { return p.name == "Geist"; }));
}

TEST_F(PetsTab, PresetsAndDiceReplaceTheWholeLookAndDropThePhotoNote) {
    CatEditor editor(cats, stored()[0].id);
    EXPECT_EQ(editor.previewKind, AnimKind::walk);
    for (std::size_t i = 0; i < CatPresets::all().size(); ++i) {
        // Set again for each preset, so that every one of them is shown to clear the note.
        editor.photoNote = "x";
        editor.applyPreset(i);
        EXPECT_EQ(stored()[0].appearance, CatPresets::all()[i].look);
        EXPECT_FALSE(editor.photoNote);
    }
    // A fixed seed makes the two rolls repeatable, so the check that they differ gives the same
    // result on each run.
    Random random(3);
    editor.photoNote = "x";
    editor.roll(random);
    const CatAppearance once = stored()[0].appearance;
    editor.roll(random);
    EXPECT_NE(stored()[0].appearance, once);
    EXPECT_FALSE(editor.photoNote);
    // A hand-picked colour or pattern keeps the note.
    editor.photoNote = "x";
    editor.setPattern(CoatPattern::van);
    editor.setColour(CatEditor::Colour::base, "#000000");
    EXPECT_EQ(editor.photoNote, "x");
    EXPECT_EQ(stored()[0].appearance.pattern, CoatPattern::van);
}

// Each started photo gets its own ticket, and only the newest ticket of a pet may change its look.
// Older ones still have to be handed back, because the pet counts as busy until the last running
// analysis is done.
TEST_F(PetsTab, OnlyTheLatestPhotoIsAppliedAndBusyLastsWhileAnyRuns) {
    const std::string id = stored()[2].id;
    std::vector<std::optional<std::string>> notes;
    auto c = cats.photoFinished.connect([&](const std::string& pet, const std::optional<std::string>& note) {
        // The signal carries the pet's id, so notes for other pets are left out.
        if (pet == id)
            notes.push_back(note);
    });
    const auto first = cats.photoStarted(id);
    const auto second = cats.photoStarted(id);
    EXPECT_TRUE(cats.analyzing(id));
    // The later photo comes back first and is applied; the earlier one, arriving after, is not.
    EXPECT_TRUE(cats.photoDone(id, second, photoResult("#111111", false)));
    EXPECT_TRUE(cats.analyzing(id));
    EXPECT_FALSE(cats.photoDone(id, first, photoResult("#999999", true)));
    EXPECT_FALSE(cats.analyzing(id));
    EXPECT_EQ(stored()[2].appearance.base, "#111111");
    EXPECT_EQ(stored()[2].appearance.pattern, CoatPattern::tabby);
    // Both photos report that they finished, but only the applied one carries a text. The outdated
    // one sends an empty note.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0],
              "Keine Katze gefunden, Farben aus der Bildmitte: Getigert (Tabby) · Grau 60 %. Farben und "
              "Muster kannst du unten noch anpassen.");
    EXPECT_FALSE(notes[1]);

    const auto failed = cats.photoStarted(id);
    // A photo that gave no result leaves the look as it was and reports the failure through the
    // note, not only through the return value.
    EXPECT_FALSE(cats.photoDone(id, failed, std::nullopt));
    EXPECT_EQ(notes.back(), "Mit diesem Bild klappt es leider nicht.");
    EXPECT_EQ(stored()[2].appearance.base, "#111111");
    // Searching backwards from position 0 can match only at the start, so this checks the opening
    // words. With a cat found the note starts differently from the one above.
    EXPECT_EQ(CatsSettings::resultNote(photoResult("#1", true)).rfind("Erkannt: Getigert", 0), 0u);

    // A cat removed while its photo was looked at gets nothing.
    const auto late = cats.photoStarted(id);
    // The last cat is the one the photo belongs to. The result must neither change another cat nor
    // bring this one back.
    settings.update([&](SettingsValues& v) { v.cats.pop_back(); });
    EXPECT_FALSE(cats.photoDone(id, late, photoResult("#222222", false)));
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(PetsTab, EditorTexts) {
    CatEditor editor(cats, stored()[0].id);
    editor.setName("");
    EXPECT_EQ(
        editor.photoPrompt(),
        "Wähle ein Foto von . Die Fellfarben werden auf dem Computer erkannt, nichts wird hochgeladen.");
    // With no animations of its own the cat gets a tip instead of a count. The total of 29 is also
    // the number of rows the sprites tab lists.
    EXPECT_EQ(
        CatEditor::customArtNote("Nelo", 3),
        "Nelo hat eigene Pixel-Art für 3 von 29 Animationen – Muster und Farben gelten nur für die übrigen.");
    EXPECT_EQ(CatEditor::customArtNote("Nelo", 0),
              "Tipp: Mit eigenen Sprites (Tab „Sprites“) sieht die Katze genau wie auf deinen Fotos aus.");
}

// Reading ignores outer spaces, letter case and a missing hash sign, and turns text that is no
// colour into mid grey, 128 in each channel.
TEST(HexColor, ReadsLeniantlyAndWritesUpperCase) {
    struct Case {
        const char* stored;
        std::array<int, 3> shown;
    };
    for (const Case& c :
         {Case{"#12ab9f", {0x12, 0xAB, 0x9F}}, Case{" 12AB9F ", {0x12, 0xAB, 0x9F}},
          Case{"", {128, 128, 128}}, Case{"#xyz123", {128, 128, 128}}, Case{"rot", {128, 128, 128}}})
        EXPECT_EQ(HexColor::read(c.stored), c.shown) << c.stored;
    // Channels from 0 to 1 are scaled to 255 and rounded: 0.5 gives 127.5, which becomes 128, or
    // 80 in hex.
    EXPECT_EQ(HexColor::write(std::array{0.0, 1.0, 0.5}), "#00FF80");
    // Values outside the range are clamped: -0.2 becomes 00 and 1.7 becomes FF.
    EXPECT_EQ(HexColor::write(std::array{-0.2, 1.7, 0.0}), "#00FF00");
    // No colour at all is written as the same mid grey that reading falls back to.
    EXPECT_EQ(HexColor::write(std::nullopt), "#808080");
    EXPECT_EQ(HexColor::write(std::array{0x12 / 255.0, 0xAB / 255.0, 0x9F / 255.0}), "#12AB9F");
}

// The id and the look make up the key; the name and the personality do not, so changing those
// returns the same set without a new build.
TEST(PreviewCache, KeysFollowTheLooksAndTheCacheEmptiesPastItsLimit) {
    int builds = 0;
    PreviewCache cache([&](const CatProfile&) {
        ++builds;
        return std::make_shared<const SpriteSet>();
    });
    CatProfile cat = CatProfile::defaults()[0];
    const auto set = cache.sprites(cat);
    cat.name = "Anders";
    cat.personality.activity = 1;
    EXPECT_EQ(cache.sprites(cat), set);
    EXPECT_EQ(builds, 1);
    cat.appearance.base = "#000000";
    EXPECT_NE(cache.sprites(cat), set);
    EXPECT_EQ(builds, 2);
    // Two looks are cached already, and 39 new ids bring the count to 41. The next new key finds
    // the cache past its limit, empties it and leaves only itself, hence a size of 1.
    for (int i = 0; i < 39; ++i) {
        cat.id = "cat-" + std::to_string(i);
        cache.sprites(cat);
    }
    EXPECT_EQ(cache.size(), 41u);
    cat.id = "one-more";
    cache.sprites(cat);
    EXPECT_EQ(cache.size(), 1u);
}

// With hunger off the first three rows are grey, and the fourth only if the fountain is off too.
// With hunger on, only the third can be grey, and only when both bowls are off; one bowl is enough
// to keep it active.
TEST(GeneralSettings, GreyingFollowsTheSwitchesTheRowsDependOn) {
    struct Case {
        bool hunger, catBowl, dogBowl, fountain;
        GeneralSettings::Greying grey;
    };
    const Case cases[] = {
        {true, true, true, true, {false, false, false, false}},
        {false, true, true, true, {true, true, true, false}},
        {false, true, true, false, {true, true, true, true}},
        {true, false, false, false, {false, false, true, false}},
        {true, true, false, false, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SettingsValues v;
        v.hunger = c.hunger;
        v.catBowl = c.catBowl;
        v.dogBowl = c.dogBowl;
        v.fountain = c.fountain;
        EXPECT_EQ(GeneralSettings::greying(v), c.grey) << c.hunger << c.catBowl << c.dogBowl << c.fountain;
    }
}

TEST(GeneralSettings, PickerChoicesAndTexts) {
    EXPECT_EQ(GeneralSettings::hourLabel(0), "0 Uhr");
    EXPECT_EQ(GeneralSettings::hourLabel(22), "22 Uhr");
    EXPECT_EQ(GeneralSettings::speedText(0.5), "0.5×");
    EXPECT_EQ(GeneralSettings::speedText(2.0), "2.0×");
    // Speeds are shown with one decimal, so 1.26 is rounded to 1.3 and whole numbers keep their
    // zero.
    EXPECT_EQ(GeneralSettings::speedText(1.26), "1.3×");
    EXPECT_EQ(GeneralSettings::scales[3].value, 5.0);
    EXPECT_STREQ(GeneralSettings::scales[1].title, "Mittel");
    EXPECT_EQ(GeneralSettings::paces[0].value, 0.5);
}

TEST(GeneralSettings, TheLoginSwitchShowsTheRealStateAndItsFailure) {
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    AppSettings settings(defaults, queue);
    FakeLoginItem item;
    LaunchAtLogin launch(item, defaults, false);
    // Turned on directly at the login item before the model exists, so a switch that starts on
    // must have asked for the real state.
    item.on = true;
    GeneralSettings general({.settings = settings,
                             .loginEnabled = [&] { return launch.enabled(); },
                             .setLaunchAtLogin = [&](bool on) { return launch.set(on); }});
    EXPECT_TRUE(general.launchAtLogin.value());
    general.setLaunchAtLogin(false);
    EXPECT_FALSE(general.launchAtLogin.value());
    // Off when already off: nothing to undo, nothing to report.
    general.setLaunchAtLogin(false);
    // The second switch-off found the item off already and did not unregister it again.
    EXPECT_EQ(item.unregisters, 1);
    EXPECT_FALSE(general.loginError.value());

    // The failed attempt puts the error's own text into the message and leaves the switch off,
    // since the switch follows the item and not the click.
    item.failure = Error{"LoginItem", 1, "Kein Autostart-Ordner"};
    general.setLaunchAtLogin(true);
    EXPECT_EQ(general.loginError.value(),
              "Ging nicht: Kein Autostart-Ordner – ist der Autostart-Ordner beschreibbar?");
    EXPECT_FALSE(general.launchAtLogin.value());
    // Once the cause is gone, a successful attempt clears the old message as well.
    item.failure.reset();
    general.setLaunchAtLogin(true);
    EXPECT_TRUE(general.launchAtLogin.value());
    EXPECT_FALSE(general.loginError.value());

    // Five copies of one cat, so that both the number and the content differ from the defaults to
    // be restored.
    settings.set(&SettingsValues::cats, std::vector<CatProfile>(5, CatProfile::defaults()[0]));
    general.restoreDefaultCats();
    EXPECT_EQ(settings->cats, CatProfile::defaults());
}

TEST_F(PetsTab, SpritesTabFoldersExportAndReload) {
    test::TempDir tmp("px-sprites-tab");
    // Stands in for real drawing: only idle and stretch have frames, so other animations show what
    // the tab does without any. Only the cat named Trixa gets sprites of its own, which gives one
    // row with a count and one without.
    PreviewCache previews([](const CatProfile& p) {
        std::map<AnimKind, SpriteAnimation> anims;
        anims[AnimKind::idle].frames.resize(4);
        anims[AnimKind::stretch].frames.resize(6);
        std::set<AnimKind> custom;
        if (p.name == "Trixa")
            custom = {AnimKind::walk, AnimKind::climb};
        return std::make_shared<const SpriteSet>(anims, custom);
    });
    std::vector<fs::path> opened;
    std::vector<std::string> exported;
    int reloads = 0;
    std::optional<std::string> failOn;
    SpritesSettings tab({.settings = settings,
                         .previews = previews,
                         .root = tmp.path / "Sprites",
                         .openFolder = [&](const fs::path& p) { opened.push_back(p); },
                         .exportTemplates = [&](const CatProfile& p, const fs::path& folder) -> Result<void> {
                             // Lets a test make the export fail for one chosen pet, so the
                             // handling of a half-finished run can be seen.
                             if (failOn == p.id)
                                 return fail("Exporter", 1, "Platte voll");
                             exported.push_back(folder.filename().string());
                             return {};
                         },
                         .reloadPets = [&] { ++reloads; }});

    const auto rows = tab.petRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].count, "nur gezeichnet");
    EXPECT_EQ(rows[1], (SpritesSettings::PetRow{stored()[1].id + "/", "→ Trixa", "2 eigene Animationen"}));

    const auto anims = tab.animationRows();
    ASSERT_EQ(anims.size(), 29u);
    EXPECT_EQ(std::count_if(anims.begin(), anims.end(), [](const auto& r) { return r.climbNote; }), 1);
    EXPECT_EQ(anims[0].frames, "4 Bilder · Schleife");
    EXPECT_EQ(anims[6].file, "stretch.png");
    EXPECT_EQ(anims[6].frames, "6 Bilder · einmalig");
    EXPECT_EQ(anims[2].frames, "4 Bilder · Schleife"); // walk falls back to idle

    tab.openFolder();
    // Opening the folder also creates a subfolder for a pet that has none yet; what is opened is
    // the root.
    EXPECT_TRUE(fs::is_directory(tmp.path / "Sprites" / stored()[2].id));
    EXPECT_EQ(opened.back(), tmp.path / "Sprites");
    EXPECT_FALSE(tab.message.value());

    // The second cat fails, so only the first is in the list and the third is not tried. The
    // folder is not opened either: the single opening is the one from before.
    failOn = stored()[1].id;
    tab.exportTemplates();
    EXPECT_EQ(tab.message.value(), "Export fehlgeschlagen: Platte voll");
    EXPECT_EQ(exported, std::vector<std::string>{stored()[0].id});
    EXPECT_EQ(opened.size(), 1u);
    failOn.reset();
    tab.exportTemplates();
    EXPECT_EQ(tab.message.value(), "Vorlagen gespeichert in „_Vorlagen“.");
    EXPECT_EQ(opened.back(), tmp.path / "Sprites" / "_Vorlagen");

    // Makes sure the cache holds something first; otherwise the zero after the reload would prove
    // nothing.
    EXPECT_GT(previews.size(), 0u);
    tab.reloadSprites();
    EXPECT_EQ(previews.size(), 0u);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(tab.message.value(), "Sprites neu geladen.");

    // A pet id that is no safe folder name gets no folder and no export outside the root.
    settings.update([](SettingsValues& v) { v.cats[0].id = "../../escape"; });
    tab.openFolder();
    EXPECT_FALSE(fs::exists(tmp.path / "escape"));
    tab.exportTemplates();
    // Only the start of the message is checked, as the reason that follows is not fixed here.
    EXPECT_EQ(tab.message.value()->rfind("Export fehlgeschlagen: ", 0), 0u);
}

TEST(VariantTiles, ExactlyOneTileIsChosen) {
    for (PropVariantKind kind : propVariantKind::allCases) {
        const auto all = PropVariants::all(kind);
        // Tries no choice, an id that no variant has, and the last variant. The first two must
        // fall back to the first tile, so a row of tiles never shows without a selection.
        for (const std::optional<std::string>& sel :
             {std::optional<std::string>{}, std::optional<std::string>{"unbekannt"},
              std::optional(all.back().id)}) {
            const auto tiles = VariantTiles::tiles(kind, sel);
            ASSERT_EQ(tiles.size(), all.size());
            EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](const auto& t) { return t.selected; }), 1);
            const std::size_t chosen = sel == all.back().id ? all.size() - 1 : 0;
            EXPECT_TRUE(tiles[chosen].selected);
        }
    }
    EXPECT_EQ(VariantTiles::field(PropVariantKind::fountain), &SettingsValues::fountainStyle);
}

TEST(AboutAndUpdates, VersionLineSiteAndTheAutomaticSwitch) {
    // A missing version reads "dev" and a missing build number reads 0.
    EXPECT_EQ(AboutText::versionLine(std::nullopt, std::nullopt), "Version dev (0)");
    EXPECT_EQ(AboutText::versionLine("1.4", "27"), "Version 1.4 (27)");
    // The label gets a capital first letter, while the link is put in lower case whatever the
    // input.
    EXPECT_EQ(AboutText::siteLabel("purrmanorix.app"), "Purrmanorix.app");
    EXPECT_EQ(AboutText::siteURL("Purrmanorix.APP"), "https://purrmanorix.app");

    MemoryDefaults defaults;
    FakeAppIdentity identity;
    Updater updater(identity, defaults);
    EXPECT_TRUE(updater.automaticChecks());
    updater.setAutomaticChecks(false);
    // A new updater on the same store must read the switch as off, which shows that the choice is
    // stored and not just held by the first object.
    EXPECT_FALSE(Updater(identity, defaults).automaticChecks());
    EXPECT_TRUE(updater.checkForUpdates());
}
