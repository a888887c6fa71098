#include "app/menu/ui/StatusMenuView.h"

#include "app/menu/AwayScene.h"
#include "app/menu/CareTiles.h"
#include "app/menu/StatusIcon.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/Symbols.h"
#include "kit/onboarding/OnboardingText.h"
#include "kit/presence/PlacesText.h"
#include "kit/props/FlapArt.h"
#include "kit/sprites/SpriteFactory.h"
#include "kit/sprites/SpriteSet.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace px {

using Tone = StatusMenuModel::Tone;
using Kind = MenuAction::Kind;

namespace {

constexpr double pad = 14;
constexpr double cardW = 98, cardH = 112, cardGap = 8;
constexpr double tileW = 152, tileH = 58, tileGap = 8;
constexpr double headerGradient = 72;
// Wider than 170: "Strg+," takes more room than a command sign.
constexpr double settingsWidth = 190;

QImage image(const PixelCanvas& c) {
    QImage img(c.width(), c.height(), QImage::Format_RGBA8888);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            RGBA p = c.at(x, y);
            img.setPixelColor(x, y, QColor(p.r, p.g, p.b, p.a));
        }
    return img;
}

// A shared picture as an image over its own pixels (no copy).
QImage image(const PixelImage& art) {
    return QImage(reinterpret_cast<const uchar*>(art.argb.data()), art.width, art.height, art.width * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// One line, cut with an ellipsis where it does not fit.
void line(QPainter& p, const QRectF& r, const std::string& text, const QFont& font, const QColor& colour,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(font);
    p.setPen(colour);
    QFontMetricsF fm(font);
    p.drawText(r, int(align), fm.elidedText(q(text), Qt::ElideRight, r.width()));
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    auto m = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                            m(a.alphaF(), b.alphaF()));
}

// The pulse of an urgent chip's dot: between 0.5 and 1, once every 1.2 s.
double pulse(double seconds) {
    return 0.5 + 0.5 * std::abs(std::sin(seconds * M_PI / 1.2));
}

// Seconds since the first of January 2001, the clock the pulse runs on.
double referenceSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

constexpr double awayTileH = 10 + 17 + 8 + 24 + 10;
constexpr double chipW = 37, chipH = 24, chipGap = 4;

// The elsewhere hero's texts.
std::string elsewhereTitle(const StatusMenuModel& m) {
    return m.homeMoving ? PlacesText::flap : "Gerade ist keines deiner Tiere hier";
}

std::string elsewhereHint(const StatusMenuModel& m) {
    if (m.homeOffline)
        return "Sobald die Verbindung wieder da ist, kannst du sie rufen.";
    if (m.homeCanCall)
        return "Ruf sie, dann kommen sie durch die Katzenklappe, sobald sie Lust haben.";
    return {};
}

std::string elsewhereButton(const StatusMenuModel& m) {
    if (m.homeOffline)
        return PlacesText::offline;
    if (m.homeMoving && !m.homeCanCall)
        return "Sie kommen gleich";
    return "Alle hierher rufen";
}

double wrappedHeight(const std::string& text, const QFont& font, double width) {
    QFontMetricsF fm(font);
    return std::ceil(fm.boundingRect(QRectF(0, 0, width, 1000), int(Qt::TextWordWrap), q(text)).height());
}

// The width of what stands at a home row's end: the paw print, the call button or nothing.
double homeRowAccessory(const StatusMenuModel::HomeRow& row) {
    if (row.coming)
        return 10;
    if (row.canCall)
        return 9 + QFontMetricsF(Brand::system(11, QFont::DemiBold)).horizontalAdvance("Rufen") + 9;
    return 0;
}

// A row: its name over at most two lines of where it is.
double homeRowHeight(const StatusMenuModel::HomeRow& row, double width) {
    const double accessory = homeRowAccessory(row);
    const double textW = width - 10 - 16 - 8 - (accessory > 0 ? accessory + 4 : 0) - 10;
    const QFont f = Brand::system(11);
    const double lineH = std::ceil(QFontMetricsF(f).lineSpacing());
    const double h = std::min(wrappedHeight(row.text, f, textW), 2 * lineH);
    return std::max(5 + 15 + 1 + h + 5, 22.0 + 10);
}

constexpr int tickMs = 50;
constexpr int hoverMs = 120;
constexpr int pressMs = 250;
constexpr double pressedScale = 0.96;

} // namespace

StatusMenuView::StatusMenuView(const StatusMenuModel& model, std::function<void(const MenuAction&)> act,
                               QWidget* parent)
    : QWidget(parent), model_(model), act_(std::move(act)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    clock_.start();
    hoverAnim_.setDuration(hoverMs);
    hoverAnim_.setEasingCurve(QEasingCurve::OutCubic);
    hoverAnim_.setStartValue(0.0);
    hoverAnim_.setEndValue(1.0);
    connect(&hoverAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverT_ = v.toDouble();
        update();
    });
    // A spring that overshoots a little on the way back.
    pressAnim_.setDuration(pressMs);
    pressAnim_.setEasingCurve(QEasingCurve::OutBack);
    connect(&pressAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pressScale_ = v.toDouble();
        update();
    });
    tick_.setInterval(tickMs);
    connect(&tick_, &QTimer::timeout, this, [this] { tick(); });
    rebuild();
}

