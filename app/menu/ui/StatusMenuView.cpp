/*
 * Lays out, paints and serves the status panel in a single widget. rebuild() runs layOut(), which
 * turns the model into rectangles: clickable spots with an action, a tooltip, a part and an index,
 * and plain boxes for the rest. Painting, hit tests and tooltips read those rectangles, so
 * rebuild() must follow a change of the model or the indices may no longer fit. Hover and press
 * states name spots by their place in the list. A click hands the spot's action to the callback,
 * and a timer repaints the moving parts while there are some.
 */
#include "app/menu/ui/StatusMenuView.h"

#include "app/menu/AwayScene.h"
#include "app/menu/CareTiles.h"
#include "app/menu/StatusIcon.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/Symbols.h"
#include "kit/onboarding/OnboardingText.h"
#include "kit/presence/PlacesText.h"
#include "kit/props/DogText.h"
#include "kit/props/FlapArt.h"
#include "kit/props/GiftArt.h"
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
#include <QWheelEvent>

#include <cmath>

namespace px {

using Tone = StatusMenuModel::Tone;
using Kind = MenuAction::Kind;
using Part = StatusMenuView::Part;

namespace {

constexpr double pad = 14;
constexpr double cardW = 98, cardH = 112, cardGap = 8;
// Two care tiles with their gap take 2 * 152 + 8 = 312 points and three cards take 3 * 98 + 2 * 8
// = 310, so both grids fill nearly the same width.
constexpr double tileW = 152, tileH = 58, tileGap = 8;
constexpr double headerGradient = 72;
// Wider than 170: "Strg+," takes more room than a command sign.
constexpr double settingsWidth = 190;

QImage image(const PixelCanvas& c) {
    // This overload makes an image with its own pixels in plain, not premultiplied, RGBA. The one
    // below borrows premultiplied pixels, so the two differ in both format and lifetime.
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
    // The image is good only as long as art lives. Callers keep the shared picture in a local
    // while they draw it.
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
    // Multiplies the colour's own alpha instead of replacing it: a colour at 0.5 asked for 0.5
    // ends at 0.25.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    // Blends the four channels, alpha included, from a at t = 0 to b at t = 1. fromRgbF() wants
    // values from 0 to 1, which holds while t stays in that range, as the hover amount does.
    auto m = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()),
                            m(a.alphaF(), b.alphaF()));
}

// The pulse of an urgent chip's dot: between 0.5 and 1, once every 1.2 s.
double pulse(double seconds) {
    // The absolute value turns each half wave into a full beat: 0.5 at 0 s, 1 at 0.6 s and 0.5
    // again at 1.2 s.
    return 0.5 + 0.5 * std::abs(std::sin(seconds * M_PI / 1.2));
}

// Seconds since the first of January 2001, the clock the pulse runs on.
double referenceSeconds() {
    // 978307200 is that midnight (UTC) in Unix seconds. The wall clock is used rather than clock_,
    // so the phase does not depend on when the view was made.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

// Seven chips with their gaps take 7 * 37 + 6 * 4 = 283 points, which must fit inside the away
// tile.
constexpr double chipW = 37, chipH = 24, chipGap = 4;
// The rows under the care section.
constexpr double rowGap = 8, dogTileH = 38, rowTileH = 50;
constexpr double giftCell = 28, giftGap = 3;
constexpr double laserTileH = 54, segmentW = 44, segmentH = 32;
// A bowl's gauge and the litter box's smell at a care tile's end.
constexpr double gaugeW = 12, stinkW = 24;

// The away tile's header.
QFont awayTitleFont() {
    // The fonts of this header are shared by layOut(), which measures the texts, and
    // paintAwayTile(), which draws them. If they differed, the choice of where the key goes would
    // no longer match the painted widths.
    return Brand::rounded(12.5, QFont::DemiBold);
}
QFont awayNoteFont() {
    return Brand::system(10.5);
}
QFont awayKeyFont() {
    return Brand::system(10.5, QFont::Medium);
}
constexpr double awayKeyLineH = 14;
// The flap, the title and the note with their gaps.
double awayHeaderWidth() {
    // Adds up what paintAwayTile() spends: 16 for the flap, 7 of gap, the title, 7 of gap and the
    // note. The extra point after each text keeps rounding from cutting a text that just fits.
    return 16 + 7 + QFontMetricsF(awayTitleFont()).horizontalAdvance("Rauslassen") + 1 + 7 +
           QFontMetricsF(awayNoteFont()).horizontalAdvance("kommen von selbst rein") + 1;
}
double awayKeyWidth() {
    return QFontMetricsF(awayKeyFont()).horizontalAdvance(awayKeyText) + 1;
}

// One line that shrinks to 85 % of its size before it is cut with an ellipsis.
void fittedLine(QPainter& p, const QRectF& r, const std::string& text, const QFont& font,
                const QColor& colour, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    const double w = QFontMetricsF(font).horizontalAdvance(q(text));
    // A text that fits goes straight through. A box without width does too, since there is no
    // sensible scale for it.
    if (w <= r.width() || r.width() <= 0) {
        line(p, r, text, font, colour, align);
        return;
    }
    // A text of 120 in a box of 110 is drawn at 0.917 and stays whole. One of 150 would need 0.73,
    // so it is held at 0.85 and cut at 110 / 0.85, about 129, before scaling.
    const double k = std::max(0.85, r.width() / w);
    p.save();
    // Scaled around the line's anchor so that it keeps its place.
    const double ax = align & Qt::AlignHCenter ? r.center().x()
                      : align & Qt::AlignRight ? r.right()
                                               : r.left();
    p.translate(ax, r.center().y());
    p.scale(k, k);
    p.translate(-ax, -r.center().y());
    // The box is widened by 1 / k about the same anchor, so after scaling it covers the width of r
    // again. Its height can stay, because the text is centred on the line about which the scaling
    // is done.
    const QRectF wide(ax - (ax - r.left()) / k, r.top(), r.width() / k, r.height());
    line(p, wide, text, font, colour, align);
    p.restore();
}

// The elsewhere hero's texts.
std::string elsewhereTitle(const StatusMenuModel& m) {
    // layOut() measures this text and paintElsewhereHero() draws it. With one source for both, the
    // room kept always suits the words.
    return m.homeMoving ? PlacesText::flap : "Gerade ist keines deiner Tiere hier";
}

std::string elsewhereHint(const StatusMenuModel& m) {
    // Being offline is tested first and so wins over the offer to call. An empty hint takes no
    // room in the layout.
    if (m.homeOffline)
        return "Sobald die Verbindung wieder da ist, kannst du sie rufen.";
    if (m.homeCanCall)
        return "Ruf sie, dann kommen sie durch die Katzenklappe, sobald sie Lust haben.";
    return {};
}

std::string elsewhereButton(const StatusMenuModel& m) {
    if (m.homeOffline)
        return PlacesText::offline;
    // As long as some pet can still be called, the button keeps offering that, even with others
    // already on their way.
    if (m.homeMoving && !m.homeCanCall)
        return "Sie kommen gleich";
    return "Alle hierher rufen";
}

double wrappedHeight(const std::string& text, const QFont& font, double width) {
    QFontMetricsF fm(font);
    // Rounded up to whole points, so the last line is not short of a fraction when it is painted
    // into this height.
    return std::ceil(fm.boundingRect(QRectF(0, 0, width, 1000), int(Qt::TextWordWrap), q(text)).height());
}

// The width of what stands at a home row's end: the paw print, the call button or nothing.
double homeRowAccessory(const StatusMenuModel::HomeRow& row) {
    // A pet on its way shows the paw print even if it could be called. layOut() and
    // paintElsewhereHero() decide in the same order, so the width kept here is the width used
    // there.
    if (row.coming)
        return 10;
    if (row.canCall)
        return 9 + QFontMetricsF(Brand::system(11, QFont::DemiBold)).horizontalAdvance("Rufen") + 9;
    return 0;
}

// A row: its name over at most two lines of where it is.
double homeRowHeight(const StatusMenuModel::HomeRow& row, double width) {
    const double accessory = homeRowAccessory(row);
    // 10 of inset, 16 for the symbol, 8 of gap, then what stands at the end with 4 before it, and
    // 10 of inset. paintElsewhereHero() places the text with the same numbers; if one side changes
    // alone, the lines wrap differently from what was measured.
    const double textW = width - 10 - 16 - 8 - (accessory > 0 ? accessory + 4 : 0) - 10;
    const QFont f = Brand::system(11);
    const double lineH = std::ceil(QFontMetricsF(f).lineSpacing());
    const double h = std::min(wrappedHeight(row.text, f, textW), 2 * lineH);
    // 5 above, 15 for the name, 1 of gap, the text and 5 below: one line of 14 gives 40. The lower
    // bound of 32 is the 22-point call button with 5 above and below it.
    return std::max(5 + 15 + 1 + h + 5, 22.0 + 10);
}

// The moving parts are repainted 20 times a second.
constexpr int tickMs = 50;
constexpr int hoverMs = 120;
constexpr int pressMs = 250;
constexpr double pressedScale = 0.96;

} // namespace

