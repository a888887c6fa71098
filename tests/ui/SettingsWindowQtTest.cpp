// The settings window rendered offscreen: each tab pictured, its size and a few pixels checked, and
// the controls driven as a user would (PX_TEST_SHOTS keeps the pictures, in "settings").
#include "QtApp.h"
#include "app/core/AppSettings.h"
#include "app/core/LaunchAtLogin.h"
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
#include "app/sprites/PreviewCache.h"
#include "app/sprites/ui/PhotoReader.h"
#include "kit/core/MainQueue.h"
#include "kit/props/PropVariants.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/qt/QtGerman.h"
#include "tests/common/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

namespace px::test::settingswindow {
namespace {

// The sleep between rounds leaves time to work on other threads. done() is asked once more at the
// end, so a condition that came true in the last round still counts.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return done();
}

// How many different colours a part of the picture holds: a drawn pet has several, a plain
// background one.
int colours(const QImage& img, const QRect& r) {
    // Exact pixel values are counted, so the blended edges of text or a drawing add colours too.
    // The rectangle has to lie inside the picture.
    std::set<QRgb> seen;
    // QRect's right() and bottom() are the last pixels inside it, hence <=: QRect(40, 80, 680,
    // 400) covers x 40 to 719 and y 80 to 479.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

// `w` has to sit somewhere below `window`, as mapTo() demands. The result also serves as pixel
// coordinates in shot()'s pictures, which are as large as the window, 760 × 580. It goes stale as
// soon as a page scrolls.
QRect inWindow(QWidget* w, QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// What the window system hands the program for the pointer at `at` in the window: the event goes
// to the deepest widget there and counts as the user's own (it propagates, and it moves the focus
// as a real one does; sendEvent would take that mark off again).
void userEvent(QWidget* window, QPoint at, const std::function<void(QWidget*, QPointF)>& send) {
    // childAt() finds nothing where the window's bare ground lies under the pointer; the window
    // itself then takes the event.
    QWidget* target = window->childAt(at);
    if (!target)
        target = window;
    send(target, QPointF(target->mapFrom(window, at)));
}

// One event with an angle of 120 per notch, the unit of a common wheel's step: -2 gives -240.
// Negative turns the wheel towards the user, which scrolls down.
void wheel(QWidget* window, QPoint at, int notches) {
    userEvent(window, at, [&](QWidget* target, QPointF local) {
        QWheelEvent e(local, QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(target, &e);
    });
}

// Target and local position are found once for both events, so the release reaches the widget that
// took the press even if the press moved something. The buttons still held are the left one at the
// press and none at the release.
void click(QWidget* window, QPoint at) {
    userEvent(window, at, [&](QWidget* target, QPointF local) {
        const QPointF global(target->mapToGlobal(local));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&press);
        qApp->notify(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&release);
        qApp->notify(target, &release);
    });
}

// Everything stored, key by key.
std::map<std::string, nlohmann::json> stored(const Defaults& d) {
    // A key without a readable value is kept as JSON null, so comparing two of these maps still
    // notices that the key is there.
    std::map<std::string, nlohmann::json> all;
    for (const auto& key : d.keys())
        all[key] = d.value(key).value_or(nullptr);
    return all;
}

// The members build on each other in this order: the settings need the defaults and the queue, the
// models need the settings, and the window needs the models. Moving one above what it uses would
// hand out an object not yet constructed.
struct SettingsWindowQtTest : ::testing::Test {
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    AppSettings settings{defaults, queue};
    FakeLoginItem loginItem;
    LaunchAtLogin launch{loginItem, defaults, false};
    TempDir tmp{"px-settings-ui"};
    CatsSettings cats{settings};
    // The login callbacks run through `launch` to the fake login item, so a test can make the
    // registration fail by setting `loginItem.failure`. `samples` is declared further down and
    // initialised later; playSample touches it only when called, after the fixture is complete.
    GeneralSettings general{{.settings = settings,
                             .loginEnabled = [this] { return launch.enabled(); },
                             .setLaunchAtLogin = [this](bool on) { return launch.set(on); },
                             .playSample = [this] { ++samples; }}};
    // The sprites folder lies in the temporary directory; opening it does nothing, and exporting
    // the templates just returns an empty result.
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
        // Set before the window is built, so it opens with three cats and the first one selected.
        // The tests compare ids with fresh calls of CatProfile::defaults(), so these ids have to
        // be the same at every call.
        settings.set(&SettingsValues::cats, CatProfile::defaults());
        window = std::make_unique<SettingsWindow>(SettingsWindow::Models{
            .settings = settings,
            .cats = cats,
            .general = general,
            .sprites = sprites,
            .spritesRoot = QString::fromStdString((tmp.path / "Sprites").string()),
        });
        window->open();
        pump(50);
    }
    // The window goes first, while the settings and models it was built from are still alive.
    void TearDown() override { window.reset(); }

    // Leaves the window on the tab it pictured. The pause lets layout and repaints settle before
    // the picture is taken; the file is kept only with PX_TEST_SHOTS, but the picture is returned
    // either way.
    QImage shot(int tab, const QString& name) {
        window->tabs()->setCurrentIndex(tab);
        pump(80);
        QImage img = window->grab().toImage();
        keepPicture(img, "settings", name);
        return img;
    }
    CatsTab& catsTab() { return *window->catsTab(); }
};

} // namespace

TEST_F(SettingsWindowQtTest, EveryTabRendersAtTheWindowSize) {
    EXPECT_EQ(window->size(), QSize(760, 580));
    EXPECT_EQ(window->windowTitle(), "Purrmanorix");
    // In tab order: these positions are the indices that shot() and setCurrentIndex() take
    // throughout the tests.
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
    // Two pixels of the same row, one 6 inside the preview's left edge and one 4 outside it: the
    // preview's ground must differ from the page around it.
    EXPECT_NE(pets.pixel(previewRect.left() + 6, previewRect.top() + 20),
              pets.pixel(previewRect.left() - 4, previewRect.top() + 20));
    // Three list rows with their pictures.
    EXPECT_EQ(catsTab().list()->count(), 3);
    // Only the top left corner moves, 4 right and 2 down, to where the first row's picture starts;
    // the check below takes a 32 × 32 square from there.
    const QRect firstRow = inWindow(catsTab().list()->viewport(), window.get()).adjusted(4, 2, 0, 0);
    EXPECT_GT(colours(pets, QRect(firstRow.topLeft(), QSize(32, 32))), 4);

    const QImage generalShot = shot(1, "general");
    EXPECT_EQ(generalShot.size(), QSize(760, 580));
    EXPECT_GT(colours(generalShot, QRect(40, 80, 680, 400)), 3);

    const QImage spritesShot = shot(2, "sprites");
    EXPECT_GT(colours(spritesShot, QRect(40, 80, 680, 400)), 3);
    shot(3, "account");
    shot(4, "vets");

    // The strip checked below is centred on 380, half the window's width: 380 - 134 = 246, and 268
    // wide it ends at x 513.
    const QImage about = shot(5, "about");
    // The three default cats in a row above the name, centred.
    EXPECT_GT(colours(about, QRect(380 - 134, 150, 268, 96)), 8);
    // The project's version, with the commit when built from a checkout.
    const std::string version = window->findChild<QLabel*>("version")->text().toStdString();
    // regex_match() wants the whole text to fit: three numbers, then in brackets either a single 0
    // or exactly twelve lower-case hex digits. "Version 1.2.3 (0)" passes, "Version 1.2.3 (abc)"
    // does not.
    EXPECT_TRUE(
        std::regex_match(version, std::regex("Version [0-9]+\\.[0-9]+\\.[0-9]+ \\((0|[0-9a-f]{12})\\)")))
        << version;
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
    // The new cat is selected at once: the editor already shows it without a click on its row.
    EXPECT_EQ(catsTab().editor()->editor().id(), settings->cats[3].id);
    auto* name = catsTab().editor()->findChild<QLineEdit*>("name");
    EXPECT_EQ(name->text(), "Katze 4");

    // Typing writes at every keystroke; the list row follows.
    name->setFocus();
    // With everything selected, the first insert() replaces the old name, so the text goes from
    // "Katze 4" to "M" to "Mo". insert() counts as a change by the program and does not emit
    // textEdited, which is why the loop emits it by hand.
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
    // The alpha of 40 is dropped: the stored text has only red, green and blue, 12, AB and 9F.
    base->pick(QColor(0x12, 0xab, 0x9f, 40));
    EXPECT_EQ(settings->cats[3].appearance.base, "#12AB9F");
    auto* activity = static_cast<TraitSlider*>(catsTab().editor()->findChild<QWidget*>("trait Aktivität"));
    auto* shyness =
        static_cast<TraitSlider*>(catsTab().editor()->findChild<QWidget*>("trait Schüchternheit"));
    ASSERT_TRUE(activity && shyness);
    // The slider counts in whole steps from 0 to TraitSlider::steps; the trait is stored as a
    // fraction, so the last step has to give exactly 1.
    activity->slider()->setValue(TraitSlider::steps);
    shyness->slider()->setValue(0);
    EXPECT_EQ(settings->cats[3].personality.activity, 1);
    EXPECT_EQ(settings->cats[3].personality.shyness, 0);
    // Dragged, a trait is where the pointer stands: a tenth of a pixel moves it by the same small
    // amount each time, finer than the slider's steps, and past the ends it is exactly 0 or 1.
    auto dragTo = [](QSlider* s, double x) {
        // The press lands in the middle of the slider, then one move goes to `x` with the left
        // button still held. Only the local position keeps the fraction of a pixel; the global one
        // is cut to whole numbers. `x` may lie outside the slider, as it does when a real drag
        // runs past the end.
        const double y = s->height() / 2.0;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(s->width() / 2.0, y),
                          QPointF(s->mapToGlobal(QPoint(s->width() / 2, int(y)))), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(s->mapToGlobal(QPoint(int(x), int(y)))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y),
                            QPointF(s->mapToGlobal(QPoint(int(x), int(y)))), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(s, &release);
    };
    QSlider* track = activity->slider();
    std::vector<double> dragged;
    // Three positions a tenth of a pixel apart, starting at 37 % of the width, away from both ends
    // so that no clamping flattens the differences.
    for (double x : {track->width() * 0.37, track->width() * 0.37 + 0.1, track->width() * 0.37 + 0.2}) {
        dragTo(track, x);
        dragged.push_back(settings->cats[3].personality.activity);
    }
    EXPECT_GT(dragged[1] - dragged[0], 0);
    // Were the trait rounded to the slider's steps, two neighbouring positions would differ by 0
    // or by at least a whole step, 1 / TraitSlider::steps. The equal differences checked next show
    // that the value follows the pointer in a straight line.
    EXPECT_LT(dragged[1] - dragged[0], 1.0 / TraitSlider::steps);
    EXPECT_NEAR(dragged[2] - dragged[1], dragged[1] - dragged[0], 1e-9);
    dragTo(track, -40);
    EXPECT_EQ(settings->cats[3].personality.activity, 0);
    dragTo(track, track->width() + 40);
    EXPECT_EQ(settings->cats[3].personality.activity, 1);
    shot(0, "cats-edited");

    // Removing asks first; "Abbrechen" keeps everything.
    std::optional<CatsSettings::Question> asked;
    // Takes the place of the question put to the user: it records what is asked and answers no.
    // The return value alone decides whether the cat goes.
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
    // After the last cat is removed the selection goes back to the first one, not to the neighbour
    // in the list, and the editor follows it.
    EXPECT_EQ(cats.selection.value(), CatProfile::defaults()[0].id);
    EXPECT_EQ(catsTab().editor()->editor().id(), CatProfile::defaults()[0].id);
}

TEST_F(SettingsWindowQtTest, LooksFromAPhotoComeBackOffTheMainThread) {
    window->tabs()->setCurrentIndex(0);
    pump(30);
    // A black cat with a white chest, as a photo turned by its camera: stored 200 × 300, shown
    // 300 × 200 once the orientation is applied.
    QImage photo(300, 200, QImage::Format_RGB32);
    // Rows 0 to 109 are nearly black and rows 110 to 199 nearly white, so the middle of the
    // picture holds both the coat and the chest.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            photo.setPixel(x, y, y < 110 ? qRgb(28, 28, 30) : qRgb(246, 246, 244));
    const QString file = QString::fromStdString((tmp.path / "tux.jpg").string());
    QImageWriter writer(file, "jpeg");
    // The writer only records the quarter turn in the file, while the pixels are turned the other
    // way before writing. A reader that ignored the mark would get 200 × 300 and fail the size
    // checks below.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(photo.transformed(QTransform().rotate(-90))));
    const auto thumb = PhotoReader::thumbnail(file.toStdString());
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 300);
    EXPECT_EQ(thumb->height(), 200);

