#include "app/menu/ui/StatusMenuView.h"

#include "app/menu/CareTiles.h"
#include "app/menu/StatusIcon.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/Symbols.h"
#include "kit/sprites/SpriteFactory.h"
#include "kit/sprites/SpriteSet.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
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

} // namespace

StatusMenuView::StatusMenuView(const StatusMenuModel& model, std::function<void(const MenuAction&)> act,
                               QWidget* parent)
    : QWidget(parent), model_(model), act_(std::move(act)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    rebuild();
}

void StatusMenuView::setAppearance(Appearance appearance) {
    appearance_ = appearance;
    update();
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
    update();
}

int StatusMenuView::spotAt(QPointF p) const {
    for (std::size_t i = 0; i < spots_.size(); ++i)
        if (spots_[i].rect.contains(p))
            return int(i);
    return -1;
}

void StatusMenuView::mouseMoveEvent(QMouseEvent* e) {
    const int h = spotAt(e->position());
    if (h != hover_) {
        hover_ = h;
        update();
    }
}

void StatusMenuView::leaveEvent(QEvent*) {
    hover_ = -1;
    update();
}

void StatusMenuView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const int i = spotAt(e->position());
    if (i >= 0 && act_)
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

void StatusMenuView::paintEvent(QPaintEvent*) {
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
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(r);
            p.setPen(QPen(c(MenuPalette::hairline), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
            Symbols::paint(p, icon, r.adjusted(8, 8, -8, -8), ink);
        };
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
    // the pause button comes first
    std::size_t spot = here ? 1 : 0;
    if (here) {
        const bool anyDog =
            std::ranges::any_of(model_.cats, [](const auto& ci) { return ci.profile.isDog(); });
        caption(anyDog ? "TIERE" : "KATZEN");
        for (std::size_t i = 0; i < model_.cats.size(); ++i, ++spot) {
            const auto& info = model_.cats[i];
            const QRectF r = spots_[spot].rect;
            const bool hover = hover_ == int(spot);
            QPainterPath shape;
            shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
            if (info.enabled) {
                p.fillPath(shape,
                           c(MenuPalette::accent(info.profile, hover ? 0.22 : 0.14, hover ? 0.28 : 0.2)));
                if (hover)
                    p.strokePath(shape, QPen(c(MenuPalette::accent(info.profile, 0.45, 0.45)), 1));
            } else {
                p.fillPath(shape, hover ? c(MenuPalette::tileHover) : withAlpha(c(MenuPalette::tile), 0.5));
                QPen dash(withAlpha(c(MenuPalette::text2), 0.45), 1);
                dash.setDashPattern({3, 3});
                p.strokePath(shape, dash);
            }
            // the pet in its pose
            const std::string key = info.profile.id + "/" + std::string(anim::toString(info.pose)) + "/" +
                                    info.profile.appearance.base + info.profile.species.value_or("");
            auto it = sprites_.find(key);
            if (it == sprites_.end()) {
                QImage img;
                if (auto set = SpriteFactory::build(info.profile, true)) {
                    const auto& anim = (*set)[info.pose];
                    if (!anim.frames.empty() && anim.frames.front())
                        img = image(anim.frames.front()->canvas());
                }
                it = sprites_.emplace(key, img).first;
            }
            const QRectF spriteBox(r.center().x() - 30, r.top() + 6, 60, 56);
            if (!it->second.isNull()) {
                QImage img = it->second;
                if (!info.enabled)
                    img =
                        img.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
                const double s = std::floor(std::min(60.0 / img.width(), 56.0 / img.height()) * 2) / 2;
                const QSizeF size(img.width() * s, img.height() * s);
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.setOpacity(info.enabled ? 1 : 0.45);
                if (!info.enabled) // keep the transparent parts transparent
                    img.setAlphaChannel(it->second.convertToFormat(QImage::Format_Alpha8));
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
                    p.setBrush(c(MenuPalette::fill(info.status.tone)));
                    p.drawEllipse(QPointF(chip.left() + 7 + 4.5, chip.center().y()), 2.5, 2.5);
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
        }
        const auto tiles = careTiles(model_, model_.canFeed);
        const std::size_t rows = (model_.cats.size() + 2) / 3;
        y += double(rows) * cardH + double(rows > 0 ? rows - 1 : 0) * cardGap;
        if (!tiles.empty()) {
            y += 12;
            caption("VERSORGUNG");
            for (const CareTile& t : tiles) {
                const QRectF r = spots_[spot].rect;
                const bool hover = hover_ == int(spot++);
                p.setPen(Qt::NoPen);
                p.setBrush(hover ? c(MenuPalette::tileHover) : c(MenuPalette::tile));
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
            }
        }
    }

    // ---- footer
    const QRectF settingsSpot = spots_[spot].rect;
    const double fy = settingsSpot.top() - 6 - 1;
    p.fillRect(QRectF(0, fy, panelWidth, 1), c(MenuPalette::hairline));
    for (std::size_t i = spot; i < spots_.size(); ++i)
        if (hover_ == int(i)) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(c(MenuPalette::text), 0.06));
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