StatusMenuView::StatusMenuView(const StatusMenuModel& model, std::function<void(const MenuAction&)> act,
                               QWidget* parent)
    : QWidget(parent), model_(model), act_(std::move(act)) {
    // Without tracking, Qt sends move events just while a button is held, and the hover effect
    // lives on those events.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    clock_.start();
    hoverAnim_.setDuration(hoverMs);
    hoverAnim_.setEasingCurve(QEasingCurve::OutCubic);
    // One animation serves two spots: its value goes to the one entered, and 1 minus the value to
    // the one left, through hoverAmount().
    hoverAnim_.setStartValue(0.0);
    hoverAnim_.setEndValue(1.0);
    connect(&hoverAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverT_ = v.toDouble();
        update();
    });
    // A spring that overshoots a little on the way back.
    pressAnim_.setDuration(pressMs);
    // The same curve runs on the press, so there the scale dips slightly below 0.96 before it
    // settles.
    pressAnim_.setEasingCurve(QEasingCurve::OutBack);
    connect(&pressAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pressScale_ = v.toDouble();
        update();
    });
    tick_.setInterval(tickMs);
    connect(&tick_, &QTimer::timeout, this, [this] { tick(); });
    // Lays everything out once, so sizeHint() and the hit tests have answers before the view is
    // shown.
    rebuild();
}

void StatusMenuView::setAppearance(Appearance appearance) {
    // Colours are resolved while painting, through c(), so a repaint is enough and the layout
    // stays.
    appearance_ = appearance;
    update();
}

void StatusMenuView::setReduceMotion(bool reduce) {
    reduceMotion_ = reduce;
    // Turning motion off has to stop a running timer, and turning it on may have to start one.
    updateTicking();
    update();
}

void StatusMenuView::setHover(int spot) {
    // Each mouse move ends up here, so the same spot must be ignored: restarting the animation
    // every time would keep it at its beginning while the pointer moves.
    if (spot == hover_)
        return;
    // Just one pair of spots fades at a time. With a quick sweep over several spots, the one left
    // before the last loses its highlight at once.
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
    // A card's sprite moves while the pointer is on it, so a change of hover can start or stop the
    // timer.
    updateTicking();
    update();
}

double StatusMenuView::hoverAmount(int spot) const {
    // -1 stands for no spot and is answered first, since hoverIn_ and hoverOut_ can be -1 too and
    // would otherwise match it.
    if (spot < 0)
        return 0;
    if (spot == hoverIn_)
        return hoverT_;
    if (spot == hoverOut_)
        return 1 - hoverT_;
    return 0;
}

void StatusMenuView::pressTransform(QPainter& p, int spot) const {
    // Does nothing except for the spot pressed last while it is not at full size. The transform
    // stays on the painter, so callers put save() and restore() around this call and what they
    // draw after it.
    if (spot != scaled_ || spot < 0 || spot >= int(spots_.size()) || pressScale_ == 1)
        return;
    const QPointF mid = spots_[std::size_t(spot)].rect.center();
    // The origin is moved to the middle of the spot, so that it shrinks in place instead of
    // towards the corner of the panel.
    p.translate(mid);
    p.scale(pressScale_, pressScale_);
    p.translate(-mid);
}

bool StatusMenuView::spriteMoves(const StatusMenuModel::CatInfo& info, int spot) const {
    return !reduceMotion_ && info.enabled && (hover_ == spot || info.status.urgent);
}

void StatusMenuView::updateTicking() {
    bool moves = false;
    // walk_ has a size just in the away view, where the pets walk without being pointed at; a
    // single enabled pet is reason enough to tick.
    if (isVisible() && !reduceMotion_ && !walk_.isEmpty())
        moves = std::ranges::any_of(model_.cats, [](const auto& ci) { return ci.enabled; });
    if (isVisible() && !reduceMotion_)
        for (std::size_t i = 0; i < spots_.size() && !moves; ++i)
            moves = movesByItself(spots_[i], int(i));
    // start() on a running QTimer begins its interval anew. Frequent hover changes would then keep
    // putting off the next tick, so it is started just when it stands still.
    if (moves && !tick_.isActive())
        tick_.start();
    else if (!moves && tick_.isActive())
        tick_.stop();
}

bool StatusMenuView::movesByItself(const Spot& s, int spot) const {
    if (s.part == Part::card) {
        const auto& info = model_.cats[s.index];
        // An urgent card counts even when its pet is switched off or stands still, because the dot
        // in its chip goes on pulsing.
        return info.status.urgent || spriteMoves(info, spot);
    }
    return s.part == Part::care && careTiles_[s.index].stink;
}

void StatusMenuView::tick() {
    // Only the sprites, the dots and the smell are painted again.
    if (!walk_.isEmpty())
        update(walk_.toAlignedRect());
    // update() with a rectangle keeps the dirty area small, and paintEvent() skips the spots that
    // lie outside it.
    for (std::size_t i = 0; i < spots_.size(); ++i)
        if (movesByItself(spots_[i], int(i)))
            update(spots_[i].rect.toAlignedRect());
}

void StatusMenuView::showEvent(QShowEvent*) {
    // The timer test asks for visibility, which fails while the view is being built, so showing it
    // is the moment to ask again.
    updateTicking();
}

void StatusMenuView::hideEvent(QHideEvent*) {
    // No release or leave event needs to arrive once the panel is hidden. A press, a drag or a
    // highlight left over would come back with the next opening, so they are all dropped here. The
    // scroll positions are kept; resetScroll() is there for them.
    tick_.stop();
    hoverAnim_.stop();
    pressAnim_.stop();
    pressed_ = scaled_ = -1;
    dragBar_ = 0;
    pressScale_ = 1;
    hover_ = hoverIn_ = hoverOut_ = -1;
}

