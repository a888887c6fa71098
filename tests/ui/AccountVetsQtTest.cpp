// The account and vets tabs rendered offscreen, each state pictured (PX_TEST_SHOTS keeps the
// pictures, in "settings"), with their sizes and a few pixels checked and the controls driven as a
// user would: the sign-in form, the household, where the pets are, the devices, the deletion request,
// and a vet search against px-service.
#include "QtApp.h"
#include "app/account/LoginModel.h"
#include "app/settings/VetRows.h"
#include "app/settings/VetSearch.h"
#include "app/settings/ui/AccountTab.h"
#include "app/settings/ui/VetsTab.h"
#include "kit/api/CatSync.h"
#include "kit/api/SyncStateStore.h"
#include "kit/onboarding/OnboardingService.h"
#include "platform/fake/MemoryDefaults.h"
#include "tests/common/PresenceSourceFake.h"
#include "tests/common/TempDir.h"
#include "tests/kit/PresenceFakes.h"
#include "tests/service/ServiceProcess.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace px::test::accountvets {
namespace {

// Answers the household with what it holds, on the main queue; `fail` makes the writes fail.
struct HouseholdFake final : OnboardingService {
    MainQueue& queue;
    OnboardingStatus state;
    bool fail = false;
    explicit HouseholdFake(MainQueue& q) : queue(q) {}
    void status(Done done) override {
        queue.post([done, s = state] { done(s); });
    }
    void setHousehold(Household h, Done done) override {
        if (fail)
            return queue.post([done] { done(std::unexpected(APIError{"Keine Verbindung", 0})); });
        state.household = h;
        queue.post([done, s = state] { done(s); });
    }
    void complete(Done done) override {
        queue.post([done, s = state] { done(s); });
    }
};

// Pixels of the error red in a part of the picture.
int reddish(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
                ++n;
        }
    return n;
}

QRect inside(QWidget* w, QWidget* top) {
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

// Renders `w` (after the event loop had a moment); PX_TEST_SHOTS keeps the picture.
QImage render(QWidget* w, const QString& name) {
    pump(60);
    QImage img = w->grab().toImage();
    keepPicture(img, "settings", name);
    return img;
}

struct AccountTabQtTest : ::testing::Test {
    SessionFake fake;
    PresenceSourceFake presence;
    HouseholdFake household{fake.queue};
    CatSync sync{*fake.session, SyncStateStore(fake.storage), fake.queue, fake.background, fake.clock, {}};
    DeleteAccountModel::TestSwitch deleteSwitch;
    std::vector<std::string> opened;
    std::unique_ptr<AccountTab> tab;

    void SetUp() override { qtApp(); }
    // The tab's parts from the fixture's fakes, links recorded in `opened`.
    AccountTab::Parts parts() {
        return AccountTab::Parts{
            .session = *fake.session,
            .sync = sync,
            .household = household,
            .clock = fake.clock,
            .deleteSwitch = deleteSwitch,
            .openURL = [this](const std::string& url) { opened.push_back(url); },
        };
    }
    void show(AccountTab::Parts p) {
        tab = std::make_unique<AccountTab>(std::move(p));
        tab->resize(728, 520);
        tab->show();
        settle();
    }
    void make(PresenceSource* source) {
        auto p = parts();
        p.presence = source;
        p.zone = TimeZone::utc();
        show(std::move(p));
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            pump(20);
            fake.settle();
        }
    }
};