void StatusMenuView::setAppearance(Appearance appearance) {
    appearance_ = appearance;
    update();
}

void StatusMenuView::setReduceMotion(bool reduce) {
    reduceMotion_ = reduce;
    updateTicking();
    update();
}

void StatusMenuView::setHover(int spot) {
    if (spot == hover_)
        return;
    hoverOut_ = hover_;
    hoverIn_ = spot;
    hover_ = spot;
    hoverAnim_.stop();
    if (reduceMotion_) {
        hoverT_ = 1;
    } else {
        hoverT_ = 0;
        hoverAnim_.start();
    }
    updateTicking();
    update();
}

double StatusMenuView::hoverAmount(int spot) const {
    if (spot < 0)
        return 0;
    if (spot == hoverIn_)
        return hoverT_;
    if (spot == hoverOut_)
        return 1 - hoverT_;
    return 0;
}

void StatusMenuView::pressTransform(QPainter& p, int spot) const {
    if (spot != scaled_ || spot < 0 || spot >= int(spots_.size()) || pressScale_ == 1)
        return;
    const QPointF mid = spots_[std::size_t(spot)].rect.center();
    p.translate(mid);
    p.scale(pressScale_, pressScale_);
    p.translate(-mid);
}

bool StatusMenuView::spriteMoves(const StatusMenuModel::CatInfo& info, int spot) const {
    return !reduceMotion_ && info.enabled && (hover_ == spot || info.status.urgent);
}

void StatusMenuView::updateTicking() {
    bool moves = false;
    if (isVisible() && !reduceMotion_ && !walk_.isEmpty())
        moves = std::ranges::any_of(model_.cats, [](const auto& ci) { return ci.enabled; });
    if (isVisible() && !reduceMotion_ && !model_.away && !model_.nobodyHere) {
        // The cards are the spots after the photo and pause buttons.
        for (std::size_t i = 0; i < model_.cats.size() && !moves; ++i)
            moves = model_.cats[i].status.urgent || (model_.cats[i].enabled && hover_ == int(i) + 2);
    }
    if (moves && !tick_.isActive())
        tick_.start();
    else if (!moves && tick_.isActive())
        tick_.stop();
}

void StatusMenuView::tick() {
    // Only the sprites and the dots are painted again.
    if (!walk_.isEmpty())
        update(walk_.toAlignedRect());
    if (model_.away || model_.nobodyHere)
        return;
    // The header's photo and pause buttons come before the cards.
    for (std::size_t i = 0; i < model_.cats.size() && i + 2 < spots_.size(); ++i) {
        const auto& info = model_.cats[i];
        if (info.status.urgent || spriteMoves(info, int(i) + 2))
            update(spots_[i + 2].rect.toAlignedRect());
    }
}

void StatusMenuView::showEvent(QShowEvent*) {
    updateTicking();
}

void StatusMenuView::hideEvent(QHideEvent*) {
    tick_.stop();
    hoverAnim_.stop();
    pressAnim_.stop();
    pressed_ = scaled_ = -1;
    pressScale_ = 1;
    hover_ = hoverIn_ = hoverOut_ = -1;
}

const StatusMenuView::Sprite& StatusMenuView::sprite(const CatProfile& profile, AnimKind pose) {
    const std::string key = profile.id + "/" + std::string(anim::toString(pose)) + "/" +
                            profile.appearance.base + profile.species.value_or("");
    auto it = sprites_.find(key);
    if (it == sprites_.end()) {
        Sprite s;
        if (auto set = SpriteFactory::build(profile, true)) {
            s.anim = (*set)[pose];
            for (const auto& f : s.anim.frames)
                s.frames.push_back(f ? image(f->canvas()) : QImage());
        }
        it = sprites_.emplace(key, std::move(s)).first;
    }
    return it->second;
}

QColor StatusMenuView::c(const DynamicColour& colour) const {
    RGBA v = colour.resolve(appearance_);
    return QColor(v.r, v.g, v.b, v.a);
}

QSize StatusMenuView::sizeHint() const {
    return {panelWidth, height_};
}