    CatEditorView* editor = catsTab().editor();
    ASSERT_TRUE(editor);
    editor->useLooks(file.toStdString());
    // No event has been processed since useLooks(), so this and the note show the state it leaves
    // behind at once, while the analysis is under way.
    EXPECT_FALSE(editor->photoButton()->isEnabled());
    EXPECT_EQ(editor->findChild<QLabel*>("photoNote")->text(), "Schaue mir das Foto an …");
    ASSERT_TRUE(waitFor([&] { return !cats.analyzing(CatProfile::defaults()[0].id); }));
    pump(30);
    // Fetched again after the events have run, so the test does not rely on the tab still holding
    // the same editor object.
    editor = catsTab().editor();
    EXPECT_TRUE(editor->photoButton()->isEnabled());
    EXPECT_EQ(settings->cats[0].appearance.pattern, CoatPattern::tuxedo);
    const QString note = editor->findChild<QLabel*>("photoNote")->text();
    // The painted picture shows no cat, so the note names the fallback, the colours of the
    // picture's middle. Only its beginning is compared; what follows is left open.
    EXPECT_TRUE(note.startsWith("Keine Katze gefunden, Farben aus der Bildmitte: Smoking (Tuxedo) · Schwarz"))
        << note.toStdString();
    shot(0, "cats-photo");

