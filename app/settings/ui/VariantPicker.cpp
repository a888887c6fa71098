/*
 * Shows the variants of one kind of prop as a row of picture tiles and reports the id of a clicked
 * one. Tiles are not updated in place: the constructor and each new selection go through
 * rebuild(), which deletes the row and makes it again from the list VariantTiles gives. A click
 * leaves the stored selection alone and calls chose; the highlight moves once setSelection() is
 * called with the new id.
 */
#include "app/settings/ui/VariantPicker.h"

#include "app/settings/VariantTiles.h"
#include "app/settings/ui/CatSpriteView.h"
#include "app/settings/ui/SettingsLook.h"
#include "kit/props/PropArt.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

namespace {

// The still picture of a prop art: the fountain's second frame (it runs), a bowl's last (full).
QImage variantImage(const std::string& file) {
    const auto& frames = PropArt::frames(file);
    if (frames.empty())
        return {};
    // With four frames a bowl shows index 3 and a fountain index 1; a fountain with a single frame
    // falls back to index 0.
    std::size_t index = frames.size() - 1;
    if (file.starts_with("fountain"))
        index = frames.size() > 1 ? 1 : 0;
    // A missing frame gives a null image, and the tile is then painted with its title alone.
    return frames[index] ? CatSpriteView::toImage(frames[index]->canvas()) : QImage();
}

class Tile : public QAbstractButton {
  public:
    Tile(const PropVariant& variant, bool selected) : variant_(variant), selected_(selected) {
        image_ = variantImage(variant.file);
        setAccessibleName(q(variant.title));
        setObjectName(q(variant.id));
        // Room for a 76×60 picture, 6 pixels around it and 20 for the title: 88×92 in all.
        setMinimumSize(76 + 12, 60 + 12 + 20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Painting goes by selected_, not by this checked state, which a click toggles by itself.
        setCheckable(true);
        setChecked(selected);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Drawn one pixel inside the widget, so the outline, two pixels wide, is not clipped at
        // the edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        QColor accent = palette().color(QPalette::Highlight);
        QColor fill = selected_ ? accent : SettingsLook::secondary();
        fill.setAlphaF(selected_ ? 0.15f : 0.06f);
        p.fillPath(shape, fill);
        if (selected_) {
            p.setPen(QPen(accent, 2));
            p.drawPath(shape);
        }
        const QRectF picture((width() - 76) / 2.0, 6, 76, 60);
        if (!image_.isNull()) {
            // Without smoothing the enlarged pixels keep their hard edges.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(picture, image_);
        }
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        // In a tile 92 high the title starts at 70 and gets 16 pixels, which leaves 6 below it.
        const QRectF text(6, 6 + 60 + 4, width() - 12, height() - 60 - 16);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetricsF(f).elidedText(q(variant_.title), Qt::ElideRight, text.width()));
    }

  private:
    PropVariant variant_;
    bool selected_;
    QImage image_;
};

} // namespace

VariantPicker::VariantPicker(PropVariantKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(6);
    column->addWidget(SettingsLook::label(q(propVariantKind::title(kind))));
    row_ = new QHBoxLayout;
    row_->setSpacing(10);
    column->addLayout(row_);
    rebuild();
}

void VariantPicker::setSelection(const std::optional<std::string>& id) {
    // The same id again keeps the tiles as they are, unless the row is empty.
    if (id == selection_ && row_->count() > 0)
        return;
    selection_ = id;
    rebuild();
}

void VariantPicker::rebuild() {
    while (auto* item = row_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& tile : VariantTiles::tiles(kind_, selection_)) {
        auto* button = new Tile(tile.variant, tile.selected);
        // The id is copied, as the list of tiles ends with the loop. chose is looked up at the
        // click, so it may be set after construction.
        connect(button, &QAbstractButton::clicked, this, [this, id = tile.variant.id] {
            if (chose)
                chose(id);
        });
        row_->addWidget(button);
    }
}

} // namespace px
