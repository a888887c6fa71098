/*
 * Builds the small widgets and drawing helpers that the onboarding pages are put together from.
 * The helpers in OnboardingPieces make wrapped labels, turn the first frame of a pet's animation
 * into a QImage, and paint cards and pixel art. The widget classes use those helpers and draw
 * themselves in paintEvent from fields that their setters change, so a setter that changes the
 * look ends in update(). Pictures travel as QImage values: a missing sprite becomes a null image,
 * which paintPixels skips, so callers need no check of their own.
 */
#include "app/onboarding/ui/Pieces.h"

#include "app/onboarding/StagePet.h"
#include "app/onboarding/ui/Symbols.h"
#include "kit/sprites/Dogs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <map>

namespace px {

namespace OnboardingPieces {

// The text is plain, so markup in it shows literally. The colour is worked out once and stored in
// the palette, whereas the painted widgets below ask Brand for theirs at every paint.
QLabel* label(const std::string& text, const QFont& font, const AdaptiveColor& role, double opacity,
              QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Brand::color(role, opacity));
    l->setPalette(pal);
    l->setText(QString::fromStdString(text));
    // A new policy drops the height-for-width flag that word wrap set: without it a layout sizes
    // the label for the line its size hint guesses, and a long title is cut.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    return l;
}

// Writes only on a real change, so a page can call it on every refresh without causing a new
// layout each time.
void setText(QLabel* l, const std::string& text) {
    auto q = QString::fromStdString(text);
    if (l->text() != q)
        l->setText(q);
}

namespace {
// Takes the first frame of the animation as a still picture. A missing set, an animation without
// frames, a null frame or an empty bitmap gives a null QImage.
QImage toImage(const SpriteSetPtr& set, AnimKind kind) {
    if (!set)
        return {};
    const auto& anim = (*set)[kind];
    if (anim.frames.empty() || !anim.frames.front())
        return {};
    const auto px = anim.frames.front()->image(false);
    if (!px || px->width <= 0)
        return {};
    // This QImage only wraps the frame's pixels, at four bytes each, so a row is width * 4 bytes
    // long.
    QImage img(reinterpret_cast<const uchar*>(px->argb.data()), px->width, px->height, px->width * 4,
               QImage::Format_ARGB32_Premultiplied);
    // The deep copy gives the result its own pixels, so it stays valid after px is released.
    // Returning img itself would leave it pointing into the frame's buffer.
    return img.copy();
}

} // namespace

QImage picture(const CatProfile& profile, AnimKind kind) {
    return toImage(StagePet::catSprites(profile), kind);
}

QImage dogPicture(const std::string& breed, AnimKind kind) {
    return toImage(StagePet::dogSprites(breed), kind);
}

QImage picture(const StagePet& pet, AnimKind kind) {
    return toImage(pet.sprites(), kind);
}

// Stands for a species with the first dog breed or the first default cat, so neither list may be
// empty.
QImage householdFigure(Species species) {
    return species == Species::hund ? dogPicture(Dogs::breeds().front().key)
                                    : picture(CatProfile::defaults().front());
}

QPixmap householdIcon(Species species, int size) {
    // A new QImage has undefined pixels, so it must be filled before anything is painted over it.
    QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter p(&square);
    paintPixels(p, householdFigure(species), QRectF(0, 0, size, size));
    // Painting has to end before the image is converted, while the painter is still in scope.
    p.end();
    return QPixmap::fromImage(square);
}

// Breaks the text into at most the given number of lines and joins them with newlines. Only the
// last allowed line can end in an ellipsis; shorter text gives fewer lines, and empty text gives
// an empty string.
QString elidedLines(const QString& text, const QFont& font, double width, int lines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    while (int(out.size()) < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line breaks, so textLength() is meaningful only after this
        // call.
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        // Text remains but no further line is allowed. The whole rest is elided from this line's
        // start, not just the part that fits: with two lines and text enough for three, the second
        // entry is lines two and three run together, cut to the width.
        if (int(out.size()) == lines - 1 && end < text.size()) {
            out << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // The space at a break belongs to the line before it; trimming keeps it from shifting
        // centred text.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out.join('\n');
}

// Scales the image to fit the box without distortion, centres it across and stands it on the
// bottom edge. A 32 by 16 image in a 56 by 56 box gets the scale min(1.75, 3.5) = 1.75, so it is
// drawn 56 by 28 in the lower half.
void paintPixels(QPainter& p, const QImage& img, const QRectF& box) {
    if (img.isNull())
        return;
    double scale = std::min(box.width() / img.width(), box.height() / img.height());
    QSizeF size(img.width() * scale, img.height() * scale);
    QRectF target(box.center().x() - size.width() / 2, box.bottom() - size.height(), size.width(),
                  size.height());
    p.save();
    // Without smoothing the enlarged pixels keep hard edges. The save and restore around it keep
    // this hint from reaching the caller's later drawing.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, img);
    p.restore();
}

void paintChoiceCard(QPainter& p, const QRectF& r, bool selected) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The soft shadow: a few widening rings of faint black, two points down.
    for (int i = 0; i < 4; ++i) {
        // Ring i grows by i on each side and moves down by 2, and its radius grows with it to keep
        // the corners parallel. The last ring, i = 3, reaches 1 above the card and 5 below it,
        // with a radius of 19. The faint fills add up where they overlap, so the shadow is darkest
        // next to the card.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 4));
        p.drawRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), 16 + i, 16 + i);
    }
    p.setBrush(selected ? Brand::color(Brand::accent, 0.1) : Brand::color(Brand::card));
    if (selected) {
        // Tinted over the card so the shadow does not show through.
        p.setBrush(Brand::color(Brand::card));
        p.drawRoundedRect(r, 16, 16);
        p.setBrush(Brand::color(Brand::accent, 0.1));
    }
    p.drawRoundedRect(r, 16, 16);
    double line = selected ? 2 : 1;
    p.setPen(QPen(selected ? Brand::color(Brand::accent) : Brand::color(Brand::cardLine), line));
    p.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the line width to keep the outline
    // inside r. The selected line of 2 gives an inset of 1 and a radius of 15.
    p.drawRoundedRect(r.adjusted(line / 2, line / 2, -line / 2, -line / 2), 16 - line / 2, 16 - line / 2);
    p.restore();
}

} // namespace OnboardingPieces