TEST_F(AccountTabQtTest, SignedInSectionsRender) {
    ASSERT_TRUE(fake.session->isSignedIn());
    make(&presence);
    QImage img = render(tab.get(), "account-signed-in");
    EXPECT_EQ(img.size(), QSize(728, 520) * img.devicePixelRatio());

    auto* email = tab->findChild<QLabel*>("accountEmail");
    ASSERT_TRUE(email);
    EXPECT_EQ(email->text(), "a@b.de");
    EXPECT_EQ(email->textFormat(), Qt::PlainText);

    // The household: cats, the preset, ticked and held; dogs ticked writes both.
    auto* cats = tab->findChild<QCheckBox*>("householdCats");
    auto* dogs = tab->findChild<QCheckBox*>("householdDogs");
    ASSERT_TRUE(cats && dogs);
    EXPECT_TRUE(cats->isChecked());
    EXPECT_FALSE(cats->isEnabled());
    // Each box shows its species' little figure, 26 × 26: a cat and a dog, drawn.
    const auto figure = [](QCheckBox* box) { return box->icon().pixmap(box->iconSize()).toImage(); };
    EXPECT_EQ(cats->iconSize(), QSize(26, 26));
    for (QCheckBox* box : {cats, dogs}) {
        const QImage f = figure(box);
        int drawn = 0;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                drawn += qAlpha(f.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 80) << box->objectName().toStdString();
    }
    EXPECT_NE(figure(cats), figure(dogs));
    dogs->click();
    settle();
    EXPECT_EQ(household.state.household, Household::both);
    EXPECT_TRUE(cats->isEnabled());
    // A failed write takes the tick back and shows why in red.
    household.fail = true;
    cats->click();
    settle();
    EXPECT_TRUE(cats->isChecked());
    auto* section = tab->findChild<QWidget*>("household");
    ASSERT_TRUE(section);
    img = render(section, "account-household-failed");
    EXPECT_GT(reddish(img, img.rect()), 20);

    // The pets: a button each, the one here says "Wegschicken".
    auto* places = tab->findChild<QWidget*>("petPlaces");
    ASSERT_TRUE(places);
    int sendAway = 0, call = 0;
    for (auto* b : places->findChildren<QPushButton*>())
        (b->objectName() == "sendAway" ? sendAway : call) += 1;
    EXPECT_EQ(sendAway, 1);
    EXPECT_EQ(call, 3);
    render(places, "account-pet-places");
    auto* devices = tab->findChild<QWidget*>("devices");
    ASSERT_TRUE(devices);
    render(devices, "account-devices");
    QStringList texts;
    for (auto* l : devices->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("kein Tier"));
    EXPECT_TRUE(texts.contains("Dieses Gerät"));
    EXPECT_TRUE(texts.contains("wird gerade benutzt"));
    // A long device name gives way: it ends in "…", and the row's other texts stay whole on one line.
    presence.deviceList[0].name = "Werkbank im Arbeitszimmer unterm Dach gleich neben dem großen Fenster";
    presence.changedSignal.emit();
    settle();
    render(devices, "account-devices-long-name");
    QLabel* longName = nullptr;
    for (auto* l : devices->findChildren<QLabel*>("deviceRowName"))
        if (l->text().startsWith("Werkbank im"))
            longName = l;
    ASSERT_TRUE(longName);
    EXPECT_LT(longName->width(), longName->sizeHint().width());
    EXPECT_GT(longName->width(), 40);
    for (auto* l : devices->findChildren<QLabel*>()) {
        if (l == longName || !l->isVisible() || l->wordWrap())
            continue;
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString() << " is cut";
    }
    for (const QString& whole : {QString("Dieses Gerät"), QString("wird gerade benutzt")}) {
        auto labels = devices->findChildren<QLabel*>();
        auto it = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == whole; });
        ASSERT_NE(it, labels.end());
        EXPECT_LE((*it)->height(), 2 * (*it)->fontMetrics().height() - 2) << whole.toStdString();
    }

    // Offline: the red line under the pets, and every pet button off.
    presence.goOffline();
    settle();
    img = render(places, "account-pet-places-offline");
    EXPECT_GT(reddish(img, img.rect()), 20);
    for (auto* b : places->findChildren<QPushButton*>())
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();

    // The service on this computer has no site: no health-record page to open, and the text says
    // where the account is, not the loopback address.
    EXPECT_FALSE(tab->findChild<QPushButton*>("openHealth"));
    EXPECT_FALSE(tab->findChild<QPushButton*>("deletionInfo")->isVisibleTo(tab.get()));
    QStringList all;
    for (auto* l : tab->findChildren<QLabel*>())
        all << l->text();
    const QString text = all.join("\n");
    EXPECT_TRUE(text.contains("in deinem Konto auf diesem Computer")) << text.toStdString();
    for (const char* untrue : {"127.0.0.1", "purrmanorix.app", "Erinnerungen per E-Mail", "Website"})
        EXPECT_FALSE(text.contains(untrue)) << untrue;
}