const StatusMenuView::Sprite& StatusMenuView::sprite(const CatProfile& profile, AnimKind pose) {
    // The key joins the pet, its pose, its base coat and its species, so a pet whose coat or
    // species changes gets new art instead of the cached one.
    const std::string key = profile.id + "/" + std::string(anim::toString(pose)) + "/" +
                            profile.appearance.base + profile.species.value_or("");
    auto it = sprites_.find(key);
    if (it == sprites_.end()) {
        Sprite s;
        // When no set can be built, the empty entry is cached all the same. The painters test for
        // missing frames, and the build is not tried again at each repaint.
        if (auto set = SpriteFactory::build(profile, true)) {
            s.anim = (*set)[pose];
            // A missing frame becomes a null image instead of being dropped, so the positions
            // still match the frame numbers of the animation.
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

void StatusMenuView::setHeightLimit(int limit) {
    if (limit == heightLimit_)
        return;
    // Negative limits become 0, which layOut() takes as no limit.
    heightLimit_ = std::max(0, limit);
    rebuild();
}

bool StatusMenuView::scrollCardsBy(double dy) {
    // The range is that of the last layout and is 0 while the cards have no box of their own.
    // False means that nothing moved, which tells wheelEvent() to try the body instead.
    const double to = std::clamp(cardScroll_ + dy, 0.0, cardScrollMax_);
    if (to == cardScroll_)
        return false;
    cardScroll_ = to;
    // The rectangles already contain the scroll position, so each step needs a new layout and not
    // just a repaint.
    rebuild();
    return true;
}

bool StatusMenuView::scrollBodyBy(double dy) {
    // Works like scrollCardsBy(); bodyScrollMax_ is 0 while the whole panel fits its limit.
    const double to = std::clamp(bodyScroll_ + dy, 0.0, bodyScrollMax_);
    if (to == bodyScroll_)
        return false;
    bodyScroll_ = to;
    rebuild();
    return true;
}

void StatusMenuView::resetScroll() {
    if (cardScroll_ == 0 && bodyScroll_ == 0)
        return;
    cardScroll_ = bodyScroll_ = 0;
    rebuild();
}

void StatusMenuView::rebuild() {
    layOut();
    // Fewer pets or a taller screen than before: the scroll positions come back within reach.
    const double cards = std::clamp(cardScroll_, 0.0, cardScrollMax_);
    const double body = std::clamp(bodyScroll_, 0.0, bodyScrollMax_);
    // The ranges come out of layOut(), so the positions can be corrected only after it, and a
    // second pass puts the rectangles where they belong. One repeat is enough, as the ranges do
    // not depend on the positions. A scroll of 240 with 120 left in range becomes 120.
    if (cards != cardScroll_ || body != bodyScroll_) {
        cardScroll_ = cards;
        bodyScroll_ = body;
        layOut();
    }
    setFixedSize(panelWidth, height_);
    // The new list can be shorter, and an index past its end names no spot.
    if (hover_ >= int(spots_.size()))
        hover_ = -1;
    updateTicking();
    update();
}

void StatusMenuView::layOut() {
    // The spots hold indices into the tile lists, so all of these lists are emptied and filled
    // again together.
    spots_.clear();
    tips_.clear();
    captions_.clear();
    careTiles_.clear();
    dogTiles_.clear();
    toyTiles_.clear();
    allPetsTiles_.clear();
    laserTile_ = gifts_ = awayTile_ = awayKeyLine_ = {};
    // A new spot starts without a clip, which means it is not cut; boxed cards and a scrolling
    // body set one later. The order of adding matters too, because spotAt() returns the first spot
    // under the pointer.
    auto add = [this](QRectF rect, MenuAction action, std::string tooltip, Part part, std::size_t index = 0) {
        spots_.push_back({rect, std::move(action), std::move(tooltip), part, index, {}});
    };
    double y = 0;
    // header: 14 + 34 + 12
    const double headerH = 14 + 34 + 12;
    // Exactly one of three views is laid out: the household, the away hero or the elsewhere hero.
    // With nobody here, the elsewhere hero wins even if away is set.
    const bool here = !model_.away && !model_.nobodyHere;
    if (here) {
        // Centres the 28-point buttons in the 34-point header line: 14 + 3 = 17.
        const double by = 14 + (34 - 28) / 2.0;
        add(QRectF(panelWidth - pad - 28 - 10 - 28, by, 28, 28), MenuAction::of(Kind::photo),
            "Foto machen (Strg+S) – landet in der Zwischenablage und unter Bilder", Part::photo);
        add(QRectF(panelWidth - pad - 28, by, 28, 28), MenuAction::of(Kind::togglePause),
            model_.paused ? "Fortsetzen (Strg+P)" : "Pausieren (Strg+P)", Part::pause);
    }
    // What lies between the header and the footer scrolls as one where the panel is too low for
    // it: laid out here shifted by the scroll, and cut to its box once its height is known.
    const std::size_t bodyFirst = spots_.size();
    // With a scroll of 50 the first section starts at 60 - 50 = 10, behind the header, and the
    // clip set further down hides that part.
    y = headerH - bodyScroll_;
    cardsView_ = {};
    cardScrollMax_ = 0;
    // A section: 12 above every one but the first, then its caption.
    auto section = [&](std::string title, std::string trailing = {}) {
        if (!captions_.empty())
            y += 12;
        captions_.push_back({y, std::move(title), std::move(trailing)});
        // 16 for the caption and 6 below it. After the call y is the top of the section's content,
        // which the code below relies on.
        y += 16 + 6;
    };
    // A row of tiles of one width from the left edge.
    auto row = [&](const std::vector<RowTile>& tiles, double w, double h, Part part) {
        for (std::size_t i = 0; i < tiles.size(); ++i)
            add(QRectF(pad + double(i) * (w + rowGap), y, w, h), tiles[i].action, tiles[i].tooltip, part, i);
        y += h;
    };
    if (here) {
        // pets: caption, then three columns of cards
        const bool anyDog =
            std::ranges::any_of(model_.cats, [](const auto& ci) { return ci.profile.isDog(); });
        section(anyDog ? "Tiere" : "Katzen");
        // Rounded up: 7 pets give (7 + 2) / 3 = 3 rows, 3 * 112 + 2 * 8 = 352 points high. With no
        // pets there are 0 rows, and the test in the next line keeps the unsigned rows - 1 from
        // wrapping round.
        const std::size_t rows = (model_.cats.size() + 2) / 3;
        const double gridH = double(rows) * cardH + double(rows > 0 ? rows - 1 : 0) * cardGap;
        // More than two full rows: the cards scroll in a box of their own.
        const bool boxed = model_.cats.size() >= cardsThatScroll;
        // A scroll position left from a time with more pets must not shift cards that now stand
        // free.
        const double shift = boxed ? cardScroll_ : 0;
        if (boxed) {
            cardsView_ = QRectF(pad, y, 3 * cardW + 2 * cardGap, cardsBoxHeight);
            // What the box cannot show is the distance to scroll. Without a box it keeps the 0 set
            // above.
            cardScrollMax_ = std::max(0.0, gridH - cardsBoxHeight);
        }
        for (std::size_t i = 0; i < model_.cats.size(); ++i) {
            // The cards fill row by row: index 4 is column 1 of row 1, at x 14 + 106 = 120 and 120
            // points below the first row.
            const double x = pad + double(i % 3) * (cardW + cardGap);
            const double cy = y + double(i / 3) * (cardH + cardGap) - shift;
            add(QRectF(x, cy, cardW, cardH), MenuAction::toggleCat(model_.cats[i].profile.id),
                cardTooltip(model_.cats[i], int(i) + 1), Part::card, i);
            // cardsView_ is empty when the cards have no box, and then the card stays uncut.
            spots_.back().clip = cardsView_;
        }
        y += boxed ? cardsBoxHeight : gridH;

        // care: the reset button at the caption's end, then two columns of tiles
        section("Versorgung");
        // section() has already moved y below its caption, so 6 + 16 points back up put the button
        // on the caption's own line.
        if (model_.hasProps)
            add(QRectF(panelWidth - pad - 20, y - 6 - 16, 20, 16), MenuAction::of(Kind::resetProps),
                "Napf, Brunnen & Klo zurückstellen", Part::reset);
        careTiles_ = careTiles(model_);
        for (std::size_t i = 0; i < careTiles_.size(); ++i) {
            const double x = pad + double(i % 2) * (tileW + tileGap);
            const double ty = y + double(i / 2) * (tileH + tileGap);
            add(QRectF(x, ty, tileW, tileH), careTiles_[i].action, careTiles_[i].tooltip(), Part::care, i);
        }
        // Rounded up to whole rows: 5 tiles give 3 rows, 3 * 58 + 2 * 8 = 190 points high. The
        // count is unsigned, so the list must hold at least one tile for rows2 - 1 to make sense.
        const std::size_t rows2 = (careTiles_.size() + 1) / 2;
        y += double(rows2) * tileH + double(rows2 - 1) * tileGap;

        if (model_.dogsHere > 0) {
            section(std::string(DogText::dogsSection));
            dogTiles_ = dogTiles();
            row(dogTiles_, (panelWidth - 2 * pad - rowGap) / 2, dogTileH, Part::dog);
        }

        section("Spielzeug");
        toyTiles_ = toyTiles(model_);
        row(toyTiles_, cardW, rowTileH, Part::toy);

        section("Geschenke von draußen", giftCounter(model_.gifts));
        const auto cells = giftCells(model_.gifts);
        gifts_ =
            QRectF(pad, y, double(cells.size()) * giftCell + double(cells.size() - 1) * giftGap, giftCell);
        // Gifts have a tooltip but no action, so they go to tips_ and not to the spots.
        // paintGifts() takes its rectangles from here by index, so the order must stay that of
        // giftCells().
        for (std::size_t i = 0; i < cells.size(); ++i)
            tips_.push_back({QRectF(pad + double(i) * (giftCell + giftGap), y, giftCell, giftCell),
                             cells[i].tooltip,
                             {}});
        y += giftCell;

        // the laser: its switch at the tile's right end
        y += 12;
        laserTile_ = QRectF(pad, y, panelWidth - 2 * pad, laserTileH);
        const auto& segments = laserSegments();
        // Counted back from the right end: 10 of inset, 2 for the rim of the groove, then the
        // segments with 2 between them. Three segments would start 10 + 2 + 132 + 4 = 148 points
        // from the tile's right edge.
        double sx = laserTile_.right() - 10 - 2 - double(segments.size()) * segmentW -
                    double(segments.size() - 1) * 2;
        for (std::size_t i = 0; i < segments.size(); ++i, sx += segmentW + 2)
            add(QRectF(sx, laserTile_.center().y() - segmentH / 2, segmentW, segmentH),
                MenuAction::laserMode(segments[i].mode), segments[i].tooltip, Part::laser, i);
        y += laserTileH;

        // the away tile: its header (the key on a line of its own when it does not fit beside the
        // texts), then the seven duration chips
        y += 12;
        const double inner = panelWidth - 2 * pad - 20;
        // Measured at each layout, because the widths depend on the fonts at hand. The 7 is the
        // gap between the note and the key.
        const bool keyBeside = awayHeaderWidth() + 7 + awayKeyWidth() <= inner;
        // With the key on the title's line the tile is 10 + 17 + 8 + 24 + 10 = 69 high; a line of
        // its own adds 2 + 14 and makes it 85.
        const double headerH2 = 17 + (keyBeside ? 0 : 2 + awayKeyLineH);
        awayTile_ = QRectF(pad, y, panelWidth - 2 * pad, 10 + headerH2 + 8 + chipH + 10);
        // Set just in this case: paintAwayTile() takes an empty rectangle to mean that the key
        // stands beside the note. The line begins under the title, to the right of the flap.
        if (!keyBeside)
            awayKeyLine_ = QRectF(pad + 10 + 16 + 7, y + 10 + 17 + 2, inner - 16 - 7, awayKeyLineH);
        double cx = pad + 10;
        for (std::size_t i = 0; i < awayChips().size(); ++i, cx += chipW + chipGap)
            add(QRectF(cx, y + 10 + headerH2 + 8, chipW, chipH), MenuAction::awayFor(awayChips()[i].minutes),
                awayChipTooltip(awayChips()[i], model_.awayMinutes), Part::chip, i);
        y = awayTile_.bottom();

        // everyone at once
        y += 12;
        allPetsTiles_ = allPetsTiles();
        row(allPetsTiles_, cardW, rowTileH, Part::allPets);
    }
    // Emptied at each layout, since an empty box tells paintEvent() and updateTicking() that the
    // away view is not up.
    hero_ = walk_ = {};
    if (model_.away && !model_.nobodyHere) {
        // the away hero: the card, then its button
        y += 2;
        const double inner = 20 + 2 + 42 + (model_.awayUntil ? 2 + 16 : 0) + 2 + 48 + 2 + 4;
        hero_ = QRectF(pad, y, panelWidth - 2 * pad, 14 + inner + 14);
        // Measured from the bottom up: 14 of margin, 4 for the bar and 2 of gap, then 44 for the
        // pets. Of the 48 reserved for the walk, 4 stay free above them.
        walk_ = QRectF(hero_.left() + 14, hero_.bottom() - 14 - 4 - 2 - 44, hero_.width() - 28, 44);
        y = hero_.bottom() + 10;
        add(QRectF(pad, y, panelWidth - 2 * pad, 36), MenuAction::of(Kind::comeBack),
            "Katzenklappe auf und reinrufen (↩)", Part::comeBack);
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
                // The same sum as in homeRowAccessory(), which kept this width free when the row's
                // text was measured.
                const double w =
                    9 + QFontMetricsF(Brand::system(11, QFont::DemiBold)).horizontalAdvance("Rufen") + 9;
                const QRectF call(pad + 14 + innerW - 10 - w, cy + (h - 22) / 2, w, 22);
                homeCallRects_.push_back(call);
                add(call, MenuAction::callPet(row.id), row.name + " hierher rufen", Part::homeCall,
                    homeRowRects_.size() - 1);
            } else {
                // An empty entry keeps the list in step with the rows, because
                // paintElsewhereHero() looks up the button by the row's index.
                homeCallRects_.push_back({});
            }
            cy += h + 5;
        }
        // Takes back the gap behind the last row, so that it does not add to the margin below.
        // Without rows no gap was added.
        if (!model_.homeRows.empty())
            cy -= 5;
        const auto hint = elsewhereHint(model_);
        elsewhereHintH_ = hint.empty() ? 0 : wrappedHeight(hint, Brand::system(12), innerW);
        if (!hint.empty())
            cy += 8 + elsewhereHintH_;
        elsewhere_ = QRectF(pad, y, panelWidth - 2 * pad, cy + 14 - y);
        y = elsewhere_.bottom() + 10;
        callAll_ = QRectF(pad, y, panelWidth - 2 * pad, 36);
        // The button is always painted, from callAll_, but becomes a spot only when there is
        // someone to call. Without a spot it can be neither hovered nor clicked.
        if (model_.homeCanCall)
            add(callAll_, MenuAction::of(Kind::callHere),
                model_.homeOffline ? "Ohne Verbindung zu " + std::string(OnboardingText::siteHost) +
                                         " geht das gerade nicht."
                                   : "Alle hierher rufen (↩)",
                Part::callHere);
        y += 36;
    }
    y += 10;
    // Too high for the limit: the part between the header and the footer gets the room that is
    // left and scrolls.
    const double bodyH = y + bodyScroll_ - headerH;
    const double footerH = 1 + 38;
    bodyView_ = {};
    bodyScrollMax_ = 0;
    // bodyH has the scroll added back, so the outcome is the same at each scroll position. With a
    // limit of 600 and a body of 700, the header's 60 and the footer's 39 leave 501 points, and
    // 199 are left to scroll.
    if (heightLimit_ > 0 && headerH + bodyH + footerH > heightLimit_) {
        bodyView_ = QRectF(0, headerH, panelWidth, std::max(0.0, heightLimit_ - headerH - footerH));
        bodyScrollMax_ = bodyH - bodyView_.height();
        y = bodyView_.bottom();
        // Starts behind the header's buttons, which do not scroll. A boxed card already has a
        // clip, and that one is narrowed rather than replaced, so the card stays inside both
        // boxes.
        for (std::size_t i = bodyFirst; i < spots_.size(); ++i)
            spots_[i].clip = spots_[i].clip.isEmpty() ? bodyView_ : spots_[i].clip.intersected(bodyView_);
        for (Tip& t : tips_)
            t.clip = bodyView_;
    }
    // footer
    const double fy = y + 1;
    add(QRectF(8, fy + 6, settingsWidth, 26), MenuAction::of(Kind::settings), "", Part::settings);
    add(QRectF(panelWidth - 8 - 28, fy + 6, 28, 26), MenuAction::of(Kind::quit), "Beenden (Strg+Q)",
        Part::quit);
    add(QRectF(panelWidth - 8 - 28 - 4 - 28, fy + 6, 28, 26), MenuAction::of(Kind::updates),
        "Nach Updates suchen …", Part::updates);
    y = fy + 38;
    const int h = int(std::ceil(y));
    // Surrounding layouts are told only of a real change of height, not at each scroll step.
    if (h != height_) {
        height_ = h;
        updateGeometry();
    }
}

StatusMenuView::Bar StatusMenuView::cardsBar() const {
    // An empty bar means that there is nothing to scroll; painting and pressing both test its
    // handle for that.
    if (cardsView_.isEmpty() || cardScrollMax_ <= 0)
        return {};
    // In the padding right of the cards, as a thin bar that does not take their room.
    const QRectF track(cardsView_.right() + 3, cardsView_.top() + 2, 5, cardsView_.height() - 4);
    const double content = cardsView_.height() + cardScrollMax_;
    // The handle covers the same share of the track as the box does of the content, but at least
    // 24 points so that it can be grabbed. A box of 240 with 120 to scroll has a track of 236 and
    // a handle of about 157; scrolled half way, at 60, it stands about 39 below the top of the
    // track.
    const double h = std::max(24.0, track.height() * cardsView_.height() / content);
    const double top = track.top() + (track.height() - h) * cardScroll_ / cardScrollMax_;
    return {track, QRectF(track.left(), top, track.width(), h)};
}

StatusMenuView::Bar StatusMenuView::bodyBar() const {
    if (bodyView_.isEmpty() || bodyScrollMax_ <= 0)
        return {};
    const QRectF track(panelWidth - 2 - 5, bodyView_.top() + 2, 5, bodyView_.height() - 4);
    // The same sums as in cardsBar(), for the box between the header and the footer.
    const double content = bodyView_.height() + bodyScrollMax_;
    const double h = std::max(24.0, track.height() * bodyView_.height() / content);
    const double top = track.top() + (track.height() - h) * bodyScroll_ / bodyScrollMax_;
    return {track, QRectF(track.left(), top, track.width(), h)};
}

void StatusMenuView::paintBar(QPainter& p, const Bar& bar, bool active) const {
    if (bar.handle.isEmpty())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c(MenuPalette::text2), 0.12));
    p.drawRoundedRect(bar.track, bar.track.width() / 2, bar.track.width() / 2);
    p.setBrush(withAlpha(c(MenuPalette::text2), active ? 0.75 : 0.5));
    p.drawRoundedRect(bar.handle, bar.handle.width() / 2, bar.handle.width() / 2);
    p.restore();
}