// ---- SymbolView

SymbolView::SymbolView(std::string symbol, double iconSize, AdaptiveColor role, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), iconSize_(iconSize), role_(role) {
    // Mouse events pass through to the widget beneath, so an icon placed on a button does not
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void SymbolView::setCircle(double diameter, double opacity) {
    circle_ = diameter;
    circleOpacity_ = opacity;
    // The circle counts towards sizeHint(), so the fixed size has to be taken again.
    setFixedSize(sizeHint());
    update();
}

void SymbolView::setSymbol(std::string symbol, AdaptiveColor role, double opacity) {
    symbol_ = std::move(symbol);
    role_ = role;
    opacity_ = opacity;
    // A fixed colour takes precedence over the role when painting, so it is dropped here. A caller
    // wanting both must call setFixedColor after setSymbol.
    fixed_.reset();
    update();
}

void SymbolView::setFixedColor(std::uint32_t rgb) {
    fixed_ = rgb;
    update();
}

// The side of a square that holds the larger of the circle and the icon with 15 percent to spare,
// rounded up: an icon of 13 alone needs 14.95, so 15, and with a circle of 28 it is 28.
QSize SymbolView::sizeHint() const {
    int s = int(std::ceil(std::max(circle_, iconSize_ * 1.15)));
    return {s, s};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRectF r = rect();
    if (circle_ > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(Brand::color(Brand::accent, circleOpacity_));
        p.drawEllipse(QRectF(r.center().x() - circle_ / 2, r.center().y() - circle_ / 2, circle_, circle_));
    }
    QColor ink = fixed_ ? Brand::fixed(*fixed_) : Brand::color(role_, opacity_);
    QRectF box(r.center().x() - iconSize_ / 2, r.center().y() - iconSize_ / 2, iconSize_, iconSize_);
    Symbols::paint(p, symbol_, box, ink);
}

// ---- IconLine

IconLine::IconLine(Kind kind, std::string symbol, const std::string& text, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    SymbolView* icon = nullptr;
    switch (kind) {
    case Kind::reason:
        row->setSpacing(11);
        icon = new SymbolView(std::move(symbol), 13, Brand::accent, this);
        icon->setCircle(28, 0.13);
        label_ = OnboardingPieces::label(text, Brand::body(), Brand::text, 1, this);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        break;
    case Kind::note:
        row->setSpacing(6);
        icon = new SymbolView(std::move(symbol), 13, Brand::accent, this);
        label_ = OnboardingPieces::label(text, Brand::system(13), Brand::textSoft, 1, this);
        // Top alignment keeps the icon beside the first line when the text wraps.
        row->addWidget(icon, 0, Qt::AlignTop);
        break;
    case Kind::error:
        row->setSpacing(6);
        // An error has its own symbol; the one passed in is not used.
        icon = new SymbolView("exclamationmark.circle.fill", 13, Brand::accent, this);
        label_ = OnboardingPieces::label(text, Brand::system(13, QFont::Medium), Brand::accent, 1, this);
        row->addWidget(icon, 0, Qt::AlignTop);
        break;
    }
    row->addWidget(label_, 1);
}

void IconLine::setText(const std::string& text) {
    OnboardingPieces::setText(label_, text);
}

// ---- PrimaryButton

PrimaryButton::PrimaryButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    press_ = new QVariantAnimation(this);
    press_->setDuration(120);
    press_->setEasingCurve(QEasingCurve::OutCubic);
    connect(press_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pressed_ = v.toDouble();
        update();
    });
    // Starts from the current value instead of a fixed end, so a release halfway through the press
    // turns back from there without a jump.
    auto animate = [this](double to) {
        press_->stop();
        press_->setStartValue(pressed_);
        press_->setEndValue(to);
        press_->start();
    };
    connect(this, &QAbstractButton::pressed, this, [animate] { animate(1.0); });
    connect(this, &QAbstractButton::released, this, [animate] { animate(0.0); });
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    // A loop count of -1 repeats until stop() is called, which setBusy(false) does.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
}

