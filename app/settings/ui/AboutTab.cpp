/*
 * Builds a centred column of cats, title, version, sentence, link and update note, all fixed at
 * construction. Only the cats move: a small widget repaints itself on a timer and asks for the
 * frame that fits the current time, so it keeps no animation state of its own.
 */
#include "app/settings/ui/AboutTab.h"

#include "app/core/Updater.h"
#include "app/settings/AboutText.h"
#include "app/settings/ui/CatSpriteView.h"
#include "app/settings/ui/SettingsLook.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

namespace {

// The three default cats resting side by side, each 96 × 96, overlapping by 10.
class DefaultCats : public QWidget {
  public:
    DefaultCats() {
        // 3 * 96 - 2 * 10 = 268 wide: the cats start at 0, 86 and 172, and the last one ends at
        // 172 + 96 = 268.
        setFixedSize(3 * 96 - 2 * 10, 96);
        // 33 ms between repaints gives about 30 frames a second.
        timer_.setInterval(33);
        connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    }

  protected:
    // The timer runs just while the widget is shown, so a hidden tab costs no repaints.
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Without smoothing, enlarged pixel art keeps its hard edges.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const double t = CatSpriteView::now();
        double x = 0;
        for (const CatProfile& cat : CatProfile::defaults()) {
            const QImage frame = CatSpriteView::image(cat, AnimKind::idle, t);
            if (!frame.isNull()) {
                // The frame is fitted into the 96 × 96 cell, centred across and standing on its
                // bottom edge. A 48 × 32 frame becomes 96 × 64 and is drawn from y = 96 - 64 = 32.
                const QSizeF size = QSizeF(frame.size()).scaled(QSizeF(96, 96), Qt::KeepAspectRatio);
                p.drawImage(
                    QRectF(x + (96 - size.width()) / 2, 96 - size.height(), size.width(), size.height()),
                    frame);
            }
            // The step is taken even when a frame is null, so a missing picture leaves a gap and
            // the other cats keep their places.
            x += 96 - 10;
        }
    }

  private:
    QTimer timer_;
};

} // namespace

AboutTab::AboutTab(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    column->addStretch();
    column->addWidget(new DefaultCats, 0, Qt::AlignHCenter);
    auto* title = SettingsLook::label("Purrmanorix");
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2.1);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* version =
        SettingsLook::label(q(AboutText::versionLine(AboutText::builtVersion(), AboutText::builtNumber())));
    version->setObjectName("version");
    QPalette grey = version->palette();
    grey.setColor(QPalette::WindowText, SettingsLook::secondary());
    version->setPalette(grey);
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addWidget(SettingsLook::label(
                          "Nelo, Trixa und Wumbi: drei kleine Pixel-Katzen, die auf deinem Computer wohnen."),
                      0, Qt::AlignHCenter);
    auto* link = new QPushButton(q(AboutText::siteLabel(Updater::website)));
    link->setObjectName("site");
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QPalette linkColour = link->palette();
    linkColour.setColor(QPalette::ButtonText, link->palette().color(QPalette::Link));
    link->setPalette(linkColour);
    connect(link, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(q(AboutText::siteURL(Updater::website)))); });
    column->addWidget(link, 0, Qt::AlignHCenter);

    auto* updates = SettingsLook::note(q(AboutText::updates));
    updates->setObjectName("updates");
    updates->setAlignment(Qt::AlignHCenter);
    updates->setContentsMargins(0, 6, 0, 0);
    // The whole width: a wrapping label given only its own narrow width gets the height of one
    // line less than its text needs.
    column->addWidget(updates);
    column->addStretch();
}

} // namespace px