void StatusMenuView::wheelEvent(QWheelEvent* e) {
    const QPointF at = e->position();
    // Qt reports 120 for one notch of a usual wheel; finer devices send less and so scroll by
    // fractions of a step.
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) {
        e->ignore();
        return;
    }
    // Turning the wheel away from the user counts as positive and should move the content back
    // towards its top, hence the sign.
    const double dy = -steps * wheelStep;
    // The 10 points on the right take in the cards' scroll bar, which stands 3 to 8 points beside
    // them.
    const bool overCards = !cardsView_.isEmpty() && cardsView_.adjusted(0, 0, 10, 0).contains(at) &&
                           (bodyView_.isEmpty() || bodyView_.contains(at));
    // The cards scroll first; once they are at their end the whole part moves on.
    bool moved = overCards && scrollCardsBy(dy);
    // The footer scrolls the body too, the header does not. When the panel is not cut there is no
    // range to scroll, so the call reports false and the event goes on to the parent.
    if (!moved && (bodyView_.isEmpty() || bodyView_.contains(at) || at.y() >= bodyView_.bottom()))
        moved = scrollBodyBy(dy);
    if (moved) {
        // The content has moved under a pointer that stood still, and no move event follows to
        // tell which spot lies there now.
        setHover(spotAt(at));
        e->accept();
    } else {
        e->ignore();
    }
}