void StatusMenuView::rebuild() {
    spots_.clear();
    double y = 0;
    // header: 14 + 34 + 12
    const double headerH = 14 + 34 + 12;
    const bool here = !model_.away && !model_.nobodyHere;
    if (here) {
        const double by = 14 + (34 - 28) / 2.0;
        spots_.push_back({QRectF(panelWidth - pad - 28 - 10 - 28, by, 28, 28), MenuAction::of(Kind::photo),
                          "Foto machen (Strg+S) – landet in der Zwischenablage und unter Bilder"});
        spots_.push_back({QRectF(panelWidth - pad - 28, by, 28, 28), MenuAction::of(Kind::togglePause),
                          model_.paused ? "Fortsetzen (Strg+P)" : "Pausieren (Strg+P)"});
    }
    y = headerH;
    if (here) {
        // pets: caption, then three columns of cards
        y += 16 + 6;
        for (std::size_t i = 0; i < model_.cats.size(); ++i) {
            const double x = pad + double(i % 3) * (cardW + cardGap);
            const double cy = y + double(i / 3) * (cardH + cardGap);
            spots_.push_back({QRectF(x, cy, cardW, cardH), MenuAction::toggleCat(model_.cats[i].profile.id),
                              cardTooltip(model_.cats[i], int(i) + 1)});
        }
        const std::size_t rows = (model_.cats.size() + 2) / 3;
        y += double(rows) * cardH + double(rows > 0 ? rows - 1 : 0) * cardGap;
        const auto tiles = careTiles(model_, model_.canFeed);
        if (!tiles.empty()) {
            y += 12 + 16 + 6;
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                const double x = pad + double(i % 2) * (tileW + tileGap);
                const double ty = y + double(i / 2) * (tileH + tileGap);
                spots_.push_back({QRectF(x, ty, tileW, tileH), tiles[i].action, tiles[i].tooltip()});
            }
            const std::size_t rows2 = (tiles.size() + 1) / 2;
            y += double(rows2) * tileH + double(rows2 - 1) * tileGap;
        }
        // the away tile: its header, then the seven duration chips
        y += 12;
        awayTile_ = QRectF(pad, y, panelWidth - 2 * pad, awayTileH);
        double cx = pad + 10;
        for (const AwayChip& chip : awayChips()) {
            spots_.push_back({QRectF(cx, y + 10 + 17 + 8, chipW, chipH), MenuAction::awayFor(chip.minutes),
                              awayChipTooltip(chip, model_.awayMinutes)});
            cx += chipW + chipGap;
        }
        y += awayTileH;
    } else {
        awayTile_ = {};
    }
    hero_ = walk_ = {};
    if (model_.away && !model_.nobodyHere) {
        // the away hero: the card, then its button
        y += 2;
        const double inner = 20 + 2 + 42 + (model_.awayUntil ? 2 + 16 : 0) + 2 + 48 + 2 + 4;
        hero_ = QRectF(pad, y, panelWidth - 2 * pad, 14 + inner + 14);
        walk_ = QRectF(hero_.left() + 14, hero_.bottom() - 14 - 4 - 2 - 44, hero_.width() - 28, 44);
        y = hero_.bottom() + 10;
        spots_.push_back({QRectF(pad, y, panelWidth - 2 * pad, 36), MenuAction::of(Kind::comeBack),
                          "Katzenklappe auf und reinrufen (↩)"});
        y += 36;
    }
    elsewhere_ = callAll_ = {};
    homeRowRects_.clear();
    homeCallRects_.clear();
    if (model_.nobodyHere) {
        // the elsewhere hero: the flap, the title, one row per pet, the hint, then its button
        y += 2;
        const double innerW = panelWidth - 2 * pad - 28;
        elsewhereTitleH_ = wrappedHeight(elsewhereTitle(model_), Brand::rounded(15, QFont::DemiBold), innerW);
        double cy = y + 14 + 60 + 8 + elsewhereTitleH_ + 8 + 2;
        for (const auto& row : model_.homeRows) {
            const double h = homeRowHeight(row, innerW);
            homeRowRects_.push_back(QRectF(pad + 14, cy, innerW, h));
            if (!row.coming && row.canCall) {
                const double w = 9 + QFontMetricsF(Brand::system(11, QFont::DemiBold)).horizontalAdvance("Rufen") + 9;
                const QRectF call(pad + 14 + innerW - 10 - w, cy + (h - 22) / 2, w, 22);
                homeCallRects_.push_back(call);
                spots_.push_back({call, MenuAction::callPet(row.id), row.name + " hierher rufen"});
            } else {
                homeCallRects_.push_back({});
            }
            cy += h + 5;
        }
        if (!model_.homeRows.empty())
            cy -= 5;
        const auto hint = elsewhereHint(model_);
        elsewhereHintH_ = hint.empty() ? 0 : wrappedHeight(hint, Brand::system(12), innerW);
        if (!hint.empty())
            cy += 8 + elsewhereHintH_;
        elsewhere_ = QRectF(pad, y, panelWidth - 2 * pad, cy + 14 - y);
        y = elsewhere_.bottom() + 10;
        callAll_ = QRectF(pad, y, panelWidth - 2 * pad, 36);
        if (model_.homeCanCall)
            spots_.push_back({callAll_, MenuAction::of(Kind::callHere),
                              model_.homeOffline ? "Ohne Verbindung zu " + std::string(OnboardingText::siteHost) +
                                                       " geht das gerade nicht."
                                                 : "Alle hierher rufen (↩)"});
        y += 36;
    }
    y += 10;
    // footer
    const double fy = y + 1;
    spots_.push_back({QRectF(8, fy + 6, settingsWidth, 26), MenuAction::of(Kind::settings), ""});
    spots_.push_back(
        {QRectF(panelWidth - 8 - 28, fy + 6, 28, 26), MenuAction::of(Kind::quit), "Beenden (Strg+Q)"});
    spots_.push_back({QRectF(panelWidth - 8 - 28 - 4 - 28, fy + 6, 28, 26), MenuAction::of(Kind::updates),
                      "Nach Updates suchen …"});
    y = fy + 38;
    const int h = int(std::ceil(y));
    if (h != height_) {
        height_ = h;
        updateGeometry();
    }
    setFixedSize(panelWidth, height_);
    if (hover_ >= int(spots_.size()))
        hover_ = -1;
    updateTicking();
    update();
}