// Against a service elsewhere the tab speaks of its site: the health record opens its "konto/"
// page, and the signed-out page links the privacy statement.
TEST_F(AccountTabQtTest, AServiceElsewhereOffersItsSite) {
    APIClient client{"https://konto.example", std::string("token-1")};
    AccountSession session(client, fake.storage, fake.queue, fake.background, fake.clock);
    session.restore();
    ASSERT_TRUE(session.isSignedIn());
    CatSync remoteSync{session, SyncStateStore(fake.storage), fake.queue, fake.background, fake.clock, {}};
    AccountTab remote(AccountTab::Parts{
        .session = session,
        .sync = remoteSync,
        .household = household,
        .clock = fake.clock,
        .deleteSwitch = deleteSwitch,
        .openURL = [this](const std::string& url) { opened.push_back(url); },
    });
    remote.resize(728, 520);
    remote.show();
    settle();
    auto* health = remote.findChild<QPushButton*>("openHealth");
    ASSERT_TRUE(health);
    health->click();
    auto* deletionInfo = remote.findChild<QPushButton*>("deletionInfo");
    ASSERT_TRUE(deletionInfo && deletionInfo->isVisibleTo(&remote));
    deletionInfo->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://konto.example/konto/",
                                                "https://konto.example/konto/loeschen/"}));
    QStringList all;
    for (auto* l : remote.findChildren<QLabel*>())
        all << l->text();
    EXPECT_TRUE(all.join("\n").contains("in deinem Konto auf konto.example")) << all.join("\n").toStdString();
    bool privacy = false;
    for (auto* b : remote.findChildren<QPushButton*>())
        privacy |= b->text() == "Datenschutzerklärung";
    EXPECT_TRUE(privacy);
}

// Without a keychain a sign-in lasts this run only: the tab says so, signed in and signed out.
TEST_F(AccountTabQtTest, TheKeychainNoticeShowsOnBothPages) {
    std::optional<std::string> notice;
    Signal<> storageChanged;
    auto p = parts();
    p.storageNotice = [&notice] { return notice; };
    p.storageChanged = &storageChanged;
    show(std::move(p));
    auto shown = [&] {
        QStringList texts;
        for (auto* l : tab->findChildren<QLabel*>("storageNotice"))
            if (l->isVisible())
                texts << l->text();
        return texts;
    };
    EXPECT_TRUE(shown().isEmpty());
    notice = "Der Schlüsselbund ist nicht erreichbar. Die Anmeldung gilt nur, bis Purrmanorix beendet wird.";
    storageChanged.emit();
    settle();
    EXPECT_EQ(shown(), QStringList{QString::fromStdString(*notice)});
    render(tab.get(), "account-signed-in-no-keychain");
    fake.signOut();
    settle();
    ASSERT_TRUE(tab->findChild<QLineEdit*>("loginEmail")->isVisible());
    EXPECT_EQ(shown(), QStringList{QString::fromStdString(*notice)});
    render(tab.get(), "account-signed-out-no-keychain");
}

TEST_F(AccountTabQtTest, ATickInTheHouseholdLeavesThePageWhereItIs) {
    // No pet to call or send away: the next field after the household is the device's name.
    presence.rows.clear();
    make(&presence);
    QApplication::setActiveWindow(tab.get());
    auto* dogs = tab->findChild<QCheckBox*>("householdDogs");
    auto* name = tab->findChild<QLineEdit*>("deviceName");
    auto* scroll = tab->findChild<QScrollArea*>();
    ASSERT_TRUE(dogs && name && scroll);
    // The household in view at the top of the page, the device's name further down.
    const int before = scroll->verticalScrollBar()->value();
    // A click as the user's: its press gives the box the focus.
    const QPointF at(8, dogs->height() / 2.0);
    for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                 std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent e(type, at, dogs->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(dogs, &e);
    }
    pump(30); // the tick is being saved: the box is grey
    EXPECT_FALSE(dogs->isEnabled());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before) << "the page jumped";
    EXPECT_FALSE(name->hasFocus());
    EXPECT_FALSE(name->hasSelectedText());
    auto* section = tab->findChild<QWidget*>("household");
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->isAncestorOf(QApplication::focusWidget())) << "the focus left the household";
    settle(); // saved
    EXPECT_EQ(household.state.household, Household::both);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before);
    EXPECT_FALSE(name->hasSelectedText());
    EXPECT_TRUE(dogs->hasFocus()) << "the box has its focus back";
}