int StatusMenuView::spotAt(QPointF p) const {
    // Tested against the part of a spot that shows, so a card scrolled out of its box does not
    // take clicks meant for something else.
    for (std::size_t i = 0; i < spots_.size(); ++i)
        if (spots_[i].shown().contains(p))
            return int(i);
    return -1;
}

std::string StatusMenuView::tooltipAt(QPointF p) const {
    // A spot ends the search even when its own text is empty, as it is for the settings button.
    if (const int i = spotAt(p); i >= 0)
        return spots_[std::size_t(i)].tooltip;
    for (const Tip& t : tips_)
        if ((t.clip.isEmpty() ? t.rect : t.rect.intersected(t.clip)).contains(p))
            return t.text;
    return {};
}

void StatusMenuView::mouseMoveEvent(QMouseEvent* e) {
    if (dragBar_ != 0) {
        // The handle follows the pointer: its way along the track stands for the whole scroll.
        const Bar bar = dragBar_ == 1 ? cardsBar() : bodyBar();
        // The free part of the track stands for the whole scroll range. When the handle fills the
        // track there is none, and the test below avoids dividing by zero.
        const double room = bar.track.height() - bar.handle.height();
        const double range = dragBar_ == 1 ? cardScrollMax_ : bodyScrollMax_;
        if (room > 0) {
            // With a range of 199 and 100 points of free track, each point of the pointer scrolls
            // 1.99. The way is measured from the start of the drag and not from the last event, so
            // a pointer that ran past the end and returns finds the handle where it held it.
            const double to = dragFromScroll_ + (e->position().y() - dragFromY_) * range / room;
            if (dragBar_ == 1)
                scrollCardsBy(to - cardScroll_);
            else
                scrollBodyBy(to - bodyScroll_);
        }
        return;
    }
    setHover(spotAt(e->position()));
}

void StatusMenuView::leaveEvent(QEvent*) {
    setHover(-1);
}