    // A file that is no picture.
    const std::string broken = (tmp.path / "broken.jpg").string();
    // The unnamed stream is destroyed at the end of the statement, so the text is written and the
    // file closed before useLooks() opens it.
    std::ofstream(broken) << "nope";
    editor->useLooks(broken);
    ASSERT_TRUE(waitFor([&] { return !cats.analyzing(CatProfile::defaults()[0].id); }));
    pump(30);
    EXPECT_EQ(catsTab().editor()->findChild<QLabel*>("photoNote")->text(),
              "Mit diesem Bild klappt es leider nicht.");
    // The failed photo leaves the looks taken from the one before.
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
    // Greyed but still ticked: switching hunger off does not touch the setting of the bowl, which
    // is there again when hunger comes back on.
    EXPECT_TRUE(tab.toggle(&SettingsValues::catBowl)->isChecked());
    EXPECT_FALSE(tab.toggle(&SettingsValues::autoBowl)->isEnabled());
    // The pace belongs to hunger and the fountain alike: it stays open while either is on and is
    // greyed only once both are off.
    EXPECT_TRUE(tab.pacePicker()->isEnabled());
    tab.toggle(&SettingsValues::fountain)->click();
    pump(30);
    EXPECT_FALSE(tab.pacePicker()->isEnabled());

