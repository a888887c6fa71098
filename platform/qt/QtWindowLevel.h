#pragma once
#include "platform/OverlayHost.h"

#include <QObject>

class QWidget;

namespace px {

// Keeps a window of ours made with Qt (a menu, a panel) in the overlays' level order while it is
// shown: kept by the overlay host when shown, forgotten when hidden or destroyed. Only where Qt
// draws on the same X server as the overlays (the xcb platform); elsewhere it does nothing.
class QtWindowLevel final : public QObject {
  public:
    // Watches `window` (a top-level widget) from now on; lives as long as the widget.
    static void attach(QWidget* window, OverlayHost& host, int level);
    ~QtWindowLevel() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QtWindowLevel(QWidget* window, OverlayHost& host, int level);
    void keep();
    void forget();

    QWidget* window_;
    OverlayHost& host_;
    int level_;
    std::uint32_t kept_ = 0;
};

} // namespace px
