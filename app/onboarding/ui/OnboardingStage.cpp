/*
 * Paints the animated stage and drives it with a timer that only requests repaints. The stepping
 * happens in paintEvent(), which passes the time to the model, lets it draw through a surface
 * wrapped around the QPainter, and then adds the sign and the brand mark on top. Showing, hiding
 * and each paint decide again whether the timer runs, so reduced motion leaves a still picture. A
 * click goes to the model, whose signal fades the sign out.
 */
#include "app/onboarding/ui/OnboardingStage.h"

#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace px {

namespace {

// The stage painted by the window's painter in the window's appearance.
class PainterSurface final : public StageSurface {
  public:
    explicit PainterSurface(QPainter& p) : p_(p) {}

    void fillRect(const Rect& r, StageColor color, double opacity) override {
        p_.fillRect(QRectF(r.x, r.y, r.width, r.height), colour(color, opacity));
    }
    // Antialiasing is switched on between save and restore, so the hint and the brush do not carry
    // over to the rectangles and pictures drawn next.
    void fillEllipse(const Rect& r, StageColor color, double opacity) override {
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing, true);
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour(color, opacity));
        p_.drawEllipse(QRectF(r.x, r.y, r.width, r.height));
        p_.restore();
    }
    void image(const PixelImage& picture, const Rect& r) override {
        if (picture.width <= 0 || picture.height <= 0)
            return;
        // The QImage reads the pixels in place, so picture has to live until drawImage returns.
        // Rows are packed at four bytes a pixel, and a width of 10 gives a row of 40 bytes.
        const QImage img(reinterpret_cast<const uchar*>(picture.argb.data()), picture.width, picture.height,
                         picture.width * 4, QImage::Format_ARGB32_Premultiplied);
        // Without smoothing, enlarged pixels keep their hard edges.
        p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p_.drawImage(QRectF(r.x, r.y, r.width, r.height), img);
    }
    void symbol(std::string_view name, const Rect& r, StageColor color) override {
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing, true);
        Symbols::paint(p_, std::string(name), QRectF(r.x, r.y, r.width, r.height), colour(color, 1));
        p_.restore();
    }

  private:
    // Most roles follow the window's appearance; heart and shadow are the same in light and dark.
    static QColor colour(StageColor c, double opacity) {
        switch (c) {
        case StageColor::floor:
            return Brand::color(Brand::floor, opacity);
        case StageColor::floorEdge:
            return Brand::color(Brand::floorEdge, opacity);
        case StageColor::heart:
            return Brand::fixed(Brand::coral, opacity);
        case StageColor::device:
            return Brand::color(Brand::textSoft, opacity);
        case StageColor::paw:
            return Brand::color(Brand::accent, opacity);
        case StageColor::shadow:
            return Brand::fixed(0x000000, opacity);
        }
        // A value without a case above becomes opaque black, whatever the opacity.
        return Qt::black;
    }

    QPainter& p_;
};

} // namespace

OnboardingStage::OnboardingStage(Hooks hooks, Random& random, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), model_({random}) {
    setObjectName("onboarding-stage");
    // Qt no longer clears the background before a paint, so paintEvent() has to cover the whole
    // widget, which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_ = new QTimer(this);
    // Integer division: 1000 / 30 gives 33 ms.
    timer_->setInterval(1000 / framesPerSecond);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { update(); });
    signFade_ = new QVariantAnimation(this);
    signFade_->setDuration(300);
    signFade_->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(signFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        signOpacity_ = v.toDouble();
        update();
    });
    // The fade starts from the opacity shown now, so a click during a running fade continues from
    // there instead of jumping back to full.
    clicked_ = model_.clickedChanged.connect([this] {
        signFade_->stop();
        signFade_->setStartValue(signOpacity_);
        signFade_->setEndValue(0.0);
        signFade_->start();
    });
}

// The label is set before the comparison, because it can change while pets and scene stay equal.
// Equal pets and scene need no repaint.
void OnboardingStage::set(std::vector<StagePet> pets, StageScene scene, std::string label) {
    setAccessibleName(QString::fromStdString(label));
    if (pets == pets_ && scene == scene_)
        return;
    pets_ = std::move(pets);
    scene_ = scene;
    update();
}

bool OnboardingStage::reduced() const {
    return hooks_.reduceMotion && hooks_.reduceMotion();
}

