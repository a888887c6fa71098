#pragma once
#include "app/menu/CareTiles.h"
#include "app/menu/MenuAction.h"
#include "app/menu/MenuPalette.h"
#include "app/menu/PanelRows.h"
#include "app/menu/StatusMenuModel.h"
#include "kit/sprites/SpriteAnimation.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace px {

// The whole content of the status panel, painted from the panel model: the header, the pet
// cards, the care tiles, the dog, toy and gift rows, the laser and away tiles, the all-pets row
// and the footer. Every click hands a MenuAction to `act`.
class StatusMenuView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int panelWidth = 340;

    StatusMenuView(const StatusMenuModel& model, std::function<void(const MenuAction&)> act,
                   QWidget* parent = nullptr);

    void setAppearance(Appearance appearance);
    Appearance appearance() const { return appearance_; }
    // With reduced motion the sprites and the pulse stand still and hovers change at once.
    void setReduceMotion(bool reduce);
    // Whether something on the panel moves by itself (a pulse, a pet's sprite) and so repaints
    // while nothing else happens.
    bool animating() const { return tick_.isActive(); }
    // The model changed: lays the content out again (the height may change).
    void rebuild();
    QSize sizeHint() const override;

    // The pet cards scroll inside a box of this height from this many cards on.
    static constexpr double cardsBoxHeight = 232;
    static constexpr std::size_t cardsThatScroll = 7;
    // How far one step of the mouse wheel scrolls.
    static constexpr double wheelStep = 48;
    // The panel is at most this high (0: as high as its content): the part between the header and
    // the footer scrolls where the content needs more.
    void setHeightLimit(int limit);
    int heightLimit() const { return heightLimit_; }
    // Scrolls the cards' box or the part between header and footer by `dy` (down when positive),
    // as far as they go; returns whether anything moved.
    bool scrollCardsBy(double dy);
    bool scrollBodyBy(double dy);
    // Back to the top of both.
    void resetScroll();
    double cardsScroll() const { return cardScroll_; }
    double bodyScroll() const { return bodyScroll_; }
    // Where the cards' box and the scrolling part are in the view; empty while they do not scroll.
    QRectF cardsBox() const { return cardsView_; }
    QRectF bodyBox() const { return bodyView_; }

    // What a spot is: which control it paints as.
    enum class Part {
        photo,
        pause,
        card,
        reset,
        care,
        dog,
        toy,
        laser,
        chip,
        allPets,
        comeBack,
        homeCall,
        callHere,
        settings,
        quit,
        updates,
    };

    // A place that reacts to the pointer.
    struct Spot {
        QRectF rect;
        MenuAction action;
        std::string tooltip;
        Part part = Part::photo;
        // Its place among the spots of its part (the card's pet, the tile's number).
        std::size_t index = 0;
        // The box it shows in while it scrolls; empty when it is always wholly shown.
        QRectF clip;
        // The part of it that is shown and takes the pointer.
        QRectF shown() const { return clip.isEmpty() ? rect : rect.intersected(clip); }
    };
    const std::vector<Spot>& spots() const { return spots_; }
    // A place that only explains itself (a gift cell).
    struct Tip {
        QRectF rect;
        std::string text;
        QRectF clip;
    };
    const std::vector<Tip>& tips() const { return tips_; }
    // The tooltip of what lies at `p`; empty where nothing explains itself.
    std::string tooltipAt(QPointF p) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool event(QEvent* e) override;

  private:
    // A card's sprite in one pose: its frames as images and their timing.
    struct Sprite {
        SpriteAnimation anim;
        std::vector<QImage> frames;
    };

    // One layout pass with the scroll positions as they are.
    void layOut();
    // The scroll bar of a box: its track and its handle (empty while the box does not scroll).
    struct Bar {
        QRectF track, handle;
    };
    Bar cardsBar() const;
    Bar bodyBar() const;
    void paintBar(QPainter& p, const Bar& bar, bool active) const;
    int spotAt(QPointF p) const;
    QColor c(const DynamicColour& colour) const;
    void setHover(int spot);
    // 0...1: how far the spot has turned to its hover look.
    double hoverAmount(int spot) const;
    // Scales the painter around the pressed spot while it is pressed.
    void pressTransform(QPainter& p, int spot) const;
    const Sprite& sprite(const CatProfile& profile, AnimKind pose);
    void paintCard(QPainter& p, const Spot& spot);
    // A tile's hovered background, scaled while pressed (inside the caller's save and restore).
    void beginTile(QPainter& p, const Spot& spot);
    void paintCareTile(QPainter& p, const Spot& spot, double seconds);
    void paintRowTile(QPainter& p, const Spot& spot);
    // A tile's round icon: white on the tone's fill while active, grey otherwise.
    void iconCircle(QPainter& p, const QRectF& circle, const std::string& icon, StatusMenuModel::Tone tone,
                    bool active);
    void paintLaserTile(QPainter& p);
    void paintLaserSegment(QPainter& p, const Spot& spot);
    void paintGifts(QPainter& p);
    void paintAwayTile(QPainter& p);
    void paintChip(QPainter& p, const Spot& spot);
    void paintFooterButton(QPainter& p, const Spot& spot);
    void paintAwayHero(QPainter& p);
    void paintElsewhereHero(QPainter& p);
    // A pulse, a moving sprite or the smell of the litter box: repaints while nothing else happens.
    bool movesByItself(const Spot& spot, int index) const;
    bool spriteMoves(const StatusMenuModel::CatInfo& info, int spot) const;
    // Starts or stops the repaint of what moves by itself.
    void updateTicking();
    void tick();

    const StatusMenuModel& model_;
    std::function<void(const MenuAction&)> act_;
    Appearance appearance_ = Appearance::light;
    std::vector<Spot> spots_;
    std::vector<Tip> tips_;
    // The section captions: where each stands, its title and the text at its end.
    struct Caption {
        double y = 0;
        std::string title;
        std::string trailing;
    };
    std::vector<Caption> captions_;
    // What the tiles show, kept from the last rebuild.
    std::vector<CareTile> careTiles_;
    std::vector<RowTile> dogTiles_, toyTiles_, allPetsTiles_;
    int height_ = 200;
    int heightLimit_ = 0;
    double cardScroll_ = 0, bodyScroll_ = 0;
    // how far each can scroll
    double cardScrollMax_ = 0, bodyScrollMax_ = 0;
    QRectF cardsView_, bodyView_;
    // A scroll bar's handle held by the pointer: which one (0 none, 1 cards, 2 body), and where
    // the pointer and the scroll were at the press.
    int dragBar_ = 0;
    double dragFromY_ = 0, dragFromScroll_ = 0;
    int hover_ = -1;
    bool reduceMotion_ = false;
    // The hover look fades in on the entered spot and out on the left one.
    int hoverIn_ = -1, hoverOut_ = -1;
    double hoverT_ = 1;
    QVariantAnimation hoverAnim_;
    // The spot under a held button, and the one that is scaled (also while it springs back).
    int pressed_ = -1, scaled_ = -1;
    double pressScale_ = 1;
    QVariantAnimation pressAnim_;
    // Repaints the pulses and moving sprites while they are on screen.
    QTimer tick_;
    QElapsedTimer clock_;
    // Where the laser tile, the gift cells, the away tile (and its header's second line, empty when
    // the key fits beside the title), the away hero's card and its walking pets are; empty when
    // not shown.
    QRectF laserTile_, gifts_, awayTile_, awayKeyLine_, hero_, walk_;
    // The card that says where the pets are while none is here: its rows, the rows' call buttons
    // (empty where none is offered) and the button that calls them all.
    QRectF elsewhere_, callAll_;
    std::vector<QRectF> homeRowRects_, homeCallRects_;
    double elsewhereTitleH_ = 0, elsewhereHintH_ = 0;
    // sprites of the cards, by profile id and pose
    std::map<std::string, Sprite> sprites_;
};

} // namespace px
