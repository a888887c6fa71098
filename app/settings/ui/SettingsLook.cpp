/*
 * Makes the labels, links, boxes, icons and fonts the settings tabs are put together from, and
 * holds two helpers for tabs that redraw themselves. The captions, headings, notes and error lines
 * start from label(), so its plain-text format holds for them too. Widgets come back without a
 * parent: the caller adds them to a layout, and the widget with that layout then owns them. The
 * secondary colour is read from the application palette at the moment of the call, so a finished
 * widget keeps the shade it was made with.
 */
#include "app/settings/ui/SettingsLook.h"

#include "app/onboarding/ui/Symbols.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace px::SettingsLook {

// The size is passed along because a string_view need not end in a zero byte.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QLabel* label(const QString& text) {
    auto* l = new QLabel(text);
    // By default a QLabel guesses whether its text is rich text; a name like "<b>Mia</b>" would
    // then appear in bold instead of as typed.
    l->setTextFormat(Qt::PlainText);
    return l;
}

namespace {
class ElidingLabel final : public QLabel {
  public:
    explicit ElidingLabel(const QString& text) : QLabel(text) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The smallest width is that of the "…" alone, so a layout may shrink the label below its
    // text, while the size hint still asks for the full width.
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        // The cut is worked out at each paint from the current width; text() stays whole, so a
        // wider label shows more of it again.
        p.drawText(r, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};
} // namespace

QLabel* elided(const QString& text) {
    return new ElidingLabel(text);
}

QColor secondary() {
    return QApplication::palette().color(QPalette::PlaceholderText);
}

namespace {
// The factor multiplies the font of a fresh label, so the sizes follow the application's font:
// from 10 points, 0.85 gives 8.5.
QLabel* small(const QString& text, double factor, bool wrap) {
    auto* l = label(text);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * factor);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, secondary());
    l->setPalette(pal);
    l->setWordWrap(wrap);
    return l;
}
} // namespace

QLabel* caption(const QString& text, bool wrap) {
    return small(text, 0.85, wrap);
}

QLabel* callout(const QString& text) {
    return small(text, 0.95, true);
}

QLabel* heading(const QString& text, double factor, bool bold) {
    auto* l = label(text);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * factor);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

QLabel* errorLine(const QString& text) {
    // Size and wrapping come from the callout; its grey is then replaced by the red.
    auto* l = callout(text);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0xd7, 0x26, 0x1e));
    l->setPalette(pal);
    return l;
}

QPushButton* link(const QString& text) {
    auto* b = new QPushButton(text);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = b->font();
    f.setPointSizeF(f.pointSizeF() * 0.95);
    b->setFont(f);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::Link));
    b->setPalette(pal);
    b->setStyleSheet("QPushButton { border: none; padding: 0px; text-align: left; }");
    // Fixed at its size hint, so the empty space beside the text is not part of the clickable
    // area.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

QLabel* note(const QString& text) {
    auto* l = label(text);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, secondary());
    l->setPalette(pal);
    l->setWordWrap(true);
    return l;
}

QWidget* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QFont monospace(double points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(points);
    return f;
}

QGroupBox* group(const QString& title, int spacing, int padding) {
    auto* box = new QGroupBox(title);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(spacing);
    // The top gets four pixels more, below the title: a padding of 6 gives 6, 10, 6 and 6.
    column->setContentsMargins(padding, padding + 4, padding, padding);
    column->setAlignment(Qt::AlignTop);
    return box;
}

QIcon symbol(std::string_view name, int size) {
    QPixmap pix(size * 2, size * 2);
    pix.fill(Qt::transparent);
    // Set before the painter starts, so drawing is in logical units: size 16 makes 32×32 pixels
    // addressed as 16×16, and the symbol fills the square from 1 to 15.
    pix.setDevicePixelRatio(2);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(p, name, QRectF(1, 1, size - 2, size - 2), secondary());
    // The painter has to let go of the pixmap before the icon copies it.
    p.end();
    return QIcon(pix);
}

QVBoxLayout* scrolledColumn(QWidget* tab, int spacing, int padding, bool barAlwaysShown) {
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    // The content follows the viewport's width, so wrapped texts reflow there, with no horizontal
    // bar to reach a cut part.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(barAlwaysShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(spacing);
    column->setContentsMargins(padding, padding, padding, padding);
    return column;
}

Connection coalesced(QObject* owner, Signal<>& signal, std::function<void()> refresh) {
    // Shared by the slot and the timer's callback: three emits in one turn set it once and queue
    // one refresh.
    auto queued = std::make_shared<bool>(false);
    return signal.connect([owner, queued, refresh = std::move(refresh)] {
        if (*queued)
            return;
        *queued = true;
        // With the owner as context the call is dropped if the owner is destroyed before the timer
        // fires.
        QTimer::singleShot(0, owner, [queued, refresh] {
            *queued = false;
            // The flag is already down here, so an emit from inside refresh queues another run
            // instead of being lost.
            refresh();
        });
    });
}

void clearLayout(QLayout* layout) {
    // takeAt() hands the item over to this loop, which must delete it. The widgets die at once, so
    // do not call this from a signal of a widget inside the layout.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            clearLayout(inner); // the item is the inner layout itself, deleted below
        delete item->widget();
        delete item;
    }
}

} // namespace px::SettingsLook
