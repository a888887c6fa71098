#pragma once
#include "kit/model/CatProfile.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/PixelCanvas.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace px {

// A pet's animation as pixel art, hard-edged and fitted into the widget with its own aspect. An
// animated one redraws thirty times a second while it is shown, in step with the wall clock, so
// every preview of the same kind moves together. The sprites come from the preview cache.
class CatSpriteView : public QWidget {
  public:
    explicit CatSpriteView(QWidget* parent = nullptr);

    void setProfile(const CatProfile& profile);
    void setKind(AnimKind kind);
    void setAnimated(bool animated);
    // The rounded, lightly tinted ground the editor's preview stands on.
    void setBackdrop(bool backdrop);
    // Makes the view a drop target for files; gets the first dropped file.
    void acceptFiles(std::function<void(const QString&)> dropped);

    // The picture `seconds` after the reference date (2001-01-01).
    static QImage image(const CatProfile& profile, AnimKind kind, double seconds);
    static QImage toImage(const PixelCanvas& canvas);
    static double now();

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    CatProfile profile_;
    AnimKind kind_ = AnimKind::idle;
    bool animated_ = false;
    bool backdrop_ = false;
    QTimer timer_;
    std::function<void(const QString&)> dropped_;
};

} // namespace px
