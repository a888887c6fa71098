#pragma once
#include "app/menu/PanelWindow.h"
#include "kit/core/Signal.h"

#include <QPropertyAnimation>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace px {

class StatusMenuView;
class StatusPanelController;

// The status panel's window: frameless, above normal windows, with the keyboard. It closes on
// Escape, Control+W, when it loses the focus and on a click outside; Return and the Control-key
// shortcuts go to the controller.
class StatusPanelWindow final : public QWidget, public PanelWindow {
    Q_OBJECT
  public:
    // `trayGeometry`: where the status item is on screen, when the desktop says.
    StatusPanelWindow(StatusPanelController& controller, std::function<std::optional<QRect>()> trayGeometry);

    bool isVisible() const override { return QWidget::isVisible(); }
    void present() override;
    void dismiss() override;
    void refit() override;

    StatusMenuView& view() { return *view_; }
    // Where the panel of this size goes: under the status item, else at the top right of the
    // primary screen's work area; always 8 inside the work area sideways. Over an icon in the
    // lower half of the screen it opens upwards.
    static QRect placement(QSize size, QRect workArea, std::optional<QRect> tray);
    // How high the panel may be there: from its top edge to 8 above the work area's bottom, or,
    // opening upwards, from 8 under the work area's top to above the icon.
    static int heightLimit(QRect workArea, std::optional<QRect> tray);

    // Opening, the panel slides this far down into its place while it fades in (it only fades
    // with reduced motion).
    static constexpr int slide = 4;
    static constexpr int openMs = 150;
    // The desktop asks for less motion: its animation switch is off, or PX_REDUCE_MOTION is set.
    static bool reduceMotion();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

  private:
    void applyAppearance();
    // The work area of the screen the status item is on (else the primary screen's).
    QRect workArea(const std::optional<QRect>& tray) const;

    StatusPanelController& controller_;
    std::function<std::optional<QRect>()> tray_;
    StatusMenuView* view_;
    QPropertyAnimation slideIn_;
    QPropertyAnimation fadeIn_;
    Connection desktopLook_;
};

} // namespace px
