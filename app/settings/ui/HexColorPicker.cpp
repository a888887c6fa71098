/*
 * Shows one colour in a small button and lets the user change it through the colour dialog. Text
 * given to setHex becomes the shown colour and repaints the button. A dialog result goes through
 * pick, which writes it as text, feeds that text back through setHex and then calls picked, so
 * setting a colour from outside does not call picked.
 */
#include "app/settings/ui/HexColorPicker.h"

#include "app/settings/CatEditor.h"
#include "app/settings/ui/SettingsLook.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>

namespace px {

HexColorPicker::HexColorPicker(const QString& title, QWidget* parent)
    : QWidget(parent), title_(title), well_(new QToolButton) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(SettingsLook::label(title));
    well_->setFixedSize(30, 22);
    well_->setIconSize(QSize(22, 14));
    setObjectName("colour " + title);
    well_->setAccessibleName(title);
    row->addWidget(well_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(well_, &QToolButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(colour_, this, title_);
        // A cancelled dialog returns an invalid colour, and the shown one stays.
        if (c.isValid())
            pick(c);
    });
    setHex("");
}

void HexColorPicker::setHex(const std::string& hex) {
    const auto rgb = HexColor::read(hex);
    colour_ = QColor(rgb[0], rgb[1], rgb[2]);
    paintWell();
}

void HexColorPicker::pick(const QColor& colour) {
    std::optional<std::array<double, 3>> rgb;
    const QColor srgb = colour.toRgb();
    if (srgb.isValid())
        rgb = std::array{double(srgb.redF()), double(srgb.greenF()), double(srgb.blueF())};
    const std::string hex = HexColor::write(rgb);
    // Shows what the text holds, not the dialog's own colour, so the well matches what is stored.
    setHex(hex);
    if (picked)
        picked(hex);
}

void HexColorPicker::paintWell() {
    QPixmap swatch(22, 14);
    swatch.fill(colour_);
    QPainter p(&swatch);
    p.setPen(QColor(0, 0, 0, 70));
    // A one-pixel outline reaches one pixel beyond the given width and height, so 21 by 13 ends on
    // the last pixels of the 22 by 14 picture.
    p.drawRect(0, 0, 21, 13);
    p.end();
    well_->setIcon(QIcon(swatch));
}

} // namespace px