void StatusMenuView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // A press on a scroll bar takes its handle (on the track, the handle jumps there first).
    for (int which : {1, 2}) {
        // 1 is the bar of the cards and 2 that of the body, the same numbers dragBar_ holds; its 0
        // means that no bar is being dragged.
        const Bar bar = which == 1 ? cardsBar() : bodyBar();
        if (bar.handle.isEmpty() || !bar.track.adjusted(-2, 0, 2, 0).contains(e->position()))
            continue;
        if (!bar.handle.contains(e->position())) {
            const double room = bar.track.height() - bar.handle.height();
            const double range = which == 1 ? cardScrollMax_ : bodyScrollMax_;
            // Puts the middle of the handle under the pointer. Results beyond either end are
            // clamped by the scroll functions.
            const double to = (e->position().y() - bar.track.top() - bar.handle.height() / 2) * range / room;
            if (which == 1)
                scrollCardsBy(to - cardScroll_);
            else
                scrollBodyBy(to - bodyScroll_);
        }
        dragBar_ = which;
        // Noted after a possible jump, so the drag goes on from the new position without a second
        // leap.
        dragFromY_ = e->position().y();
        dragFromScroll_ = which == 1 ? cardScroll_ : bodyScroll_;
        update();
        return;
    }
    pressed_ = spotAt(e->position());
    if (pressed_ < 0)
        return;
    pressAnim_.stop();
    // Another spot starts at full size. The same spot pressed again while it still springs back
    // goes on from its present scale, without a jump.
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
    // A release that ends a drag is not a click, wherever the pointer is by then.
    if (dragBar_ != 0) {
        dragBar_ = 0;
        update();
        return;
    }
    const int down = pressed_;
    // scaled_ is left as it is: the spot still has to be painted while it springs back, after the
    // press itself is over.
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
        const std::string tip = tooltipAt(help->pos());
        if (!tip.empty()) {
            // Names come from outside: shown as plain text, line breaks kept.
            QString text = q(tip).toHtmlEscaped().replace("\n", "<br>");
            // Rich text wraps where Qt sees fit; white-space:pre keeps the lines as they were
            // written.
            QToolTip::showText(help->globalPos(), "<p style='white-space:pre'>" + text + "</p>", this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(e);
}

void StatusMenuView::paintCard(QPainter& p, const Spot& s) {
    const auto& info = model_.cats[s.index];
    const QRectF r = s.rect;
    // The index is worked out from the address, so s must be the element in spots_ itself and not
    // a copy of it.
    const int spot = int(&s - spots_.data());
    const double hover = hoverAmount(spot);
    p.save();
    pressTransform(p, spot);
    QPainterPath shape;
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    if (info.enabled) {
        p.fillPath(shape, mix(c(MenuPalette::accent(info.profile, 0.14, 0.2)),
                              c(MenuPalette::accent(info.profile, 0.22, 0.28)), hover));
        if (hover > 0)
            p.strokePath(shape, QPen(withAlpha(c(MenuPalette::accent(info.profile, 0.45, 0.45)), hover), 1));
    } else {
        p.fillPath(shape, mix(withAlpha(c(MenuPalette::tile), 0.5), c(MenuPalette::tileHover), hover));
        QPen dash(withAlpha(c(MenuPalette::text2), 0.45), 1);
        dash.setDashPattern({3, 3});
        p.strokePath(shape, dash);
    }
    // the pet in its pose
    const Sprite& art = sprite(info.profile, info.pose);
    // Frame 0 is the resting picture. The index from the animation is clamped, so it stays inside
    // the list of frames whatever the animation returns.
    int frame = 0;
    if (spriteMoves(info, spot) && !art.frames.empty())
        frame =
            std::clamp(art.anim.frameIndex(double(clock_.elapsed()) / 1000.0), 0, int(art.frames.size()) - 1);
    const QImage none;
    const QImage& still = art.frames.empty() ? none : art.frames[std::size_t(frame)];
    const QRectF spriteBox(r.center().x() - 30, r.top() + 6, 60, 56);
    if (!still.isNull()) {
        QImage img = still;
        // The grey format has no alpha channel, so the transparency is lost here and is put back
        // from the untouched frame further down.
        if (!info.enabled)
            img = img.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
        // Rounded down to half steps, so that the art's pixels keep an even size: a sprite 22 wide
        // and 20 high could grow by 2.727 and gets 2.5. Art wider than 120 or higher than 112
        // would round down to 0 and vanish.
        const double s = std::floor(std::min(60.0 / img.width(), 56.0 / img.height()) * 2) / 2;
        const QSizeF size(img.width() * s, img.height() * s);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setOpacity(info.enabled ? 1 : 0.45);
        if (!info.enabled) // keep the transparent parts transparent
            img.setAlphaChannel(still.convertToFormat(QImage::Format_Alpha8));
        p.drawImage(QRectF(spriteBox.center().x() - size.width() / 2, spriteBox.bottom() - size.height(),
                           size.width(), size.height()),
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
        // On a card 98 wide this leaves 67 points for the text, and the whole chip is then at most
        // 7 + 9 + 3 + 67 + 7 = 93 wide.
        const double maxText = r.width() - 6 - 14 - 3 - 8;
        const QString text = fm.elidedText(q(info.status.text), Qt::ElideRight, maxText);
        const double w = 7 + 9 + 3 + fm.horizontalAdvance(text) + 7;
        const QRectF chip(r.center().x() - w / 2, spriteBox.bottom() + 3 + 17 + 3, w, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c(MenuPalette::fill(info.status.tone)), 0.2));
        p.drawRoundedRect(chip, 9, 9);
        const QColor ink = c(MenuPalette::ink(info.status.tone));
        // The dot sits in the middle of the 9 points a symbol would take, so the text starts at
        // the same place in both cases.
        if (info.status.urgent) {
            p.save();
            p.setOpacity(reduceMotion_ ? 1.0 : pulse(referenceSeconds()));
            p.setBrush(c(MenuPalette::fill(info.status.tone)));
            p.drawEllipse(QPointF(chip.left() + 7 + 4.5, chip.center().y()), 2.5, 2.5);
            p.restore();
        } else {
            Symbols::paint(p, info.status.icon, QRectF(chip.left() + 7, chip.top() + 4.5, 9, 9), ink);
        }
        // The text has been cut to size already. One more point of width keeps line() from cutting
        // it a second time because of rounding.
        line(p, QRectF(chip.left() + 7 + 9 + 3, chip.top(), w - 7 - 9 - 3 - 7 + 1, 18), text.toStdString(), f,
             ink);
    }
    if (info.enabled) {
        // check mark badge
        const QRectF badge(r.right() - 6 - 18, r.top() + 6, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(c(MenuPalette::accent(info.profile, 1, 1)));
        p.drawEllipse(badge);
        Symbols::paint(p, "checkmark", badge.adjusted(4.5, 4.5, -4.5, -4.5), Qt::white);
        // hearts, filled from the bottom
        const int lit = int(std::ceil(5 * info.affection - 1e-9));
        for (int i = 0; i < 5; ++i) {
            // i counts from the top: with 3 lit, the hearts 2, 3 and 4 are coloured.
            const QColor heart = i > 4 - lit ? c(MenuPalette::dyn("#FFA24A", 1, "#F28C28", 1))
                                             : withAlpha(c(MenuPalette::text2), 0.18);
            Symbols::paint(p, "heart.fill", QRectF(r.left() + 8, r.top() + 8 + i * 8, 7, 7), heart);
        }
    }
    p.restore();
}

void StatusMenuView::beginTile(QPainter& p, const Spot& s) {
    // Leaves the press transform on the painter, so that the tile's contents shrink with it. The
    // caller saves the painter before this call and restores it once the contents are drawn.
    const int spot = int(&s - spots_.data());
    pressTransform(p, spot);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(c(MenuPalette::tile), c(MenuPalette::tileHover), hoverAmount(spot)));
    p.drawRoundedRect(s.rect, 12, 12);
}

void StatusMenuView::paintCareTile(QPainter& p, const Spot& s, double seconds) {
    const CareTile& t = careTiles_[s.index];
    const QRectF r = s.rect;
    p.save();
    beginTile(p, s);
    iconCircle(p, QRectF(r.left() + 9, r.center().y() - 14, 28, 28), t.icon, t.tone, t.active);
    const double tx = r.left() + 9 + 28 + 7;
    // The row's spacing of 7 keeps the texts off the gauge or the smell at its end.
    const double accessory = t.gauge ? gaugeW + 7 : t.stink ? stinkW + 7 : 0;
    // A tile 152 wide leaves 99 points for the texts, 80 beside a gauge and 68 beside the smell.
    const double textW = r.right() - 9 - tx - accessory;
    fittedLine(p, QRectF(tx, r.center().y() - 16, textW, 16), t.title, Brand::rounded(12.5, QFont::DemiBold),
               c(MenuPalette::text));
    fittedLine(p, QRectF(tx, r.center().y() + 2, textW, 14), t.subtitle, Brand::system(11, QFont::Medium),
               c(MenuPalette::text2));
    if (t.gauge) {
        const int n = gaugeLit(*t.gauge);
        const QColor on = t.lowGauge ? c(MenuPalette::dyn("#FFA24A", 1, "#F28C28", 1)) : c(MenuPalette::food);
        // Filled from the bottom, two squares to a row and the left one first: 5 lit squares make
        // two full rows and the left half of the third. The five rows are 33 points high, so the
        // lowest ends 16.5 below the middle.
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 2; ++col) {
                const QRectF sq(r.right() - 9 - gaugeW + col * 7, r.center().y() + 16.5 - 5 - row * 7, 5, 5);
                p.fillRect(sq, 2 * row + col < n ? on : withAlpha(c(MenuPalette::text2), 0.15));
            }
    }
    if (t.stink) {
        // Three wavy lines rising from the box, each swaying and fading in its own rhythm.
        const QRectF frame(r.right() - 9 - stinkW, r.center().y() - stinkW / 2, stinkW, stinkW);
        const QColor ink = c(MenuPalette::fill(t.tone));
        for (int i = 0; i < 3; ++i) {
            const StinkLine l = stinkLine(i, seconds, reduceMotion_);
            // Three boxes 7 wide with 1 between them take 23 of the 24 points, hence the half
            // point before the first.
            const QRectF box(frame.left() + 0.5 + i * (7 + 1), frame.center().y() - 5 + l.offset, 7, 10);
            p.save();
            p.setOpacity(l.opacity);
            // The symbol's waves lie flat, so it is drawn 10 by 7 and turned by a quarter to stand
            // in a box 7 by 10. Saving the painter for each line keeps turns and opacities from
            // adding up.
            p.translate(box.center());
            p.rotate(90);
            Symbols::paint(p, "water.waves", QRectF(-5, -3.5, 10, 7), ink);
            p.restore();
        }
    }
    p.restore();
}

void StatusMenuView::iconCircle(QPainter& p, const QRectF& circle, const std::string& icon, Tone tone,
                                bool active) {
    p.setPen(Qt::NoPen);
    p.setBrush(active ? c(MenuPalette::fill(tone)) : withAlpha(c(MenuPalette::text2), 0.18));
    p.drawEllipse(circle);
    // A circle of 28 points gets a glyph of about 12.
    const double glyph = 0.43 * circle.width();
    Symbols::paint(p, icon,
                   QRectF(circle.center().x() - glyph / 2, circle.center().y() - glyph / 2, glyph, glyph),
                   active ? QColor(Qt::white) : c(MenuPalette::text2));
}

void StatusMenuView::paintRowTile(QPainter& p, const Spot& s) {
    // Three lists share this painter, and s.index counts within the list that belongs to s.part.
    const std::vector<RowTile>& row = s.part == Part::dog   ? dogTiles_
                                      : s.part == Part::toy ? toyTiles_
                                                            : allPetsTiles_;
    const RowTile& t = row[s.index];
    const QRectF r = s.rect;
    p.save();
    beginTile(p, s);
    if (s.part == Part::dog) {
        // symbol, title, and the key at the row's end at its full width; the title shrinks to 85 %
        // before it is cut
        const QFont titleFont = Brand::rounded(12, QFont::Medium);
        const QFont keyFont = Brand::rounded(10, QFont::Medium);
        const double keyW = QFontMetricsF(keyFont).horizontalAdvance(q(t.hint)) + 1;
        Symbols::paint(p, t.symbol, QRectF(r.left() + 8, r.center().y() - 7, 14, 14), c(t.colour));
        const double tx = r.left() + 8 + 14 + 6;
        const double besideW = r.right() - 8 - keyW - 6 - tx;
        const QColor keyColour = withAlpha(c(MenuPalette::text), 0.55);
        fittedLine(p, QRectF(tx, r.top(), besideW, r.height()), t.title, titleFont, c(MenuPalette::text));
        line(p, QRectF(r.right() - 8 - keyW, r.top(), keyW, r.height()), t.hint, keyFont, keyColour,
             Qt::AlignRight | Qt::AlignVCenter);
    } else {
        // symbol over title, centred
        const double top = r.center().y() - (15 + 4 + 14) / 2.0;
        Symbols::paint(p, t.symbol, QRectF(r.center().x() - 8, top, 16, 16), c(t.colour));
        fittedLine(p, QRectF(r.left() + 4, top + 15 + 4, r.width() - 8, 14), t.title,
                   Brand::rounded(11.5, QFont::Medium), c(MenuPalette::text), Qt::AlignCenter);
        if (t.active) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withAlpha(c(t.colour), 0.7), 1.5));
            // The pen is 1.5 wide and lies half on each side of its path, so an inset of 0.75
            // keeps it within the tile. The radius shrinks with it, from 12 to 11.25.
            p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 11.25, 11.25);
        }
    }
    p.restore();
}