int StatusMenuView::spotAt(QPointF p) const {
    for (std::size_t i = 0; i < spots_.size(); ++i)
        if (spots_[i].rect.contains(p))
            return int(i);
    return -1;
}

void StatusMenuView::mouseMoveEvent(QMouseEvent* e) {
    setHover(spotAt(e->position()));
}

void StatusMenuView::leaveEvent(QEvent*) {
    setHover(-1);
}

void StatusMenuView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    pressed_ = spotAt(e->position());
    if (pressed_ < 0)
        return;
    pressAnim_.stop();
    if (scaled_ != pressed_)
        pressScale_ = 1;
    scaled_ = pressed_;
    if (reduceMotion_) {
        pressScale_ = pressedScale;
        update();
        return;
    }
    pressAnim_.setStartValue(pressScale_);
    pressAnim_.setEndValue(pressedScale);
    pressAnim_.start();
}

void StatusMenuView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const int down = pressed_;
    pressed_ = -1;
    pressAnim_.stop();
    if (reduceMotion_) {
        pressScale_ = 1;
        update();
    } else {
        pressAnim_.setStartValue(pressScale_);
        pressAnim_.setEndValue(1.0);
        pressAnim_.start();
    }
    // A press that slid off its button does nothing, as with any button.
    const int i = spotAt(e->position());
    if (i >= 0 && i == down && act_)
        act_(spots_[std::size_t(i)].action);
}

bool StatusMenuView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = spotAt(help->pos());
        if (i >= 0 && !spots_[std::size_t(i)].tooltip.empty()) {
            // Names come from outside: shown as plain text, line breaks kept.
            QString text = q(spots_[std::size_t(i)].tooltip).toHtmlEscaped().replace("\n", "<br>");
            QToolTip::showText(help->globalPos(), "<p style='white-space:pre'>" + text + "</p>", this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(e);
}

void StatusMenuView::paintAwayTile(QPainter& p, std::size_t firstChip) {
    const QRectF r = awayTile_;
    p.setPen(Qt::NoPen);
    p.setBrush(c(MenuPalette::tile));
    p.drawRoundedRect(r, 12, 12);
    // header: the closed flap, the title, what happens, the key
    const double hy = r.top() + 10;
    if (auto flap = FlapArt::shared().image(0)) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(r.left() + 10, hy, 16, 17), image(*flap));
        p.restore();
    }
    const QFont title = Brand::rounded(12.5, QFont::DemiBold);
    const double titleX = r.left() + 10 + 16 + 7;
    const double titleW = QFontMetricsF(title).horizontalAdvance("Rauslassen");
    line(p, QRectF(titleX, hy, titleW + 1, 17), "Rauslassen", title, c(MenuPalette::text));
    const QFont small = Brand::system(10.5, QFont::Medium);
    const double keyW = QFontMetricsF(small).horizontalAdvance(awayKeyText);
    line(p, QRectF(r.right() - 10 - keyW - 1, hy, keyW + 1, 17), awayKeyText, small, c(MenuPalette::text2),
         Qt::AlignRight | Qt::AlignVCenter);
    const double noteX = titleX + titleW + 7;
    line(p, QRectF(noteX, hy, r.right() - 10 - keyW - 7 - noteX, 17), "kommen von selbst rein",
         Brand::system(10.5), c(MenuPalette::text2));
    // the chips; the last chosen length is outlined
    const auto& chips = awayChips();
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const int spot = int(firstChip + i);
        const QRectF cr = spots_[std::size_t(spot)].rect;
        p.save();
        pressTransform(p, spot);
        const double hover = hoverAmount(spot);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c(MenuPalette::garden), 0.11 + (0.24 - 0.11) * hover));
        p.drawRoundedRect(cr, chipH / 2, chipH / 2);
        if (awayChipMarked(chips[i], model_.awayMinutes)) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c(MenuPalette::garden), 1.5));
            p.drawRoundedRect(cr.adjusted(0.75, 0.75, -0.75, -0.75), chipH / 2 - 0.75, chipH / 2 - 0.75);
        }
        line(p, cr, chips[i].label, Brand::rounded(11, QFont::DemiBold), c(MenuPalette::text),
             Qt::AlignCenter);
        p.restore();
    }
}

