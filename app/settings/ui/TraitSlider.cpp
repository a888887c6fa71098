#include "app/settings/ui/TraitSlider.h"

#include "app/settings/ui/SettingsLook.h"
#include "kit/core/Clamp.h"

#include <QHBoxLayout>

#include <cmath>

namespace px {

TraitSlider::TraitSlider(const QString& title, const QString& low, const QString& high, QWidget* parent)
    : QWidget(parent), slider_(new QSlider(Qt::Horizontal)) {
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
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        if (changed)
            changed(double(v) / steps);
    });
}

void TraitSlider::setValue(double value) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(int(roundedInt(clampInto(value, 0, 1) * steps)));
}

double TraitSlider::value() const {
    return double(slider_->value()) / steps;
}

} // namespace px
