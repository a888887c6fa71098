// The desktop's look as the settings portal tells it, against a portal of the test's own on a
// private bus.
#include "platform/qt/dbus/PortalSettings.h"
#include "tests/common/PrivateSession.h"
#include "tests/common/TempDir.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <map>

namespace px::test::portal {
namespace {

// A settings portal: answers Read() with the values it holds, wrapped twice as the real one does.
class FakePortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
  public:
    // Keyed by namespace and key. A test fills this in before it makes its PortalSettings, or goes
    // through change() afterwards. The values are held plain; Read() does the wrapping.
    std::map<std::pair<QString, QString>, QVariant> values;

  public Q_SLOTS:
    QDBusVariant Read(const QString& ns, const QString& key) {
        auto it = values.find({ns, key});
        if (it == values.end()) {
            // sendErrorReply() answers the call itself and marks the reply as delayed, so the 0
            // returned below only satisfies the signature and is never sent.
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting");
            return QDBusVariant(QVariant(0));
        }
        // A uint 1 thus travels as a variant holding a variant holding 1, and a reader has to
        // unwrap it twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(it->second)));
    }
};

// The fake portal lives on this thread, so its Read() is served only while events are processed
// here; a plain sleep would leave a call unanswered. The last done() also counts a condition met
// in the final round.
bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct Portal : ::testing::Test {
    void SetUp() override {
        qtApp();
        ASSERT_FALSE(session.address().empty()) << "no dbus-daemon";
        bus = QDBusConnection::connectToBus(QString::fromStdString(session.address()), "px-test-portal");
        ASSERT_TRUE(bus.isConnected());
        // The object goes on the bus before the service name, so whoever sees the name finds the
        // object already there.
        ASSERT_TRUE(
            bus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
    }
    void TearDown() override {
        bus.unregisterService("org.freedesktop.portal.Desktop");
        bus.unregisterObject("/org/freedesktop/portal/desktop");
        // connectToBus() hands back an existing connection of the same name, so without this the
        // next test would get the one to the finished session's bus.
        QDBusConnection::disconnectFromBus("px-test-portal");
    }
    void change(const QString& ns, const QString& key, const QVariant& value) {
        // Stored before the signal goes out, so a Read() made in response already gets the new
        // value. In the signal the value is wrapped once, not twice as in Read().
        portal.values[{ns, key}] = value;
        QDBusMessage m = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                    "org.freedesktop.portal.Settings", "SettingChanged");
        m << ns << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(m);
    }

    TempDir dir{"px-portal"};
    // Declared after `dir`, whose path it needs, and so torn down before the folder goes.
    PrivateSession session{dir.path, false};
    // QDBusConnection has no default constructor; this unconnected one holds the place until
    // SetUp() assigns the real one.
    QDBusConnection bus{"none"};
    FakePortal portal;
};

TEST_F(Portal, ColourSchemeAndAnimationsAreReadAndFollowed) {
    portal.values[{"org.freedesktop.appearance", "color-scheme"}] = QVariant(uint(1));
    portal.values[{"org.gnome.desktop.interface", "enable-animations"}] = QVariant(false);
    PortalSettings settings(session.address());
    int changes = 0;
    auto watch = settings.changed.connect([&] { ++changes; });
    ASSERT_TRUE(waitFor([&] { return settings.scheme() == PortalSettings::Scheme::dark; }));
    ASSERT_TRUE(waitFor([&] { return settings.animations().has_value(); }));
    EXPECT_FALSE(*settings.animations());
    // One change for each of the two settings. Both are counted because the answers come in only
    // while events run, after `watch` is connected.
    EXPECT_EQ(changes, 2);

    // The user switches the desktop to light, then to no preference; animations come back on.
    change("org.freedesktop.appearance", "color-scheme", QVariant(uint(2)));
    EXPECT_TRUE(waitFor([&] { return settings.scheme() == PortalSettings::Scheme::light; }));
    change("org.freedesktop.appearance", "color-scheme", QVariant(uint(0)));
    EXPECT_TRUE(waitFor([&] { return settings.scheme() == PortalSettings::Scheme::none; }));
    change("org.gnome.desktop.interface", "enable-animations", QVariant(true));
    // An empty optional compares unequal to true, so this waits for a known value.
    EXPECT_TRUE(waitFor([&] { return settings.animations() == true; }));
    // Other settings, and a value of the wrong type, change nothing.
    const int before = changes;
    change("org.gnome.desktop.interface", "font-name", QVariant(QString("Cantarell 11")));
    change("org.gnome.desktop.interface", "enable-animations", QVariant(QString("no")));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(settings.animations(), true);
}

TEST_F(Portal, WithoutAnAnswerNothingIsKnown) {
    // The portal knows neither setting; then no portal and no bus at all.
    PortalSettings settings(session.address());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(settings.scheme(), PortalSettings::Scheme::none);
    // Empty, not false: a setting the portal does not know stays distinct from animations switched
    // off.
    EXPECT_FALSE(settings.animations().has_value());
    PortalSettings nowhere("unix:path=" + (dir.path / "no-bus").string());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(nowhere.scheme(), PortalSettings::Scheme::none);
}

} // namespace
} // namespace px::test::portal

#include "PortalSettingsQtTest.moc"