    tab.scalePicker()->setCurrentIndex(3);
    // setCurrentIndex() alone does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it. The entry at index 3 stands for a scale of 5.
    Q_EMIT tab.scalePicker()->activated(3);
    EXPECT_EQ(settings->scale, 5.0);

    // isHidden() looks at the row's own state and not at its parents, so the answer does not
    // depend on whether the page itself is showing.
    EXPECT_FALSE(tab.quietRow()->isHidden());
    tab.toggle(&SettingsValues::quietHours)->click();
    pump(30);
    EXPECT_TRUE(tab.quietRow()->isHidden());

    // The login switch shows what is registered; a failure says why in red and the switch stays off.
    loginItem.failure = Error{"LoginItem", 1, "Kein Autostart-Ordner"};
    tab.loginSwitch()->click();
    pump(30);
    // The click had turned the switch on; after the failed registration it goes back to what the
    // login item reports. The message below carries the error's own text between a fixed beginning
    // and a hint.
    EXPECT_FALSE(tab.loginSwitch()->isChecked());
    EXPECT_FALSE(tab.loginError()->isHidden());
    EXPECT_EQ(tab.loginError()->text(),
              "Ging nicht: Kein Autostart-Ordner – ist der Autostart-Ordner beschreibbar?");
    loginItem.failure.reset();
    // A second try that succeeds also takes the earlier error away.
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
    // The tiles carry their variant's id as object name.
    auto* tile = window->findChild<QAbstractButton*>(QString::fromStdString(variants.back().id));
    ASSERT_TRUE(tile);
    tile->click();
    pump(30);
    // The id may land in the bowl's or the fountain's style; either one counts as stored.
    EXPECT_TRUE(settings->catBowlStyle == variants.back().id ||
                settings->fountainStyle == variants.back().id);
    shot(1, "general-greyed");
    // The whole form, as far as it scrolls.
    auto* form = window->generalTab()->findChild<QScrollArea*>();
    ASSERT_TRUE(form);
    // Grabbing the widget inside the scroll area, not the area itself, also draws the parts out of
    // view.
    keepPicture(form->widget()->grab().toImage(), "settings", "general-form");
}

