/*
 * Calls ShowItems over D-Bus without blocking and reports the outcome through done: at once with
 * false when the bus is not connected, otherwise from the event loop when the reply, an error or
 * the time-out arrives.
 */
#include "platform/qt/dbus/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

namespace px::FileManager {

void showItem(const std::filesystem::path& file, std::function<void(bool)> done, const std::string& busAddress) {
    QDBusConnection bus = busAddress.empty()
                              ? QDBusConnection::sessionBus()
                              : QDBusConnection::connectToBus(QString::fromStdString(busAddress), "px-file-manager");
    if (!bus.isConnected()) {
        if (done)
            done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    // The watcher has no parent, so it deletes itself after finishing. No reply within 5000 ms
    // counts as an error, and done gets false.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, done = std::move(done)] {
        const bool shown = !watcher->isError();
        // Deferred, as the watcher is still emitting its signal here.
        watcher->deleteLater();
        if (done)
            done(shown);
    });
}

} // namespace px::FileManager