bool OnboardingStage::animating() const {
    return timer_->isActive();
}

// Safe to repeat: a running timer is not started again, which would put off its next tick.
void OnboardingStage::startOrStop() {
    if (isVisible() && !reduced()) {
        if (!timer_->isActive())
            timer_->start();
    } else {
        timer_->stop();
    }
}

void OnboardingStage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    startOrStop();
}

void OnboardingStage::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    startOrStop();
}

// The tap is given with the same unit and size as the drawing, so the model can match it to what
// is on screen. Accepting the event keeps it from going on to the parent.
void OnboardingStage::mousePressEvent(QMouseEvent* e) {
    const QPointF at = e->position();
    model_.tap({at.x(), at.y()}, unit, {double(width()), double(height())});
    e->accept();
}

void OnboardingStage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Size size{double(width()), double(height())};
    p.fillRect(rect(), Brand::color(Brand::stage));
    PainterSurface surface(p);
    const bool still = reduced();
    model_.reduceMotion = still;
    // Without a clock there is no time to step by, so the stage shows the still picture as it does
    // with reduced motion.
    if (still || !hooks_.now) {
        model_.drawStill(pets_, scene_, surface, size, unit);
    } else {
        // The model gets the clock's time and not a count of paints, because set() and the sign's
        // fade cause paints beyond the timer's. The step comes before the draw, so the picture
        // shows the current moment.
        model_.frame(pets_, scene_, hooks_.now(), size, unit, hooks_.warmUp);
        model_.draw(surface, size, unit);
    }
    ++frames_;
    // Reduce motion may have changed since the last frame.
    startOrStop();

    // After a click the model may no longer show the sign, but it has to be painted until its fade
    // has ended.
    if (model_.showsSign() || signFade_->state() == QAbstractAnimation::Running)
        paintSign(p);

    // The brand mark at the top left.
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont name = Brand::serif(17, QFont::DemiBold);
    QFontMetricsF m(name);
    // drawText places text by its baseline, so adding the ascent puts the top of the line at 24.
    // The paw reaches from 12 above the baseline to 1 below it.
    const double baseline = 24 + m.ascent();
    Symbols::paint(p, "pawprint.fill", QRectF(26, baseline - 12, 13, 13), Brand::color(Brand::accent));
    p.setFont(name);
    p.setPen(Brand::color(Brand::text));
    p.drawText(QPointF(26 + 13 + 7, baseline), QStringLiteral("Purrmanorix"));
}

void OnboardingStage::paintSign(QPainter& p) {
    // A scene that shows the sign again on a stage never hit fades it in at once: only the first
    // hit fades it out.
    if (model_.showsSign() && signFade_->state() != QAbstractAnimation::Running)
        signOpacity_ = 1;
    if (signOpacity_ <= 0)
        return;
    QFont font = Brand::system(13, QFont::Bold);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    const QString text = QString::fromUtf8(StageModel::signText.data(), int(StageModel::signText.size()));
    QFontMetricsF m(font);
    // Leaves 10 of padding at the left and right and 5 above and below. A text 100.4 wide gives a
    // box of 101 + 20 = 121.
    const double w = std::ceil(m.horizontalAdvance(text)) + 20, h = std::ceil(m.height()) + 10;
    const double cx = width() * 0.5;
    // The sign is centred 32 * 2.5 + 28 = 108 above the line at 64 % of the height: at a height of
    // 600 that is 384 - 108 = 276. Rounding here and in the box keeps its edges on whole
    // coordinates, since they are filled without antialiasing.
    const double cy = std::round(height() * 0.64) - 32 * unit - 28;
    QRectF box(std::round(cx - w / 2), std::round(cy - h / 2), w, h);
    p.save();
    p.setOpacity(signOpacity_);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A hard pixel shadow, the card, and its 2 point border inside the edge.
    p.fillRect(box.translated(3, 3), QColor(0, 0, 0, int(0.12 * 255)));
    p.fillRect(box, Brand::color(Brand::card));
    const QColor ink = Brand::color(Brand::text);
    p.fillRect(QRectF(box.left(), box.top(), box.width(), 2), ink);
    p.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), ink);
    p.fillRect(QRectF(box.left(), box.top(), 2, box.height()), ink);
    p.fillRect(QRectF(box.right() - 2, box.top(), 2, box.height()), ink);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

} // namespace px