void StatusMenuView::paintLaserTile(QPainter& p) {
    const QRectF r = laserTile_;
    p.setPen(Qt::NoPen);
    p.setBrush(c(MenuPalette::tile));
    p.drawRoundedRect(r, 12, 12);
    iconCircle(p, QRectF(r.left() + 10, r.center().y() - 15, 30, 30), "scope", Tone::laser,
               model_.laser != LaserMode::off);
    // the switch's groove
    const auto first = std::ranges::find(spots_, Part::laser, &Spot::part);
    // Taken from the first laser spot, the leftmost one, so the groove follows wherever layOut()
    // put the segments. Without such a spot its width is 0.
    const double switchLeft = first == spots_.end() ? r.right() - 10 : first->rect.left() - 2;
    const QRectF groove(switchLeft, r.center().y() - segmentH / 2 - 2, r.right() - 10 - switchLeft,
                        segmentH + 4);
    // This is painted along with the sections; the segments come later, from the loop over the
    // spots, and so lie on top of the groove.
    p.setBrush(withAlpha(c(MenuPalette::text2), 0.12));
    p.drawRoundedRect(groove, 9, 9);
    const double tx = r.left() + 10 + 30 + 9;
    const double textW = groove.left() - 9 - tx;
    fittedLine(p, QRectF(tx, r.center().y() - 16, textW, 16), "Laserpointer",
               Brand::rounded(12.5, QFont::DemiBold), c(MenuPalette::text));
    fittedLine(p, QRectF(tx, r.center().y() + 2, textW, 14), laserModeLine(model_.laser),
               Brand::system(11, QFont::Medium), c(MenuPalette::text2));
}

void StatusMenuView::paintLaserSegment(QPainter& p, const Spot& s) {
    const LaserSegment& seg = laserSegments()[s.index];
    const bool selected = seg.mode == model_.laser;
    const int spot = int(&s - spots_.data());
    const QRectF r = s.rect;
    p.save();
    pressTransform(p, spot);
    p.setPen(Qt::NoPen);
    // The chosen segment keeps its full colour under the pointer, while the others fade in from
    // nothing.
    if (selected)
        p.setBrush(c(MenuPalette::dyn("#FF6369", 1, "#E5484D", 1)));
    else
        p.setBrush(withAlpha(c(MenuPalette::tileHover), hoverAmount(spot)));
    p.drawRoundedRect(r, 7, 7);
    const QColor ink = selected ? QColor(Qt::white) : c(MenuPalette::text);
    const double top = r.center().y() - (11 + 1 + 12) / 2.0;
    Symbols::paint(p, seg.symbol, QRectF(r.center().x() - 5.5, top, 11, 11), ink);
    line(p, QRectF(r.left(), top + 11 + 1, r.width(), 12), seg.title, Brand::rounded(9.5, QFont::DemiBold),
         ink, Qt::AlignCenter);
    p.restore();
}

void StatusMenuView::paintGifts(QPainter& p) {
    const auto cells = giftCells(model_.gifts);
    // The cells are worked out anew, but the rectangles date from the last layout. Testing both
    // lengths keeps this in range if the number of gifts has changed in between.
    for (std::size_t i = 0; i < cells.size() && i < tips_.size(); ++i) {
        const GiftCell& cell = cells[i];
        const QRectF r = tips_[i].rect;
        p.setPen(Qt::NoPen);
        p.setBrush(c(MenuPalette::tile));
        p.drawRoundedRect(r, 7, 7);
        if (auto art = GiftArt::image(cell.kind, cell.silhouette)) {
            // The art is fitted into 20 of the cell's 28 points: a picture of 10 by 8 is doubled
            // to 20 by 16.
            const double k = std::min(20.0 / art->width, 20.0 / art->height);
            const QSizeF size(art->width * k, art->height * k);
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(QRectF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                               size.width(), size.height()),
                        image(*art));
            p.restore();
        }
        if (!cell.badge.empty()) {
            QFont f = Brand::system(8.5, QFont::Bold);
            const double w = QFontMetricsF(f).horizontalAdvance(q(cell.badge)) + 5;
            // Never narrower than it is high, so that a single digit sits in a full circle of
            // radius 5.5. Longer texts make it grow to the left.
            const QRectF badge(r.right() - std::max(w, 11.0), r.bottom() - 11, std::max(w, 11.0), 11);
            p.setBrush(c(MenuPalette::brand));
            p.drawRoundedRect(badge, 5.5, 5.5);
            line(p, badge, cell.badge, f, Qt::white, Qt::AlignCenter);
        }
    }
}

void StatusMenuView::paintFooterButton(QPainter& p, const Spot& s) {
    const int spot = int(&s - spots_.data());
    if (const double hover = hoverAmount(spot); hover > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c(MenuPalette::text), 0.06 * hover));
        p.drawRoundedRect(s.rect, 6, 6);
    }
    const QRectF r = s.rect;
    switch (s.part) {
    case Part::settings:
        Symbols::paint(p, "gearshape", QRectF(r.left() + 8, r.center().y() - 6, 12, 12),
                       c(MenuPalette::text));
        // 190 - 26 - 8 - 50 leaves 106 points for the label, which is therefore cut before it can
        // run into the shortcut at the right end.
        line(p, QRectF(r.left() + 8 + 12 + 6, r.top(), settingsWidth - 26 - 8 - 50, 26), "Einstellungen …",
             Brand::system(12), c(MenuPalette::text));
        line(p, QRectF(r.left(), r.top(), r.width() - 8, 26), "Strg+,", Brand::system(12),
             c(MenuPalette::text2), Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Part::quit:
        Symbols::paint(p, "power", r.adjusted(8, 7, -8, -7), c(MenuPalette::text));
        break;
    // paintEvent() sends just the three footer parts here, so what remains is the button for
    // updates.
    default:
        Symbols::paint(p, "arrow.triangle.2.circlepath", r.adjusted(8, 7, -8, -7), c(MenuPalette::text));
        break;
    }
}

void StatusMenuView::paintAwayTile(QPainter& p) {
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
    const double titleX = r.left() + 10 + 16 + 7;
    const double titleW = QFontMetricsF(awayTitleFont()).horizontalAdvance("Rauslassen") + 1;
    line(p, QRectF(titleX, hy, titleW, 17), "Rauslassen", awayTitleFont(), c(MenuPalette::text));
    const double keyW = awayKeyWidth();
    const double noteX = titleX + titleW + 7;
    // The note may run up to the tile's inset unless the key shares its line; then it ends 7
    // points before the key.
    double noteRight = r.right() - 10;
    if (awayKeyLine_.isEmpty()) {
        line(p, QRectF(r.right() - 10 - keyW, hy, keyW, 17), awayKeyText, awayKeyFont(),
             c(MenuPalette::text2), Qt::AlignRight | Qt::AlignVCenter);
        noteRight -= keyW + 7;
    } else {
        line(p, awayKeyLine_, awayKeyText, awayKeyFont(), c(MenuPalette::text2));
    }
    line(p, QRectF(noteX, hy, noteRight - noteX, 17), "kommen von selbst rein", awayNoteFont(),
         c(MenuPalette::text2));
}

