/*
 * Keeps a live copy of two desktop settings, the colour scheme and whether animations run, read
 * over D-Bus. The Listener first subscribes to change signals and then asks for the current
 * values. Answers and signals meet in take(), which passes a value to the owner's setters, and
 * these emit changed only when something really differs. All of it happens on the Qt event loop,
 * so a reader sees the unknown state until that loop has delivered an answer.
 */
#include "platform/qt/dbus/PortalSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>

namespace px {

namespace {

constexpr const char* service = "org.freedesktop.portal.Desktop";
constexpr const char* path = "/org/freedesktop/portal/desktop";
constexpr const char* interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* gnome = "org.gnome.desktop.interface";

// The portal's Read() wraps the value in one variant more than ReadOne() does.
QVariant unwrap(QVariant v) {
    // Peels as many layers as there are: a value wrapped twice and one wrapped once both end as
    // the plain value, so callers need not know which form arrived.
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

class PortalSettings::Listener final : public QObject {
    Q_OBJECT
  public:
    Listener(PortalSettings& owner, const std::string& address)
        : owner_(owner),
          bus_(address.empty()
                   ? QDBusConnection::sessionBus()
                   : QDBusConnection::connectToBus(QString::fromStdString(address),
                                                   "px-portal-" + QString::fromStdString(address))) {
        // Without a bus nothing is asked and the owner keeps its initial unknown values.
        if (!bus_.isConnected())
            return;
        // A slot taking the whole message: one with the typed arguments is not accepted by the bus.
        bus_.connect(service, path, interface, "SettingChanged", this, SLOT(settingChanged(QDBusMessage)));
        // Asked after subscribing, so a change made while the question is under way still arrives
        // as a signal.
        ask(appearance, "color-scheme");
        ask(gnome, "enable-animations");
    }

  public Q_SLOTS:
    // (namespace, key, value)
    void settingChanged(const QDBusMessage& m) {
        const auto args = m.arguments();
        if (args.size() == 3)
            take(args[0].toString(), args[1].toString(), unwrap(args[2]));
    }

  private:
    // Read() is what every portal version has; the answer arrives on the event loop.
    void ask(const QString& ns, const QString& key) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Read");
        call << ns << key;
        // The listener is the watcher's parent and the connection's context, so the lambda's
        // `this` cannot be used after the listener is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, ns, key](QDBusPendingCallWatcher* w) {
                    QDBusPendingReply<QDBusVariant> reply = *w;
                    if (!reply.isError())
                        take(ns, key, unwrap(reply.value().variant()));
                    w->deleteLater();
                });
    }

    // Signals come for other settings too; a namespace and key not matched here are dropped.
    void take(const QString& ns, const QString& key, const QVariant& v) {
        if (ns == appearance && key == "color-scheme") {
            bool ok = false;
            const unsigned n = v.toUInt(&ok);
            owner_.set(ok ? schemeOf(n) : Scheme::none);
        } else if (ns == gnome && key == "enable-animations" && v.metaType() == QMetaType::fromType<bool>()) {
            owner_.setAnimations(v.toBool());
        }
    }

    PortalSettings& owner_;
    QDBusConnection bus_;
};

PortalSettings& PortalSettings::shared() {
    static PortalSettings settings;
    return settings;
}

// listener_ is the last member declared, so it is built after and destroyed before the fields its
// callbacks write.
PortalSettings::PortalSettings(const std::string& busAddress)
    : listener_(std::make_unique<Listener>(*this, busAddress)) {}

PortalSettings::~PortalSettings() = default;

PortalSettings::Scheme PortalSettings::schemeOf(unsigned value) {
    switch (value) {
    case 1:
        return Scheme::dark;
    case 2:
        return Scheme::light;
    default:
        return Scheme::none;
    }
}

void PortalSettings::set(Scheme scheme) {
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    changed.emit();
}

void PortalSettings::setAnimations(bool on) {
    // An empty optional equals neither true nor false, so a first answer of false is also
    // announced.
    if (animations_ == on)
        return;
    animations_ = on;
    changed.emit();
}

} // namespace px

#include "PortalSettings.moc"
