#pragma once
#include <QColor>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>

namespace px {

// A colour well with its title: shows a stored "#RRGGBB" colour (mid grey when the text is none)
// and stores what the user picks in the colour dialog as "#RRGGBB", opaque.
class HexColorPicker : public QWidget {
  public:
    explicit HexColorPicker(const QString& title, QWidget* parent = nullptr);
    void setHex(const std::string& hex);
    QColor shown() const { return colour_; }
    // Called with the picked colour's text.
    std::function<void(const std::string&)> picked;
    // Stores the colour as if the user had picked it.
    void pick(const QColor& colour);
    QToolButton* well() const { return well_; }

  private:
    void paintWell();
    QString title_;
    QColor colour_;
    QToolButton* well_;
};

} // namespace px
