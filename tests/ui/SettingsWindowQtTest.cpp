// The settings window rendered offscreen: each tab into a PNG (in the build folder's
// "settings-shots"), its size and a few pixels checked, and the controls driven as a user would.
#include "QtApp.h"
#include "app/settings/CatsSettings.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SpritesSettings.h"
#include "app/settings/ui/AboutTab.h"
#include "app/settings/ui/CatEditorView.h"
#include "app/settings/ui/CatsTab.h"
#include "app/settings/ui/GeneralTab.h"
#include "app/settings/ui/HexColorPicker.h"
#include "app/settings/ui/SettingsWindow.h"
#include "app/settings/ui/TraitSlider.h"
#include "app/shell/AppSettings.h"
#include "app/shell/LaunchAtLogin.h"
#include "app/shell/Updater.h"
#include "app/sprites/PreviewCache.h"
#include "app/sprites/ui/PhotoReader.h"
#include "kit/core/MainQueue.h"
#include "kit/props/PropVariants.h"
#include "platform/fake/FakeAppIdentity.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace px::test::settingswindow {
namespace {

bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return done();
}

QString shots() {
    const QString dir = QStringLiteral(PX_BIN_DIR "/settings-shots");
    QDir().mkpath(dir);
    return dir;
}

// How many different colours a part of the picture holds: a drawn pet has several, a plain
// background one.
int colours(const QImage& img, const QRect& r) {
    std::set<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

QRect inWindow(QWidget* w, QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

struct SettingsWindowQtTest : ::testing::Test {
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    AppSettings settings{defaults, queue};
    FakeLoginItem loginItem;
    LaunchAtLogin launch{loginItem, defaults, false};
    FakeAppIdentity identity;
    Updater updater{identity, defaults};
    TempDir tmp{"px-settings-ui"};
    CatsSettings cats{settings};
    GeneralSettings general{{.settings = settings,
                             .loginEnabled = [this] { return launch.enabled(); },
                             .setLaunchAtLogin = [this](bool on) { return launch.set(on); },
                             .playSample = [this] { ++samples; }}};
    SpritesSettings sprites{
        {.settings = settings,
         .previews = PreviewCache::shared(),
         .root = tmp.path / "Sprites",
         .openFolder = [](const std::filesystem::path&) {},
         .exportTemplates = [](const CatProfile&, const std::filesystem::path&) -> Result<void> {
             return {};
         }}};
    std::unique_ptr<SettingsWindow> window;
    int samples = 0;

    void SetUp() override {
        qtApp();
        settings.set(&SettingsValues::cats, CatProfile::defaults());
        window = std::make_unique<SettingsWindow>(SettingsWindow::Models{
            .settings = settings,
            .cats = cats,
            .general = general,
            .sprites = sprites,
            .updater = updater,
            .spritesRoot = QString::fromStdString((tmp.path / "Sprites").string()),
        });
        window->open();
        pump(50);
    }
    void TearDown() override { window.reset(); }

    QImage shot(int tab, const QString& name) {
        window->tabs()->setCurrentIndex(tab);
        pump(80);
        QImage img = window->grab().toImage();
        img.save(shots() + "/" + name + ".png");
        return img;
    }
    CatsTab& catsTab() { return *window->catsTab(); }
};

} // namespace

TEST_F(SettingsWindowQtTest, EveryTabRendersAtTheWindowSize) {
    EXPECT_EQ(window->size(), QSize(760, 580));
    EXPECT_EQ(window->windowTitle(), "Purrmanorix");
    const QStringList titles = {"Katzen", "Allgemein", "Sprites", "Konto", "Tierärzte", "Über"};
    ASSERT_EQ(window->tabs()->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(window->tabs()->tabText(i), titles[i]);

    // Katzen: the first cat selected, its preview drawn on the tinted ground.
    const QImage pets = shot(0, "cats");
    EXPECT_EQ(pets.size(), QSize(760, 580));
    ASSERT_TRUE(catsTab().editor());
    EXPECT_EQ(cats.selection.value(), CatProfile::defaults()[0].id);
    auto* preview = catsTab().editor()->findChild<QWidget*>("preview");
    ASSERT_TRUE(preview);
    const QRect previewRect = inWindow(preview, window.get());
    EXPECT_EQ(previewRect.size(), QSize(144, 144));
    EXPECT_GT(colours(pets, previewRect), 5);
    EXPECT_NE(pets.pixel(previewRect.left() + 6, previewRect.top() + 20),
              pets.pixel(previewRect.left() - 4, previewRect.top() + 20));
    // Three list rows with their pictures.
    EXPECT_EQ(catsTab().list()->count(), 3);
    const QRect firstRow = inWindow(catsTab().list()->viewport(), window.get()).adjusted(4, 2, 0, 0);
    EXPECT_GT(colours(pets, QRect(firstRow.topLeft(), QSize(32, 32))), 4);

    const QImage generalShot = shot(1, "general");
    EXPECT_EQ(generalShot.size(), QSize(760, 580));
    EXPECT_GT(colours(generalShot, QRect(40, 80, 680, 400)), 3);

    const QImage spritesShot = shot(2, "sprites");
    EXPECT_GT(colours(spritesShot, QRect(40, 80, 680, 400)), 3);
    shot(3, "account");
    shot(4, "vets");

    const QImage about = shot(5, "about");
    // The three default cats in a row above the name, centred.
    EXPECT_GT(colours(about, QRect(380 - 134, 150, 268, 96)), 8);
    EXPECT_EQ(window->findChild<QLabel*>("version")->text(), "Version dev (0)");
}

TEST_F(SettingsWindowQtTest, AddingEditingAndRemovingCats) {
    window->tabs()->setCurrentIndex(0);
    pump(30);
    catsTab().addButton()->click();
    pump(30);
    ASSERT_EQ(settings->cats.size(), 4u);
    EXPECT_EQ(settings->cats[3].name, "Katze 4");
    EXPECT_EQ(catsTab().list()->count(), 4);
    ASSERT_TRUE(catsTab().editor());
    EXPECT_EQ(catsTab().editor()->editor().id(), settings->cats[3].id);
    auto* name = catsTab().editor()->findChild<QLineEdit*>("name");
    EXPECT_EQ(name->text(), "Katze 4");

    // Typing writes at every keystroke; the list row follows.
    name->setFocus();
    name->selectAll();
    for (QChar c : QString("Mo")) {
        name->insert(c);
        Q_EMIT name->textEdited(name->text());
    }
    pump(30);
    EXPECT_EQ(settings->cats[3].name, "Mo");

    // Hiding the cat shows the mark in its row.
    catsTab().editor()->findChild<QCheckBox*>("enabled")->click();
    pump(30);
    EXPECT_FALSE(settings->cats[3].enabled);
    EXPECT_TRUE(catsTab().list()->itemWidget(catsTab().list()->item(3))->findChild<QLabel*>("hidden"));

    // A picked colour is stored in upper case; the slider writes its ends exactly.
    auto* base = static_cast<HexColorPicker*>(catsTab().editor()->findChild<QWidget*>("colour Fell"));
    ASSERT_TRUE(base);
    base->pick(QColor(0x12, 0xab, 0x9f, 40));
    EXPECT_EQ(settings->cats[3].appearance.base, "#12AB9F");
    auto* activity = static_cast<TraitSlider*>(catsTab().editor()->findChild<QWidget*>("trait Aktivität"));
    auto* shyness =
        static_cast<TraitSlider*>(catsTab().editor()->findChild<QWidget*>("trait Schüchternheit"));
    ASSERT_TRUE(activity && shyness);
    activity->slider()->setValue(TraitSlider::steps);
    shyness->slider()->setValue(0);
    EXPECT_EQ(settings->cats[3].personality.activity, 1);
    EXPECT_EQ(settings->cats[3].personality.shyness, 0);
    shot(0, "cats-edited");

    // Removing asks first; "Abbrechen" keeps everything.
    std::optional<CatsSettings::Question> asked;
    catsTab().confirm = [&](const CatsSettings::Question& q) {
        asked = q;
        return false;
    };
    catsTab().removeButton()->click();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->message, "„Mo“ entfernen?");
    EXPECT_EQ(settings->cats.size(), 4u);
    catsTab().confirm = [](const CatsSettings::Question&) { return true; };
    catsTab().removeButton()->click();
    pump(30);
    EXPECT_EQ(settings->cats.size(), 3u);
    EXPECT_EQ(cats.selection.value(), CatProfile::defaults()[0].id);
    EXPECT_EQ(catsTab().editor()->editor().id(), CatProfile::defaults()[0].id);
}

TEST_F(SettingsWindowQtTest, LooksFromAPhotoComeBackOffTheMainThread) {
    window->tabs()->setCurrentIndex(0);
    pump(30);
    // A black cat with a white chest, as a photo turned by its camera: stored 200 × 300, shown
    // 300 × 200 once the orientation is applied.
    QImage photo(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            photo.setPixel(x, y, y < 110 ? qRgb(28, 28, 30) : qRgb(246, 246, 244));
    const QString file = QString::fromStdString((tmp.path / "tux.jpg").string());
    QImageWriter writer(file, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(photo.transformed(QTransform().rotate(-90))));
    const auto thumb = PhotoReader::thumbnail(file.toStdString());
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 300);
    EXPECT_EQ(thumb->height(), 200);

    CatEditorView* editor = catsTab().editor();
    ASSERT_TRUE(editor);
    editor->useLooks(file.toStdString());
    EXPECT_FALSE(editor->photoButton()->isEnabled());
    EXPECT_EQ(editor->findChild<QLabel*>("photoNote")->text(), "Schaue mir das Foto an …");
    ASSERT_TRUE(waitFor([&] { return !cats.analyzing(CatProfile::defaults()[0].id); }));
    pump(30);
    editor = catsTab().editor();
    EXPECT_TRUE(editor->photoButton()->isEnabled());
    EXPECT_EQ(settings->cats[0].appearance.pattern, CoatPattern::tuxedo);
    const QString note = editor->findChild<QLabel*>("photoNote")->text();
    EXPECT_TRUE(note.startsWith("Keine Katze gefunden, Farben aus der Bildmitte: Smoking (Tuxedo) · Schwarz"))
        << note.toStdString();
    shot(0, "cats-photo");

    // A file that is no picture.
    const std::string broken = (tmp.path / "broken.jpg").string();
    std::ofstream(broken) << "nope";
    editor->useLooks(broken);
    ASSERT_TRUE(waitFor([&] { return !cats.analyzing(CatProfile::defaults()[0].id); }));
    pump(30);
    EXPECT_EQ(catsTab().editor()->findChild<QLabel*>("photoNote")->text(),
              "Mit diesem Bild klappt es leider nicht.");
    EXPECT_EQ(settings->cats[0].appearance.pattern, CoatPattern::tuxedo);
}

TEST_F(SettingsWindowQtTest, GeneralTabGreysDependentRowsAndFollowsTheLoginItem) {
    window->tabs()->setCurrentIndex(1);
    pump(30);
    GeneralTab& tab = *window->generalTab();
    tab.toggle(&SettingsValues::hunger)->click();
    pump(30);
    EXPECT_FALSE(settings->hunger);
    EXPECT_FALSE(tab.toggle(&SettingsValues::catBowl)->isEnabled());
    EXPECT_TRUE(tab.toggle(&SettingsValues::catBowl)->isChecked());
    EXPECT_FALSE(tab.toggle(&SettingsValues::autoBowl)->isEnabled());
    EXPECT_TRUE(tab.pacePicker()->isEnabled());
    tab.toggle(&SettingsValues::fountain)->click();
    pump(30);
    EXPECT_FALSE(tab.pacePicker()->isEnabled());

    tab.scalePicker()->setCurrentIndex(3);
    Q_EMIT tab.scalePicker()->activated(3);
    EXPECT_EQ(settings->scale, 5.0);

    EXPECT_FALSE(tab.quietRow()->isHidden());
    tab.toggle(&SettingsValues::quietHours)->click();
    pump(30);
    EXPECT_TRUE(tab.quietRow()->isHidden());

    // The login switch shows what is registered; a failure says why in red and the switch stays off.
    loginItem.failure = Error{"LoginItem", 1, "Kein Autostart-Ordner"};
    tab.loginSwitch()->click();
    pump(30);
    EXPECT_FALSE(tab.loginSwitch()->isChecked());
    EXPECT_FALSE(tab.loginError()->isHidden());
    EXPECT_EQ(tab.loginError()->text(),
              "Ging nicht: Kein Autostart-Ordner – liegt die App im Programme-Ordner?");
    loginItem.failure.reset();
    tab.loginSwitch()->click();
    pump(30);
    EXPECT_TRUE(loginItem.on);
    EXPECT_TRUE(tab.loginSwitch()->isChecked());
    EXPECT_TRUE(tab.loginError()->isHidden());

    window->findChild<QPushButton*>("sample")->click();
    EXPECT_EQ(samples, 1);
    EXPECT_FALSE(window->findChild<QPushButton*>("removeEverything")->isEnabled());

    // A prop picture tile stores its variant id.
    const auto variants = PropVariants::all(PropVariantKind::fountain);
    auto* tile = window->findChild<QAbstractButton*>(QString::fromStdString(variants.back().id));
    ASSERT_TRUE(tile);
    tile->click();
    pump(30);
    EXPECT_TRUE(settings->catBowlStyle == variants.back().id ||
                settings->fountainStyle == variants.back().id);
    shot(1, "general-greyed");
    // The whole form, as far as it scrolls.
    auto* form = window->generalTab()->findChild<QScrollArea*>();
    ASSERT_TRUE(form);
    form->widget()->grab().save(shots() + "/general-form.png");
}

TEST_F(SettingsWindowQtTest, TheAutomaticUpdateSwitchWritesThrough) {
    window->tabs()->setCurrentIndex(5);
    pump(30);
    auto* automatic = window->findChild<QCheckBox*>("automaticChecks");
    ASSERT_TRUE(automatic);
    EXPECT_TRUE(automatic->isChecked());
    automatic->click();
    EXPECT_FALSE(updater.automaticChecks());
}

} // namespace px::test::settingswindow