TEST_F(SettingsWindowQtTest, TheWheelScrollsPagesAndChangesNoValueUntilAControlIsClicked) {
    // A widget has the keyboard focus only in the active window; the hasFocus() check further down
    // depends on this.
    QApplication::setActiveWindow(window.get());
    // Writes still waiting from SetUp() go out first; otherwise they would show up later as a
    // difference in what is stored.
    settings.flush();
    const SettingsValues before = settings.values();
    const auto storedBefore = stored(defaults);
    // The pointer passes over every part of every tab while the wheel turns, down and back up.
    for (int tab = 0; tab < window->tabs()->count(); ++tab) {
        // At 760 × 580 the grid has 26 rows (y 60 to 560) and 20 columns (x 24 to 708), so 520
        // events each way. Turning down first brings the lower part of a long page under the
        // pointer as well.
        window->tabs()->setCurrentIndex(tab);
        pump(30);
        for (int notches : {-1, 1})
            for (int y = 60; y < SettingsWindow::height - 10; y += 20)
                for (int x = 24; x < SettingsWindow::width - 24; x += 36)
                    wheel(window.get(), QPoint(x, y), notches);
        pump(30);
        // Compared after each tab, so a failure names the tab whose control took the wheel.
        EXPECT_TRUE(settings.values() == before) << "tab " << tab;
    }
    // Flushed again, so that a write still pending is seen in the comparison too.
    settings.flush();
    EXPECT_TRUE(stored(defaults) == storedBefore);

    // Over the volume slider the wheel scrolls the page instead.
    window->tabs()->setCurrentIndex(1);
    pump(30);
    auto* form = window->generalTab()->findChild<QScrollArea*>();
    auto* volume = window->findChild<QSlider*>("volume");
    ASSERT_TRUE(form && volume);
    // From the top, the page then scrolls just far enough to show the slider with 120 pixels to
    // spare, the same starting point whatever the loop above left behind.
    form->verticalScrollBar()->setValue(0);
    form->ensureWidgetVisible(volume, 0, 120);
    pump(30);
    const int scrolled = form->verticalScrollBar()->value();
    // Worked out after the scrolling, since the slider's place in the window moves with the page.
    const QPoint onVolume = inWindow(volume, window.get()).center();
    wheel(window.get(), onVolume, -2);
    pump(30);
    EXPECT_GT(form->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(settings->soundVolume, before.soundVolume);

    // Clicked into, the slider takes the wheel.
    form->ensureWidgetVisible(volume, 0, 120);
    pump(30);
    // The wheel has moved the page since `onVolume` was taken, so the place is worked out anew.
    const QRect slider = inWindow(volume, window.get());
    // The click may itself move the slider, so the volume to compare with is read after it.
    const double clicked = [&] {
        click(window.get(), slider.center());
        pump(30);
        return settings->soundVolume;
    }();
    ASSERT_TRUE(volume->hasFocus());
    const int page = form->verticalScrollBar()->value();
    wheel(window.get(), slider.center(), -3);
    pump(30);
    EXPECT_NE(settings->soundVolume, clicked);
    // The slider has to use up the wheel's event; passed on to its parents, it would scroll the
    // page as well.
    EXPECT_EQ(form->verticalScrollBar()->value(), page);
}

// Opens a modal dialog with `open`, and once the dialog is up, pictures it into `name`, gathers the
// texts of its labels and buttons (without their shortcut marks) and closes it.
QStringList dialogTexts(const std::function<void()>& open, const QString& name) {
    QStringList texts;
    QTimer watch;
    watch.setInterval(20);
    // A modal dialog keeps `open` from returning, so the work is done by a timer that runs in the
    // dialog's own event loop.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Not up yet: the next tick, 20 ms later, looks again.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before pump(), which processes events and would otherwise let the timer call
        // this function again while it is still running.
        watch.stop();
        pump(50);
        keepPicture(dialog->grab().toImage(), "settings", name);
        for (auto* l : dialog->findChildren<QLabel*>())
            if (l->isVisible())
                texts << l->text().remove('&');
        for (auto* b : dialog->findChildren<QAbstractButton*>())
            if (b->isVisible())
                texts << b->text().remove('&');
        // Ends the dialog without a choice, and with it the wait inside `open`.
        dialog->reject();
    });
    // Started before `open`, which does not come back until the dialog is closed. If no dialog
    // appears, the list stays empty.
    watch.start();
    open();
    return texts;
}

