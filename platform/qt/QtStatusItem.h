#pragma once
#include "platform/StatusItem.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>

class QSystemTrayIcon;

namespace px {

// The status item as an icon in the panel's tray (StatusNotifier or XEmbed, whichever the desktop
// offers). Without a tray the program runs on; it says so once.
class QtStatusItem final : public QObject, public StatusItem {
    Q_OBJECT
  public:
    explicit QtStatusItem(QObject* parent = nullptr);
    ~QtStatusItem() override;

    void setTemplateImage(std::optional<PixelCanvas> art) override;
    void setToolTip(const std::string& text) override;
    void setAppearsDisabled(bool disabled) override;
    void setAction(std::function<void()> action) override;
    std::optional<std::array<int, 4>> geometry() const override;

    // The icon sizes the tray may ask for; each is drawn in whole pixels, never smoothed.
    static QIcon makeIcon(const PixelCanvas& mask, QColor ink);
    // One size: the mask enlarged by the largest whole factor that fits, centred.
    static QImage render(const PixelCanvas& mask, QColor ink, int size);
    // The ink the panel's theme writes with; dimmed for the greyed look.
    static QColor ink(bool disabled);

  protected:
    // A new theme brings a new ink.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void repaint();

    QSystemTrayIcon* tray_;
    std::optional<PixelCanvas> art_;
    bool disabled_ = false;
    std::function<void()> action_;
};

} // namespace px