void StatusMenuView::paintAwayHero(QPainter& p) {
    const QRectF r = hero_;
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, c(MenuPalette::skyTop));
    sky.setColorAt(1, c(MenuPalette::gardenBottom));
    QPainterPath card;
    card.addRoundedRect(r, 16, 16);
    p.fillPath(card, sky);

    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const double left = awayRemaining(model_.awayUntil, now);
    const QRectF inner = r.adjusted(14, 14, -14, -14);
    double y = inner.top();
    line(p, QRectF(inner.left(), y, inner.width(), 20), "Die Katzen sind draußen",
         Brand::rounded(15, QFont::DemiBold), c(MenuPalette::text), Qt::AlignCenter);
    y += 20 + 2;
    line(p, QRectF(inner.left(), y, inner.width(), 42), awayRemainingText(left),
         Brand::rounded(34, QFont::Bold), c(MenuPalette::text), Qt::AlignCenter);
    y += 42 + 2;
    if (auto back = awayBackAt(model_.awayUntil)) {
        line(p, QRectF(inner.left(), y, inner.width(), 16), *back, Brand::rounded(12), c(MenuPalette::text2),
             Qt::AlignCenter);
        y += 16 + 2;
    }

    // the pets walking out, and the flap at the right edge
    std::vector<const CatProfile*> out;
    for (const auto& ci : model_.cats)
        if (ci.enabled)
            out.push_back(&ci.profile);
    const auto scene = walkingScene(out.size(), walk_.width(), referenceSeconds(), reduceMotion_);
    p.save();
    p.setClipRect(walk_.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Sprite& art = sprite(*out[i], AnimKind::walk);
        if (art.frames.empty())
            continue;
        const int frame = reduceMotion_ ? 0
                                        : std::clamp(art.anim.frameIndex(double(clock_.elapsed()) / 1000.0),
                                                     0, int(art.frames.size()) - 1);
        const QImage& img = art.frames[std::size_t(frame)];
        if (img.isNull())
            continue;
        const double k = std::min(44.0 / img.width(), 44.0 / img.height());
        const QSizeF size(img.width() * k, img.height() * k);
        p.setOpacity(scene.pets[i].opacity);
        p.drawImage(QRectF(walk_.left() + scene.pets[i].x + (44 - size.width()) / 2,
                           walk_.bottom() - size.height(), size.width(), size.height()),
                    img);
    }
    p.setOpacity(1);
    if (auto flap = FlapArt::shared().image(scene.flap))
        p.drawImage(QRectF(walk_.right() - 38, walk_.bottom() - 40, 38, 40), image(*flap));
    p.restore();
    y = walk_.bottom() + 2;

    // how much of the period has passed
    const QRectF bar(inner.left(), y, inner.width(), 4);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c(MenuPalette::garden), 0.2));
    p.drawRoundedRect(bar, 2, 2);
    const double done = awayElapsed(left, model_.awayMinutes);
    if (done > 0) {
        p.setBrush(c(MenuPalette::garden));
        p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * done, 4), 2, 2);
    }

    // the button
    const int spot = spotAt(QPointF(r.center().x(), r.bottom() + 10 + 18));
    if (spot < 0)
        return;
    const QRectF br = spots_[std::size_t(spot)].rect;
    p.save();
    pressTransform(p, spot);
    p.setBrush(c(MenuPalette::brandStrong));
    p.drawRoundedRect(br, 10, 10);
    line(p, br, "Reinrufen", Brand::rounded(13, QFont::DemiBold), c(MenuPalette::onBrandStrong),
         Qt::AlignCenter);
    p.restore();
}

