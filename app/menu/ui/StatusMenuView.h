#pragma once
#include "app/menu/MenuAction.h"
#include "app/menu/MenuPalette.h"
#include "app/menu/StatusMenuModel.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace px {

// The whole content of the status panel, painted from the panel model: the header, the pet
// cards, the care tiles and the footer. Every click hands a MenuAction to `act`.
class StatusMenuView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int panelWidth = 340;

    StatusMenuView(const StatusMenuModel& model, std::function<void(const MenuAction&)> act,
                   QWidget* parent = nullptr);

    void setAppearance(Appearance appearance);
    Appearance appearance() const { return appearance_; }
    // The model changed: lays the content out again (the height may change).
    void rebuild();
    QSize sizeHint() const override;

    // A place that reacts to the pointer.
    struct Spot {
        QRectF rect;
        MenuAction action;
        std::string tooltip;
    };
    const std::vector<Spot>& spots() const { return spots_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent* e) override;

  private:
    int spotAt(QPointF p) const;
    QColor c(const DynamicColour& colour) const;

    const StatusMenuModel& model_;
    std::function<void(const MenuAction&)> act_;
    Appearance appearance_ = Appearance::light;
    std::vector<Spot> spots_;
    int height_ = 200;
    int hover_ = -1;
    // sprites of the cards, by profile id and pose
    std::map<std::string, QImage> sprites_;
};

} // namespace px