// Being busy changes the drawing only: the button dims and shows the spinner, while isEnabled()
// keeps its value.
void PrimaryButton::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    if (busy)
        spin_->start();
    else
        spin_->stop();
    update();
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double scale = 1.0 - 0.03 * pressed_;
    QRectF r = rect();
    // Moving the centre to the origin, scaling and moving back shrinks the button around its
    // middle, down to 97 percent when fully pressed.
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());
    const bool on = isEnabled() && !busy_;
    p.setPen(Qt::NoPen);
    p.setBrush(Brand::fixed(Brand::button, on ? 1.0 : 0.45));
    p.drawRoundedRect(r, 16, 16);
    QFont f = Brand::system(16, QFont::DemiBold);
    p.setFont(f);
    QFontMetricsF m(f);
    const QString t = text();
    double textW = m.horizontalAdvance(t);
    // The spinner is 16 wide with a gap of 8, and it is centred together with the text. For a text
    // 100 wide the pair takes 124, so the spinner starts 62 left of the centre and the text 38
    // left of it.
    double spinner = busy_ ? 16 + 8 : 0;
    double x = r.center().x() - (textW + spinner) / 2;
    if (busy_) {
        QRectF s(x, r.center().y() - 8, 16, 16);
        p.setPen(QPen(QColor(255, 255, 255, 230), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, anticlockwise, so the negated angle turns the
        // three-quarter arc clockwise. The inset of 1 is half the pen width and keeps the stroke
        // inside its square.
        p.drawArc(s.adjusted(1, 1, -1, -1), int(-angle_ * 16), 270 * 16);
        x += spinner;
    }
    p.setPen(Qt::white);
    p.drawText(QRectF(x, r.top(), textW + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, t);
}

// ---- QuietButton

QuietButton::QuietButton(const std::string& text, QWidget* parent) : QAbstractButton(parent) {
    setText(QString::fromStdString(text));
    setCursor(Qt::PointingHandCursor);
    setFont(Brand::system(14, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuietButton::setLabel(const std::string& text) {
    auto q = QString::fromStdString(text);
    if (q == this->text())
        return;
    setText(q);
    // The width follows the text and the size policy is fixed, so the layout must be told of the
    // new hint; adjustSize() applies it at once.
    updateGeometry();
    adjustSize();
}

// Switches to the back-arrow form, which draws a chevron in a circle and never the text.
void QuietButton::makeRound() {
    round_ = true;
    setFixedSize(30, 30);
}

QSize QuietButton::sizeHint() const {
    if (round_)
        return {30, 30};
    QFontMetrics m(font());
    return {m.horizontalAdvance(text()) + 2, 20};
}

void QuietButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The opacity holds for everything drawn after it, so in the round form the circle fades along
    // with the arrow.
    if (isDown())
        p.setOpacity(0.6);
    QColor ink = isEnabled() ? Brand::color(Brand::accent) : Brand::color(Brand::textSoft, 0.7);
    if (round_) {
        p.setPen(QPen(Brand::color(Brand::cardLine), 1));
        p.setBrush(Brand::color(Brand::card));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        Symbols::paint(p, "chevron.left", QRectF(9, 8, 13, 14), ink);
        return;
    }
    p.setFont(font());
    p.setPen(ink);
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- FieldBox

FieldBox::FieldBox(const std::string& placeholder, QWidget* parent) : QWidget(parent) {
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setFont(Brand::system(15));
    edit_->setPlaceholderText(QString::fromStdString(placeholder));
    QPalette pal = edit_->palette();
    // The line edit's own background is transparent so that the rounded card painted by this
    // widget shows behind the text.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Brand::color(Brand::text));
    pal.setColor(QPalette::PlaceholderText, Brand::color(Brand::textSoft, 0.7));
    edit_->setPalette(pal);
    // Turns off the macOS focus ring, which would frame the inner line edit instead of the rounded
    // box.
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(edit_);
}

void FieldBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(Brand::color(Brand::card));
    p.drawRoundedRect(r, 12, 12);
    p.setPen(QPen(Brand::color(Brand::cardLine), 1));
    p.setBrush(Qt::NoBrush);
    // Half a point of inset puts the one-point outline wholly inside the widget, and the radius
    // shrinks by the same amount.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

// ---- PetCard

PetCard::PetCard(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(10);
    // The height is fixed because paintEvent places the picture and texts at fixed offsets; only
    // the width is left to the layout.
    setFixedHeight(118);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PetCard::set(const std::string& name, const std::string& about, bool selected, QImage picture) {
    name_ = name;
    about_ = about;
    selected_ = selected;
    picture_ = std::move(picture);
    // The name and description are painted by hand and never set as button text, so assistive
    // tools learn them only from here.
    setAccessibleName(QString::fromStdString(name));
    setAccessibleDescription(QString::fromStdString(about));
    update();
}

void PetCard::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void PetCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // More room is left below than above because the card's shadow is shifted down. At a height of
    // 118 the card spans 1 to 115, the picture 9 to 65, the name 67 to 85 and the description 85
    // to 113, so a change to one offset affects the rows below it.
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, -3);
    OnboardingPieces::paintChoiceCard(p, r, selected_);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double top = r.top() + 8;
    OnboardingPieces::paintPixels(p, picture_, QRectF(r.center().x() - 28, top, 56, 56));
    QFont nameFont = Brand::system(14, QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(Brand::color(Brand::text));
    QRectF text(r.left() + 6, top + 58, r.width() - 12, 18);
    p.drawText(
        text, Qt::AlignHCenter | Qt::AlignTop,
        QFontMetricsF(nameFont).elidedText(QString::fromStdString(name_), Qt::ElideRight, text.width()));
    QFont aboutFont = Brand::system(11);
    p.setFont(aboutFont);
    p.setPen(Brand::color(Brand::textSoft));
    QRectF about(r.left() + 6, top + 76, r.width() - 12, 28);
    // At most two lines; a longer text ends in "…" rather than mid-phrase.
    p.drawText(about, Qt::AlignHCenter | Qt::AlignTop,
               OnboardingPieces::elidedLines(QString::fromStdString(about_), aboutFont, about.width(), 2));
    // The check mark over the top right corner.
    QRectF check(r.right() - 8 - 16 - 2, r.top() + 6, 16, 16);
    Symbols::paint(p, selected_ ? "checkmark.circle.fill" : "circle", check,
                   selected_ ? Brand::color(Brand::accent) : Brand::color(Brand::text, 0.25));
}

// ---- PageTitle

PageTitle::PageTitle(const std::string& title, const std::optional<std::string>& text, double size,
                     QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    title_ = OnboardingPieces::label(title, Brand::serif(size), Brand::text, 1, this);
    title_->setAccessibleDescription(QStringLiteral("header"));
    col->addWidget(title_);
    text_ = OnboardingPieces::label(text.value_or(""), Brand::lead(), Brand::textSoft, 1, this);
    col->addWidget(text_);
    // The second label always exists and is merely hidden without a text, so setTexts can bring it
    // back later. Only a missing value hides it; an empty string leaves it visible.
    text_->setVisible(text.has_value());
}

void PageTitle::setTexts(const std::string& title, const std::optional<std::string>& text) {
    OnboardingPieces::setText(title_, title);
    OnboardingPieces::setText(text_, text.value_or(""));
    text_->setVisible(text.has_value());
}

} // namespace px