TEST_F(SettingsWindowQtTest, ThePhotoPickerAndTheColourDialogSpeakGerman) {
    // Installed before either dialog is made, so that their texts are looked up in German from the
    // start.
    QtGerman::install();
    window->tabs()->setCurrentIndex(0);
    pump(30);
    CatEditorView* editor = catsTab().editor();
    ASSERT_TRUE(editor);

    const QStringList file = dialogTexts([&] { editor->photoButton()->click(); }, "dialog-file");
    // An empty list would pass every check for missing English words below, so it has to be ruled
    // out first.
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.contains("Übernehmen")) << file.join(" | ").toStdString();
    EXPECT_TRUE(file.contains("Abbrechen")) << file.join(" | ").toStdString();
    for (const char* english : {"Look in:", "File name:", "Files of type:", "Cancel"})
        EXPECT_FALSE(file.contains(english)) << english;

    auto* base = static_cast<HexColorPicker*>(editor->findChild<QWidget*>("colour Fell"));
    ASSERT_TRUE(base);
    const QStringList colour = dialogTexts([&] { base->well()->click(); }, "dialog-colour");
    ASSERT_FALSE(colour.isEmpty());
    EXPECT_TRUE(colour.contains("Abbrechen")) << colour.join(" | ").toStdString();
    for (const char* english : {"Basic colors", "Custom colors", "Pick Screen Color", "Cancel", "Hue:"})
        EXPECT_FALSE(colour.contains(english)) << english;
    // Nothing was picked.
    EXPECT_EQ(settings->cats[0].appearance, CatProfile::defaults()[0].appearance);
}

TEST_F(SettingsWindowQtTest, TheGeneralTabFitsItsSnapshotFrameTipsIncluded) {
    // The quiet hours' row shown too: the tallest the tab gets.
    ASSERT_TRUE(settings->quietHours);
    // A tab of its own on the same model, outside the window, so it can be given the picture's
    // height instead of the window's.
    GeneralTab alone(general);
    alone.setAttribute(Qt::WA_DontShowOnScreen);
    alone.setFixedSize(728, 1560);
    alone.show();
    pump(80);
    auto* form = alone.findChild<QScrollArea*>();
    ASSERT_TRUE(form);
    // The scroll bar's range is what the form has beyond the visible part; 0 means that all of it
    // fits.
    EXPECT_EQ(form->verticalScrollBar()->maximum(), 0) << "the form is taller than the picture";
    keepPicture(alone.grab().toImage(), "settings", "general-snapshot");
    // The last tip ends inside the picture.
    QLabel* lastTip = nullptr;
    // The tip is recognised by how its text begins.
    for (auto* l : alone.findChildren<QLabel*>())
        if (l->text().startsWith("Meeting? "))
            lastTip = l;
    ASSERT_TRUE(lastTip);
    EXPECT_LE(lastTip->mapTo(&alone, QPoint(0, lastTip->height())).y(), 1560);
    // A wrapped label can be squeezed lower than its text; heightForWidth() says how high the
    // lines are at the width it got.
    EXPECT_GE(lastTip->height(), lastTip->heightForWidth(lastTip->width()));
}

TEST_F(SettingsWindowQtTest, TheAboutTabSaysWhereUpdatesComeFromAndOffersNoSwitch) {
    window->tabs()->setCurrentIndex(5);
    pump(30);
    // Searching from the current page keeps the other tabs' check boxes and buttons out of the
    // counts below.
    QWidget* about = window->tabs()->currentWidget();
    EXPECT_TRUE(about->findChildren<QCheckBox*>().isEmpty());
    // One button: the link to the site, and no button to check for updates.
    const auto buttons = about->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->objectName(), "site");
    // Asks whether the button would show if the page did, so the state of the window above it does
    // not matter.
    EXPECT_TRUE(buttons.front()->isVisibleTo(about));
    EXPECT_EQ(buttons.front()->text().toStdString(), "Purrmanorix.app");
    auto* updates = about->findChild<QLabel*>("updates");
    ASSERT_TRUE(updates);
    EXPECT_EQ(updates->text(), "Updates kommen mit dem installierten Paket oder mit dem Quelltext.");
    // Shown whole: as high as its lines need at its width.
    EXPECT_GE(
        updates->contentsRect().height(),
        QFontMetrics(updates->font())
            .boundingRect(updates->contentsRect(), int(Qt::TextWordWrap | Qt::AlignHCenter), updates->text())
            .height());
}

} // namespace px::test::settingswindow
