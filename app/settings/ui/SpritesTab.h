#pragma once
#include "app/settings/SpritesSettings.h"

#include <QWidget>

class QGroupBox;
class QLabel;

namespace px {

// The "Sprites" tab: how custom pixel art is made, the folder per pet with the count of its own
// animations, the animations with their frames, and the three actions.
class SpritesTab : public QWidget {
  public:
    explicit SpritesTab(SpritesSettings& model, const QString& rootText, AppSettings& settings,
                        QWidget* parent = nullptr);
    void refresh();

  protected:
    void showEvent(QShowEvent*) override;

  private:
    SpritesSettings& model_;
    Connection messageChanged_;
    Connection settingsChanged_;
    QWidget* content_;
    QLabel* message_;
    QGroupBox* pets_;
    QGroupBox* animations_;
};

} // namespace px