TEST_F(AccountTabQtTest, DeletionStatesRender) {
    make(nullptr);
    auto* section = tab->findChild<QWidget*>("deleteAccount");
    ASSERT_TRUE(section);
    auto* request = tab->findChild<QPushButton*>("deleteAccountButton");
    ASSERT_TRUE(request && request->isVisible() && request->isEnabled());
    render(section, "account-delete");

    // "Konto löschen" only asks.
    request->click();
    settle();
    auto* question = tab->findChild<QMessageBox*>("deletionQuestion");
    ASSERT_TRUE(question);
    EXPECT_TRUE(tab->deleting().asking());
    EXPECT_TRUE(question->text().contains("a@b.de"));
    keepPicture(question->grab().toImage(), "settings", "account-delete-question");
    // The service here answers nothing: confirming shows the failure in red.
    tab->findChild<QAbstractButton*>("deletionSend")->click();
    settle();
    EXPECT_FALSE(tab->deleting().asking());
    EXPECT_TRUE(tab->deleting().failed());
    QImage img = render(section, "account-delete-failed");
    EXPECT_GT(reddish(img, img.rect()), 20);

    // Offline: both buttons off, "Keine Verbindung" beside them, the link still there.
    tab->deleting().setOnline(false);
    settle();
    EXPECT_FALSE(request->isEnabled());
    render(section, "account-delete-offline");

    // Signing out switches to the form and clears the section.
    tab->findChild<QPushButton*>("signOut")->click();
    settle();
    EXPECT_FALSE(tab->deleting().message());
    auto* form = tab->findChild<QWidget*>("loginForm");
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
}

TEST(AccountFormQtTest, SignInThroughTheForm) {
    qtApp();
    TempDir dir{"px-account-ui"};
    ServiceProcess service{dir.path / "service.sqlite"};
    ASSERT_TRUE(service.running());
    std::map<std::string, nlohmann::json> stored;
    AccountSession::Storage storage{[&](const std::string& key) -> std::optional<nlohmann::json> {
                                        auto it = stored.find(key);
                                        return it == stored.end() ? std::nullopt : std::optional(it->second);
                                    },
                                    [&](const std::string& key, std::optional<nlohmann::json> v) {
                                        if (v)
                                            stored[key] = *v;
                                        else
                                            stored.erase(key);
                                    }};
    APIClient client(service.base(), std::nullopt);
    VirtualMainQueue queue;
    InlineBackground background;
    FakeWallClock clock;
    AccountSession session(client, storage, queue, background, clock);
    session.restore();
    HouseholdFake household{queue};
    CatSync sync{session, SyncStateStore(storage), queue, background, clock, {}};
    DeleteAccountModel::TestSwitch deleteSwitch;
    AccountTab tab(AccountTab::Parts{.session = session,
                                     .sync = sync,
                                     .household = household,
                                     .clock = clock,
                                     .deleteSwitch = deleteSwitch,
                                     .openURL = [](const std::string&) {}});
    tab.resize(728, 520);
    tab.show();
    auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            pump(20);
            queue.runPending();
        }
    };
    settle();
    auto* field = tab.findChild<QLineEdit*>("loginEmail");
    ASSERT_TRUE(field && field->isVisible());
    QImage img = render(&tab, "account-signed-out");
    EXPECT_EQ(img.size(), QSize(728, 520) * img.devicePixelRatio());

    // Return without "@": the red line, still the address step.
    field->setText("katze.example.org");
    Q_EMIT field->textEdited(field->text());
    Q_EMIT field->returnPressed();
    settle();
    auto* message = tab.findChild<QLabel*>("loginMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Bitte gib deine E-Mail-Adresse ein.");
    img = render(&tab, "account-signed-out-error");
    EXPECT_GT(reddish(img, inside(message, &tab)), 20);

    // The code step names the address as typed.
    field->setText(" katze@example.org ");
    Q_EMIT field->textEdited(field->text());
    tab.findChild<QPushButton*>("sendCode")->click();
    settle();
    ASSERT_EQ(tab.login().step(), LoginModel::Step::code);
    EXPECT_FALSE(message->isVisible());
    auto* code = tab.findChild<QLineEdit*>("loginCode");
    ASSERT_TRUE(code && code->isVisible());
    render(&tab, "account-code");
    bool named = false;
    for (auto* l : tab.findChildren<QLabel*>())
        named |= l->isVisible() &&
                 l->text() == "Wir haben einen Code an  katze@example.org  geschickt. Er gilt 15 Minuten.";
    EXPECT_TRUE(named);

    // A pasted text keeps its six digits and is checked at once.
    ASSERT_TRUE(tab.login().devCode());
    code->setText(QString::fromStdString("Code: " + tab.login().devCode()->substr(0, 3) + "-" +
                                         tab.login().devCode()->substr(3) + "!"));
    settle();
    EXPECT_TRUE(session.isSignedIn());
    auto* email = tab.findChild<QLabel*>("accountEmail");
    ASSERT_TRUE(email);
    EXPECT_EQ(email->text(), "katze@example.org");
    render(&tab, "account-after-sign-in");
}