void StatusMenuView::paintElsewhereHero(QPainter& p) {
    const QRectF r = elsewhere_;
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, c(MenuPalette::skyTop));
    sky.setColorAt(1, c(MenuPalette::gardenBottom));
    QPainterPath card;
    card.addRoundedRect(r, 16, 16);
    p.fillPath(card, sky);
    const QRectF inner = r.adjusted(14, 14, -14, -14);
    double y = inner.top();
    if (auto flap = FlapArt::shared().image(model_.homeMoving ? 2 : 0)) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(inner.center().x() - 29, y, 58, 60), image(*flap));
        p.restore();
    }
    y += 60 + 8;
    p.setFont(Brand::rounded(15, QFont::DemiBold));
    p.setPen(c(MenuPalette::text));
    p.drawText(QRectF(inner.left(), y, inner.width(), elsewhereTitleH_), int(Qt::AlignHCenter | Qt::TextWordWrap),
               q(elsewhereTitle(model_)));
    for (std::size_t i = 0; i < model_.homeRows.size(); ++i) {
        const auto& row = model_.homeRows[i];
        const QRectF rr = homeRowRects_[i];
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c(MenuPalette::surfaceTint), 0.75));
        p.drawRoundedRect(rr, 9, 9);
        Symbols::paint(p, row.dog ? "dog.fill" : "cat.fill", QRectF(rr.left() + 10 + 2, rr.center().y() - 6, 12, 12),
                       c(MenuPalette::text2));
        const double tx = rr.left() + 10 + 16 + 8;
        const double right = rr.right() - 10 - homeRowAccessory(row) - (homeRowAccessory(row) > 0 ? 4 : 0);
        line(p, QRectF(tx, rr.top() + 5, right - tx, 15), row.name, Brand::system(12, QFont::DemiBold),
             c(MenuPalette::text));
        p.setFont(Brand::system(11));
        p.setPen(c(MenuPalette::text2));
        p.drawText(QRectF(tx, rr.top() + 5 + 15 + 1, right - tx, rr.height() - 5 - 15 - 1 - 5),
                   int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), q(row.text));
        if (row.coming) {
            Symbols::paint(p, "pawprint.fill", QRectF(rr.right() - 10 - 10, rr.center().y() - 5, 10, 10),
                           c(MenuPalette::brandStrong));
        } else if (!homeCallRects_[i].isEmpty()) {
            const QRectF cr = homeCallRects_[i];
            p.save();
            pressTransform(p, spotAt(cr.center()));
            p.setPen(Qt::NoPen);
            p.setBrush(c(MenuPalette::tile));
            p.drawRoundedRect(cr, 11, 11);
            p.setPen(QPen(c(MenuPalette::hairline), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(cr.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
            line(p, cr, "Rufen", Brand::system(11, QFont::DemiBold), c(MenuPalette::text), Qt::AlignCenter);
            p.restore();
        }
    }
    if (const auto hint = elsewhereHint(model_); !hint.empty()) {
        p.setFont(Brand::system(12));
        p.setPen(c(MenuPalette::text2));
        p.drawText(QRectF(inner.left(), inner.bottom() - elsewhereHintH_, inner.width(), elsewhereHintH_),
                   int(Qt::AlignHCenter | Qt::TextWordWrap), q(hint));
    }
    // the button, half transparent while nobody can be called
    p.save();
    if (model_.homeCanCall)
        pressTransform(p, spotAt(callAll_.center()));
    p.setOpacity(model_.homeCanCall ? 1 : 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c(MenuPalette::brandStrong));
    p.drawRoundedRect(callAll_, 10, 10);
    line(p, callAll_, elsewhereButton(model_), Brand::rounded(13, QFont::DemiBold), c(MenuPalette::onBrandStrong),
         Qt::AlignCenter);
    p.restore();
}

void StatusMenuView::paintEvent(QPaintEvent* e) {
    const QRect dirty = e->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = appearance_ == Appearance::dark;
    const QRectF all(0, 0, panelWidth, height_);
    // No blur behind the panel on X11: an opaque base of the tint's hue, the tint over it.
    p.fillRect(all, dark ? QColor(0x2A, 0x1E, 0x18) : QColor(0xFF, 0xF3, 0xE6));
    p.fillRect(all, c(MenuPalette::surfaceTint));

    // ---- header
    QLinearGradient g(0, 0, 0, headerGradient);
    g.setColorAt(0, c(MenuPalette::headerTop));
    g.setColorAt(1, c(MenuPalette::headerBottom));
    p.fillRect(QRectF(0, 0, panelWidth, headerGradient), g);
    {
        PixelCanvas icon = StatusIcon::canvas(RGBA::fromHex("#E8693F")).scaled(2);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(pad, 14 + (34 - 21) / 2.0, 25, 21), image(icon));
        p.restore();
        const double tx = pad + 25 + 10;
        const double tw = panelWidth - tx - pad - (model_.away || model_.nobodyHere ? 0 : 2 * 28 + 10 + 4);
        line(p, QRectF(tx, 14, tw, 19), "Purrmanorix", Brand::rounded(15, QFont::DemiBold),
             c(MenuPalette::text));
        const auto head = model_.headline();
        const QColor headColour =
            head.urgent ? c(MenuPalette::dyn("#FFB066", 1, "#B45309", 1)) : c(MenuPalette::text2);
        line(p, QRectF(tx, 34, tw, 14), head.text,
             Brand::system(11.5, head.urgent ? QFont::DemiBold : QFont::Normal), headColour);
    }
    const bool here = !model_.away && !model_.nobodyHere;
    if (here) {
        const double by = 14 + (34 - 28) / 2.0;
        auto round = [&](double x, const char* icon, QColor fill, QColor ink) {
            QRectF r(x, by, 28, 28);
            p.save();
            pressTransform(p, spotAt(r.center()));
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(r);
            p.setPen(QPen(c(MenuPalette::hairline), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
            Symbols::paint(p, icon, r.adjusted(8, 8, -8, -8), ink);
            p.restore();
        };
        round(panelWidth - pad - 28 - 10 - 28, "camera.fill", c(MenuPalette::tile), c(MenuPalette::text));
        round(panelWidth - pad - 28, model_.paused ? "play.fill" : "pause.fill",
              model_.paused ? c(MenuPalette::brandStrong) : c(MenuPalette::tile),
              model_.paused ? c(MenuPalette::onBrandStrong) : c(MenuPalette::text));
    }

    // ---- sections
    double y = 14 + 34 + 12;
    auto caption = [&](const std::string& title) {
        QFont f = Brand::system(10.5, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        line(p, QRectF(pad, y, panelWidth - 2 * pad, 16), title, f, c(MenuPalette::text2));
        y += 16 + 6;
    };
    // the photo and pause buttons come first
    std::size_t spot = here ? 2 : 0;
    if (here) {
        const bool anyDog =
            std::ranges::any_of(model_.cats, [](const auto& ci) { return ci.profile.isDog(); });
        caption(anyDog ? "TIERE" : "KATZEN");
        for (std::size_t i = 0; i < model_.cats.size(); ++i, ++spot) {
            const auto& info = model_.cats[i];
            const QRectF r = spots_[spot].rect;
            // The pulses and sprites repaint their cards alone: the others are left as they are.
            if (!dirty.intersects(r.toAlignedRect()))
                continue;
            const double hover = hoverAmount(int(spot));
            p.save();
            pressTransform(p, int(spot));
            QPainterPath shape;
            shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
            if (info.enabled) {
                p.fillPath(shape, mix(c(MenuPalette::accent(info.profile, 0.14, 0.2)),
                                      c(MenuPalette::accent(info.profile, 0.22, 0.28)), hover));
                if (hover > 0)
                    p.strokePath(shape,
                                 QPen(withAlpha(c(MenuPalette::accent(info.profile, 0.45, 0.45)), hover), 1));
            } else {
                p.fillPath(shape,
                           mix(withAlpha(c(MenuPalette::tile), 0.5), c(MenuPalette::tileHover), hover));
                QPen dash(withAlpha(c(MenuPalette::text2), 0.45), 1);
                dash.setDashPattern({3, 3});
                p.strokePath(shape, dash);
            }
            // the pet in its pose
            const Sprite& art = sprite(info.profile, info.pose);
            int frame = 0;
            if (spriteMoves(info, int(spot)) && !art.frames.empty())
                frame = std::clamp(art.anim.frameIndex(double(clock_.elapsed()) / 1000.0), 0,
                                   int(art.frames.size()) - 1);
            const QImage none;
            const QImage& still = art.frames.empty() ? none : art.frames[std::size_t(frame)];
            const QRectF spriteBox(r.center().x() - 30, r.top() + 6, 60, 56);
            if (!still.isNull()) {
                QImage img = still;
                if (!info.enabled)
                    img =
                        img.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
                const double s = std::floor(std::min(60.0 / img.width(), 56.0 / img.height()) * 2) / 2;
                const QSizeF size(img.width() * s, img.height() * s);
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.setOpacity(info.enabled ? 1 : 0.45);
                if (!info.enabled) // keep the transparent parts transparent
                    img.setAlphaChannel(still.convertToFormat(QImage::Format_Alpha8));
                p.drawImage(QRectF(spriteBox.center().x() - size.width() / 2,
                                   spriteBox.bottom() - size.height(), size.width(), size.height()),
                            img);
                p.restore();
            }
            p.save();
            p.setOpacity(info.enabled ? 1 : 0.6);
            line(p, QRectF(r.left() + 4, spriteBox.bottom() + 3, r.width() - 8, 17), info.profile.name,
                 Brand::rounded(13, QFont::DemiBold), c(MenuPalette::text), Qt::AlignCenter);
            p.restore();
            // the state chip
            {
                const QFont f = Brand::rounded(10.5, QFont::DemiBold);
                QFontMetricsF fm(f);
                const double maxText = r.width() - 6 - 14 - 3 - 8;
                const QString text = fm.elidedText(q(info.status.text), Qt::ElideRight, maxText);
                const double w = 7 + 9 + 3 + fm.horizontalAdvance(text) + 7;
                const QRectF chip(r.center().x() - w / 2, spriteBox.bottom() + 3 + 17 + 3, w, 18);
                p.setPen(Qt::NoPen);
                p.setBrush(withAlpha(c(MenuPalette::fill(info.status.tone)), 0.2));
                p.drawRoundedRect(chip, 9, 9);
                const QColor ink = c(MenuPalette::ink(info.status.tone));
                if (info.status.urgent) {
                    p.save();
                    p.setOpacity(reduceMotion_ ? 1.0 : pulse(referenceSeconds()));
                    p.setBrush(c(MenuPalette::fill(info.status.tone)));
                    p.drawEllipse(QPointF(chip.left() + 7 + 4.5, chip.center().y()), 2.5, 2.5);
                    p.restore();
                } else {
                    Symbols::paint(p, info.status.icon, QRectF(chip.left() + 7, chip.top() + 4.5, 9, 9), ink);
                }
                line(p, QRectF(chip.left() + 7 + 9 + 3, chip.top(), w - 7 - 9 - 3 - 7 + 1, 18),
                     text.toStdString(), f, ink);
            }
            if (info.enabled) {
                // check mark badge
                const QRectF badge(r.right() - 6 - 18, r.top() + 6, 18, 18);
                p.setPen(Qt::NoPen);
                p.setBrush(c(MenuPalette::accent(info.profile, 1, 1)));
                p.drawEllipse(badge);
                QPainterPath tick;
                tick.moveTo(badge.left() + 5, badge.top() + 9.5);
                tick.lineTo(badge.left() + 8, badge.top() + 12.5);
                tick.lineTo(badge.left() + 13, badge.top() + 6);
                p.strokePath(tick, QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                // hearts, filled from the bottom
                const int lit = int(std::ceil(5 * info.affection - 1e-9));
                for (int i = 0; i < 5; ++i) {
                    const QColor heart = i > 4 - lit ? c(MenuPalette::dyn("#FFA24A", 1, "#F28C28", 1))
                                                     : withAlpha(c(MenuPalette::text2), 0.18);
                    Symbols::paint(p, "heart.fill", QRectF(r.left() + 8, r.top() + 8 + i * 8, 7, 7), heart);
                }
            }
            p.restore();
        }
        const auto tiles = careTiles(model_, model_.canFeed);
        const std::size_t rows = (model_.cats.size() + 2) / 3;
        y += double(rows) * cardH + double(rows > 0 ? rows - 1 : 0) * cardGap;
        if (!tiles.empty()) {
            y += 12;
            caption("VERSORGUNG");
            for (const CareTile& t : tiles) {
                const QRectF r = spots_[spot].rect;
                if (!dirty.intersects(r.toAlignedRect())) {
                    ++spot;
                    continue;
                }
                const double hover = hoverAmount(int(spot));
                p.save();
                pressTransform(p, int(spot++));
                p.setPen(Qt::NoPen);
                p.setBrush(mix(c(MenuPalette::tile), c(MenuPalette::tileHover), hover));
                p.drawRoundedRect(r, 12, 12);
                const QRectF circle(r.left() + 9, r.center().y() - 14, 28, 28);
                p.setBrush(t.active ? c(MenuPalette::fill(t.tone)) : withAlpha(c(MenuPalette::text2), 0.18));
                p.drawEllipse(circle);
                Symbols::paint(p, t.icon, circle.adjusted(8, 8, -8, -8),
                               t.active ? QColor(Qt::white) : c(MenuPalette::text2));
                const double tx = circle.right() + 7;
                const double accessory = t.gauge ? 12 + 7 : 0;
                line(p, QRectF(tx, r.center().y() - 16, r.right() - 9 - tx - accessory, 16), t.title,
                     Brand::rounded(12.5, QFont::DemiBold), c(MenuPalette::text));
                line(p, QRectF(tx, r.center().y() + 2, r.right() - 9 - tx - accessory, 14), t.subtitle,
                     Brand::system(11, QFont::Medium), c(MenuPalette::text2));
                if (t.gauge) {
                    const int n = int(std::ceil(10 * *t.gauge - 1e-9));
                    const QColor on =
                        t.lowGauge ? c(MenuPalette::dyn("#FFA24A", 1, "#F28C28", 1)) : c(MenuPalette::food);
                    for (int row = 0; row < 5; ++row)
                        for (int col = 0; col < 2; ++col) {
                            const QRectF sq(r.right() - 9 - 12 + col * 7, r.center().y() + 16.5 - 5 - row * 7,
                                            5, 5);
                            p.fillRect(sq, 2 * row + col < n ? on : withAlpha(c(MenuPalette::text2), 0.15));
                        }
                }
                p.restore();
            }
        }
        if (!awayTile_.isEmpty()) {
            paintAwayTile(p, spot);
            spot += awayChips().size();
        }
    }
    if (!hero_.isEmpty()) {
        paintAwayHero(p);
        ++spot;
    }
    if (!elsewhere_.isEmpty()) {
        paintElsewhereHero(p);
        spot += std::ranges::count_if(homeCallRects_, [](const QRectF& r) { return !r.isEmpty(); });
        if (model_.homeCanCall)
            ++spot;
    }

    // ---- footer
    const QRectF settingsSpot = spots_[spot].rect;
    const double fy = settingsSpot.top() - 6 - 1;
    p.fillRect(QRectF(0, fy, panelWidth, 1), c(MenuPalette::hairline));
    for (std::size_t i = spot; i < spots_.size(); ++i)
        if (const double hover = hoverAmount(int(i)); hover > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(c(MenuPalette::text), 0.06 * hover));
            p.drawRoundedRect(spots_[i].rect, 6, 6);
        }
    Symbols::paint(p, "gearshape", QRectF(settingsSpot.left() + 8, settingsSpot.center().y() - 6, 12, 12),
                   c(MenuPalette::text));
    line(p, QRectF(settingsSpot.left() + 8 + 12 + 6, settingsSpot.top(), settingsWidth - 26 - 8 - 50, 26),
         "Einstellungen …", Brand::system(12), c(MenuPalette::text));
    line(p, QRectF(settingsSpot.left(), settingsSpot.top(), settingsSpot.width() - 8, 26), "Strg+,",
         Brand::system(12), c(MenuPalette::text2), Qt::AlignRight | Qt::AlignVCenter);
    Symbols::paint(p, "power", spots_[spot + 1].rect.adjusted(8, 7, -8, -7), c(MenuPalette::text));
    Symbols::paint(p, "arrow.triangle.2.circlepath", spots_[spot + 2].rect.adjusted(8, 7, -8, -7),
                   c(MenuPalette::text));

    // the border, inside the edge
    QPainterPath border;
    border.addRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.strokePath(border, QPen(c(MenuPalette::hairline), 1));
}

} // namespace px
