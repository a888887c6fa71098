/*
 * Paints one frame of a cat's animation, centred and scaled without smoothing. The setters store
 * what to show and ask for a repaint; paintEvent then gets its picture from image(), which looks
 * up the sprite set, picks the animation and the frame for the given second, and converts it with
 * toImage(). While the view is animated and visible, a timer requests the repaints, but the frame
 * is chosen by clock time, not by counting ticks. Dropped files go to a callback.
 */
#include "app/settings/ui/CatSpriteView.h"

#include "app/sprites/PreviewCache.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QUrl>

namespace px {

CatSpriteView::CatSpriteView(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(33);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void CatSpriteView::setProfile(const CatProfile& profile) {
    if (profile == profile_)
        return;
    profile_ = profile;
    update();
}

void CatSpriteView::setKind(AnimKind kind) {
    kind_ = kind;
    update();
}

void CatSpriteView::setAnimated(bool animated) {
    animated_ = animated;
    // A view that is not visible yet leaves the timer off here; showEvent starts it when the view
    // appears.
    if (!animated_)
        timer_.stop();
    else if (isVisible())
        timer_.start();
    update();
}

void CatSpriteView::setBackdrop(bool backdrop) {
    backdrop_ = backdrop;
    update();
}

void CatSpriteView::acceptFiles(std::function<void(const QString&)> dropped) {
    dropped_ = std::move(dropped);
    // Passing an empty function turns dropping off again.
    setAcceptDrops(bool(dropped_));
}

double CatSpriteView::now() {
    // Seconds since 2001-01-01 00:00 UTC.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

QImage CatSpriteView::toImage(const PixelCanvas& canvas) {
    QImage img(canvas.width(), canvas.height(), QImage::Format_ARGB32);
    if (img.isNull())
        return img;
    const auto words = canvas.straightARGB32();
    // Row y starts at word y * width: in a canvas 32 wide, row 2 starts at word 64.
    for (int y = 0; y < canvas.height(); ++y)
        std::copy_n(words.data() + std::size_t(y) * canvas.width(), canvas.width(),
                    reinterpret_cast<std::uint32_t*>(img.scanLine(y)));
    return img;
}

QImage CatSpriteView::image(const CatProfile& profile, AnimKind kind, double seconds) {
    const auto set = PreviewCache::shared().sprites(profile);
    if (!set)
        return {};
    const SpriteAnimation& animation = (*set)[kind];
    if (animation.frames.empty())
        return {};
    const int index = animation.frameIndex(seconds);
    // An index out of range or an empty slot gives a null image, which paintEvent takes as nothing
    // to draw.
    if (index < 0 || std::size_t(index) >= animation.frames.size() || !animation.frames[std::size_t(index)])
        return {};
    return toImage(animation.frames[std::size_t(index)]->canvas());
}

void CatSpriteView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (backdrop_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        QColor tint = palette().color(QPalette::PlaceholderText);
        tint.setAlphaF(0.12f);
        p.fillPath(path, tint);
    }
    // A still view passes second 0, so its picture does not depend on the clock.
    const QImage frame = image(profile_, kind_, animated_ ? now() : 0);
    if (frame.isNull())
        return;
    // A 32x32 frame in a 100x60 view becomes 60x60 and is drawn from x = 20, y = 0.
    QSizeF size = QSizeF(frame.size()).scaled(QSizeF(rect().size()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, frame);
}

void CatSpriteView::showEvent(QShowEvent*) {
    if (animated_)
        timer_.start();
}

void CatSpriteView::hideEvent(QHideEvent*) {
    timer_.stop();
}

void CatSpriteView::dragEnterEvent(QDragEnterEvent* event) {
    if (dropped_ && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CatSpriteView::dropEvent(QDropEvent* event) {
    const auto urls = event->mimeData()->urls();
    if (!dropped_ || urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Only the first file counts.
    if (urls.front().isLocalFile())
        dropped_(urls.front().toLocalFile());
}

} // namespace px