TEST(VetsTabQtTest, SearchesAndRendersPractices) {
    qtApp();
    TempDir dir{"px-vets-ui"};
    ServiceProcess service{dir.path / "service.sqlite"};
    ASSERT_TRUE(service.running());
    MemoryDefaults defaults;
    defaults.set(VetSearch::queryKey, "hamburg");
    APIClient client(service.base(), std::nullopt);
    VirtualMainQueue queue;
    InlineBackground background;
    VetSearch search(defaults, client, background, queue);
    std::vector<std::string> opened;
    VetsTab tab(search, [&](const std::string& url) { opened.push_back(url); });
    tab.resize(728, 520);
    // Before the first search: what to do, and no empty list.
    {
        MemoryDefaults fresh;
        VetSearch none(fresh, client, background, queue);
        VetsTab first(none, [](const std::string&) {});
        first.resize(728, 520);
        first.show();
        pump(30);
        auto* hint = first.findChild<QLabel*>("vetHint");
        ASSERT_TRUE(hint);
        EXPECT_TRUE(hint->isVisible());
        EXPECT_EQ(hint->text().toStdString(), VetRows::startHint);
        EXPECT_FALSE(first.findChild<QWidget*>("vetList")->isVisible());
        render(&first, "vets-first");
    }
    tab.show(); // the remembered text is searched at once
    pump(30);
    queue.runPending();
    pump(60);
    ASSERT_EQ(search.results().size(), 3u);
    auto rows = tab.findChildren<QWidget*>("vetRow");
    EXPECT_EQ(rows.size(), 3);
    QImage img = render(&tab, "vets-hamburg");
    EXPECT_EQ(img.size(), QSize(728, 520) * img.devicePixelRatio());
    // The emergency practice's badge: a pale red capsule.
    int pale = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 200 && c.green() < 235 && c.blue() > 195 && c.blue() < 235)
                ++pale;
        }
    EXPECT_GT(pale, 40);

    auto* map = rows.front()->findChild<QPushButton*>("map");
    ASSERT_TRUE(map);
    map->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened.front().starts_with("https://www.openstreetmap.org/?mlat=")) << opened.front();

    // Text from the directory stays text: an "&" in the phone field is no shortcut mark.
    VetPractice odd;
    odd.name = "<b>Praxis</b> & Co";
    odd.phone = "030 12 & 34";
    VetRow row(odd, [](const std::string&) {});
    auto* callButton = row.findChild<QPushButton*>("call");
    ASSERT_TRUE(callButton);
    EXPECT_EQ(callButton->text(), "Anrufen: 030 12 && 34");
    for (auto* l : row.findChildren<QLabel*>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText);

    // Busy: "Sucht …", the button off.
    auto* button = tab.findChild<QPushButton*>("vetSearch");
    ASSERT_TRUE(button);
    search.setQuery("Samtpfote");
    search.search();
    pump(30);
    EXPECT_EQ(button->text(), "Sucht …");
    EXPECT_FALSE(button->isEnabled());
    queue.runPending();
    pump(30);
    EXPECT_EQ(button->text(), "Suchen");
    render(&tab, "vets-one");

    // Nothing found: the hint in the message line.
    search.setQuery("Rathausplatz 99999");
    search.search();
    queue.runPending();
    pump(30);
    auto* message = tab.findChild<QLabel*>("vetMessage");
    ASSERT_TRUE(message && message->isVisible());
    EXPECT_EQ(message->text().toStdString(), VetSearch::nothingFound);
    EXPECT_TRUE(tab.findChild<QLabel*>("vetHint")->text().isEmpty()) << "the message line speaks alone";
    render(&tab, "vets-nothing");
}

} // namespace
} // namespace px::test::accountvets
