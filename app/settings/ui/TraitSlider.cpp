#include "app/settings/ui/TraitSlider.h"

#include "app/settings/ui/SettingsLook.h"
#include "kit/core/Clamp.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

namespace px {

namespace {

// A horizontal slider whose mouse drags report the exact place on the track, between 0 and 1,
// instead of its nearest step.
class TraitTrack final : public QSlider {
  public:
    std::function<void(double)> dragged;

    TraitTrack() : QSlider(Qt::Horizontal) {}

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) {
            QSlider::mousePressEvent(e);
            return;
        }
        const QRect handle = part(QStyle::SC_SliderHandle);
        // Grabbed by the handle, the handle keeps its place under the pointer; pressed on the
        // track, the handle jumps there.
        grab_ = handle.contains(e->position().toPoint()) ? e->position().x() - handle.center().x() : 0;
        dragging_ = true;
        setSliderDown(true);
        follow(e->position().x());
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_) {
            QSlider::mouseMoveEvent(e);
            return;
        }
        follow(e->position().x());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragging_ || e->button() != Qt::LeftButton) {
            QSlider::mouseReleaseEvent(e);
            return;
        }
        follow(e->position().x());
        dragging_ = false;
        setSliderDown(false);
        e->accept();
    }

  private:
    QRect part(QStyle::SubControl which) const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, which, this);
    }

    void follow(double x) {
        const QRect groove = part(QStyle::SC_SliderGroove);
        const QRect handle = part(QStyle::SC_SliderHandle);
        // The handle's centre runs from half a handle into the groove to half a handle before its end.
        const double from = groove.left() + handle.width() / 2.0;
        const double span = std::max(1.0, double(groove.width() - handle.width()));
        const double exact = clampInto((x - grab_ - from) / span, 0, 1);
        if (dragged)
            dragged(exact);
    }

    bool dragging_ = false;
    double grab_ = 0;
};

} // namespace

TraitSlider::TraitSlider(const QString& title, const QString& low, const QString& high, QWidget* parent)
    : QWidget(parent) {
    auto* track = new TraitTrack;
    slider_ = track;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* t = SettingsLook::label(title);
    t->setFixedWidth(120);
    auto* l = SettingsLook::caption(low);
    l->setFixedWidth(80);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* h = SettingsLook::caption(high);
    h->setFixedWidth(90);
    slider_->setRange(0, steps);
    setObjectName("trait " + title);
    row->addWidget(t);
    row->addWidget(l);
    row->addWidget(slider_, 1);
    row->addWidget(h);
    track->dragged = [this](double exact) { write(exact); };
    // Keys and the wheel move the slider by its steps.
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { write(double(v) / steps); });
}

void TraitSlider::write(double value) {
    if (value == value_)
        return;
    setValue(value);
    if (changed)
        changed(value_);
}

void TraitSlider::setValue(double value) {
    value_ = clampInto(std::isfinite(value) ? value : 0, 0, 1);
    const QSignalBlocker quiet(slider_);
    slider_->setValue(int(roundedInt(value_ * steps)));
}

} // namespace px