void StatusMenuView::paintChip(QPainter& p, const Spot& s) {
    const AwayChip& chip = awayChips()[s.index];
    const int spot = int(&s - spots_.data());
    const QRectF cr = s.rect;
    p.save();
    pressTransform(p, spot);
    p.setPen(Qt::NoPen);
    // The fill grows from 0.11 to 0.24 with the hover; half way through the fade it is 0.175.
    p.setBrush(withAlpha(c(MenuPalette::garden), 0.11 + (0.24 - 0.11) * hoverAmount(spot)));
    p.drawRoundedRect(cr, chipH / 2, chipH / 2);
    if (awayChipMarked(chip, model_.awayMinutes)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c(MenuPalette::garden), 1.5));
        p.drawRoundedRect(cr.adjusted(0.75, 0.75, -0.75, -0.75), chipH / 2 - 0.75, chipH / 2 - 0.75);
    }
    line(p, cr, chip.label, Brand::rounded(11, QFont::DemiBold), c(MenuPalette::text), Qt::AlignCenter);
    p.restore();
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
    // y goes down the card in the steps that layOut() summed up for its height.
    double y = inner.top();
    line(p, QRectF(inner.left(), y, inner.width(), 20), "Die Katzen sind draußen",
         Brand::rounded(15, QFont::DemiBold), c(MenuPalette::text), Qt::AlignCenter);
    y += 20 + 2;
    line(p, QRectF(inner.left(), y, inner.width(), 42), awayRemainingText(left),
         Brand::rounded(34, QFont::Bold), c(MenuPalette::text), Qt::AlignCenter);
    y += 42 + 2;
    // layOut() counted these 16 + 2 points on the condition that awayUntil is set.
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
    // The scene is asked for as many pets as out holds, so scene.pets[i] belongs to out[i]. A pet
    // without art is passed over below without shifting the places of the others.
    const auto scene = walkingScene(out.size(), walk_.width(), referenceSeconds(), reduceMotion_);
    p.save();
    // Cuts off whatever part of a pet reaches beyond the strip, with one point to spare on each
    // side.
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
        // The art is scaled to fit a square of 44 points, then centred across it and set on the
        // bottom of the strip, so pets of different sizes walk on the same ground.
        const double k = std::min(44.0 / img.width(), 44.0 / img.height());
        const QSizeF size(img.width() * k, img.height() * k);
        p.setOpacity(scene.pets[i].opacity);
        p.drawImage(QRectF(walk_.left() + scene.pets[i].x + (44 - size.width()) / 2,
                           walk_.bottom() - size.height(), size.width(), size.height()),
                    img);
    }
    // The opacity of the last pet would otherwise carry over to the flap, which is drawn after the
    // pets and so lies in front of them.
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
    const auto button = std::ranges::find(spots_, Part::comeBack, &Spot::part);
    if (button == spots_.end())
        return;
    // The button is drawn from its spot, so the painted shape, the click area and the press effect
    // agree.
    const int spot = int(button - spots_.begin());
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
    // The height was measured by layOut() for the same font and width, so a title of two lines
    // fits and the rows begin below it.
    p.drawText(QRectF(inner.left(), y, inner.width(), elsewhereTitleH_),
               int(Qt::AlignHCenter | Qt::TextWordWrap), q(elsewhereTitle(model_)));
    for (std::size_t i = 0; i < model_.homeRows.size(); ++i) {
        const auto& row = model_.homeRows[i];
        // The rectangles are matched to the rows by index, so a model with another number of rows
        // needs a rebuild() before it is painted.
        const QRectF rr = homeRowRects_[i];
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c(MenuPalette::surfaceTint), 0.75));
        p.drawRoundedRect(rr, 9, 9);
        Symbols::paint(p, row.dog ? "dog.fill" : "cat.fill",
                       QRectF(rr.left() + 10 + 2, rr.center().y() - 6, 12, 12), c(MenuPalette::text2));
        const double tx = rr.left() + 10 + 16 + 8;
        // Ends where homeRowHeight() assumed, which makes the text wrap into the same lines that
        // were measured.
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
            // Found by position, as the rows do not know their spot. If the button is scrolled out
            // of sight the answer is -1, which pressTransform() ignores.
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
    // Otherwise layOut() has added no spot at this place, so there is no press to show.
    if (model_.homeCanCall)
        pressTransform(p, spotAt(callAll_.center()));
    p.setOpacity(model_.homeCanCall ? 1 : 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c(MenuPalette::brandStrong));
    p.drawRoundedRect(callAll_, 10, 10);
    line(p, callAll_, elsewhereButton(model_), Brand::rounded(13, QFont::DemiBold),
         c(MenuPalette::onBrandStrong), Qt::AlignCenter);
    p.restore();
}

void StatusMenuView::paintEvent(QPaintEvent* e) {
    const QRect dirty = e->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = appearance_ == Appearance::dark;
    // Qt confines the painting to the dirty area, so the ground and the sections can be drawn
    // whole each time; the spots are tested one by one further down.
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
        // Keeps 2 * 28 + 10 + 4 = 70 points free for the two round buttons, under the same
        // condition on which layOut() adds them.
        const double tw = panelWidth - tx - pad - (model_.away || model_.nobodyHere ? 0 : 2 * 28 + 10 + 4);
        line(p, QRectF(tx, 14, tw, 19), "Purrmanorix", Brand::rounded(15, QFont::DemiBold),
             c(MenuPalette::text));
        const auto head = model_.headline();
        const QColor headColour =
            head.urgent ? c(MenuPalette::dyn("#FFB066", 1, "#B45309", 1)) : c(MenuPalette::text2);
        line(p, QRectF(tx, 34, tw, 14), head.text,
             Brand::system(11.5, head.urgent ? QFont::DemiBold : QFont::Normal), headColour);
    }
    // The header's round buttons.
    auto roundButton = [&](const Spot& s, const char* icon, QColor fill, QColor ink) {
        const QRectF r = s.rect;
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

    // ---- sections (cut to their box while they scroll)
    p.save();
    if (!bodyView_.isEmpty())
        p.setClipRect(bodyView_);
    for (const Caption& cap : captions_) {
        QFont f = Brand::system(10.5, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        const QRectF r(pad, cap.y, panelWidth - 2 * pad, 16);
        double trailingW = 0;
        // The trailing text is measured first and keeps its full width; the caption before it is
        // what gets cut.
        if (!cap.trailing.empty()) {
            const QFont small = Brand::system(10.5, QFont::Medium);
            trailingW = QFontMetricsF(small).horizontalAdvance(q(cap.trailing)) + 1;
            line(p, r, cap.trailing, small, c(MenuPalette::text2), Qt::AlignRight | Qt::AlignVCenter);
        }
        // Put into capitals as a QString, which handles letters beyond ASCII; changing the UTF-8
        // bytes one by one would miss them.
        line(p, r.adjusted(0, 0, -trailingW - 8, 0), q(cap.title).toUpper().toStdString(), f,
             c(MenuPalette::text2));
    }
    // An empty rectangle marks a section that layOut() left out of the present view.
    if (!gifts_.isEmpty())
        paintGifts(p);
    if (!laserTile_.isEmpty())
        paintLaserTile(p);
    if (!awayTile_.isEmpty())
        paintAwayTile(p);
    if (!hero_.isEmpty())
        paintAwayHero(p);
    if (!elsewhere_.isEmpty())
        paintElsewhereHero(p);
    p.restore();
    // Read once, so that the tiles painted in this pass all show the same moment.
    const double seconds = referenceSeconds();
    for (std::size_t i = 0; i < spots_.size(); ++i) {
        const Spot& s = spots_[i];
        // The pulses and sprites repaint their own places alone: the others are left as they are.
        if (s.shown().isEmpty() || !dirty.intersects(s.shown().toAlignedRect().adjusted(-2, -2, 2, 2)))
            continue;
        // Each spot gets its own saved state; otherwise its clip would go on cutting the spots
        // after it.
        p.save();
        if (!s.clip.isEmpty())
            p.setClipRect(s.clip);
        switch (s.part) {
        case Part::photo:
            roundButton(s, "camera.fill", c(MenuPalette::tile), c(MenuPalette::text));
            break;
        case Part::pause:
            roundButton(s, model_.paused ? "play.fill" : "pause.fill",
                        model_.paused ? c(MenuPalette::brandStrong) : c(MenuPalette::tile),
                        model_.paused ? c(MenuPalette::onBrandStrong) : c(MenuPalette::text));
            break;
        case Part::card:
            paintCard(p, s);
            break;
        case Part::reset:
            p.save();
            pressTransform(p, int(i));
            Symbols::paint(p, "arrow.uturn.backward",
                           QRectF(s.rect.center().x() - 5.5, s.rect.center().y() - 5.5, 11, 11),
                           c(MenuPalette::text2));
            p.restore();
            break;
        case Part::care:
            paintCareTile(p, s, seconds);
            break;
        case Part::dog:
        case Part::toy:
        case Part::allPets:
            paintRowTile(p, s);
            break;
        case Part::laser:
            paintLaserSegment(p, s);
            break;
        case Part::chip:
            paintChip(p, s);
            break;
        case Part::settings:
        case Part::quit:
        case Part::updates:
            paintFooterButton(p, s);
            break;
        case Part::comeBack:
        case Part::homeCall:
        case Part::callHere:
            break; // painted with their heroes
        }
        p.restore();
    }
    // Painted after the spots, so that the bars lie on top of what scrolls beneath them.
    paintBar(p, cardsBar(), dragBar_ == 1);
    paintBar(p, bodyBar(), dragBar_ == 2);

    // ---- footer: a hairline over its buttons
    const auto settingsSpot = std::ranges::find(spots_, Part::settings, &Spot::part);
    // The settings button stands 6 points below the hairline, so 6 + 1 points up from its top lead
    // back to where the body ends.
    if (settingsSpot != spots_.end())
        p.fillRect(QRectF(0, settingsSpot->rect.top() - 6 - 1, panelWidth, 1), c(MenuPalette::hairline));

    // the border, inside the edge
    QPainterPath border;
    border.addRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // Drawn last, so that none of the fills covers it.
    p.strokePath(border, QPen(c(MenuPalette::hairline), 1));
}

} // namespace px
