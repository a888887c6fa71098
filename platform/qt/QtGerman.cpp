/*
 * Installs Qt's German catalogue in the application, trying at most once per process after an
 * application object exists.
 */
#include "platform/qt/QtGerman.h"

#include "kit/core/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace px {

void QtGerman::install() {
    static bool done = false;
    auto* app = QCoreApplication::instance();
    if (done || !app)
        return;
    // Set before loading, so a failed load is not retried and warns once.
    done = true;
    // The application owns the translator, which must outlive its installation.
    auto* translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt_de" gathers the German catalogues of Qt's modules.
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), "qt", "_", folder)) {
        log::warn("Qt's German translations are missing in " + folder.toStdString() +
                  ": its own dialogs stay English");
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

} // namespace px
