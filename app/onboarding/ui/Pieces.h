#pragma once
#include "app/onboarding/ui/Brand.h"
#include "kit/model/CatProfile.h"
#include "kit/model/HouseholdSpecies.h"
#include "kit/sprites/AnimKind.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QVariantAnimation;

namespace px {

struct StagePet;

// The small views the onboarding pages are built from. Every text from outside is set as plain text.
namespace OnboardingPieces {

// A wrapping label in one font and colour role.
QLabel* label(const std::string& text, const QFont& font, const AdaptiveColor& role, double opacity = 1,
              QWidget* parent = nullptr);
void setText(QLabel* l, const std::string& text);
// The first frame of a pose of a pet, facing left (the pictures of cards and the stage).
QImage picture(const CatProfile& profile, AnimKind kind = AnimKind::idle);
QImage dogPicture(const std::string& breed, AnimKind kind = AnimKind::idle);
QImage picture(const StagePet& pet, AnimKind kind = AnimKind::idle);
// The little figure of a species where the household is chosen: the first built-in dog breed for
// dogs, the first default cat for every other species; a still picture.
QImage householdFigure(Species species);
// That figure drawn into a square of `size` points, bottom-centred, without smoothing.
QPixmap householdIcon(Species species, int size);
// `text` wrapped at word boundaries into at most `lines` lines of `width`, the lines joined by
// "\n"; when it needs more, the last line takes the rest cut with "…".
QString elidedLines(const QString& text, const QFont& font, double width, int lines);
// Paints a pixel picture scaled to fit `box` without smoothing, proportions kept, bottom-centred.
void paintPixels(QPainter& p, const QImage& img, const QRectF& box);
// The background of a selectable card.
void paintChoiceCard(QPainter& p, const QRectF& r, bool selected);

} // namespace OnboardingPieces

// An icon, optionally centred in a tinted circle.
class SymbolView : public QWidget {
  public:
    SymbolView(std::string symbol, double iconSize, AdaptiveColor role, QWidget* parent = nullptr);
    void setCircle(double diameter, double opacity);
    void setSymbol(std::string symbol, AdaptiveColor role, double opacity = 1);
    void setFixedColor(std::uint32_t rgb);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::string symbol_;
    double iconSize_;
    AdaptiveColor role_;
    double opacity_ = 1;
    std::optional<std::uint32_t> fixed_;
    double circle_ = 0;
    double circleOpacity_ = 0;
};

// An icon before a wrapping text.
class IconLine : public QWidget {
  public:
    enum class Kind { note, error, reason };
    IconLine(Kind kind, std::string symbol, const std::string& text, QWidget* parent = nullptr);
    void setText(const std::string& text);

  private:
    QLabel* label_;
};

// The big button at the bottom of each page.
class PrimaryButton : public QAbstractButton {
  public:
    explicit PrimaryButton(QWidget* parent = nullptr);
    void setBusy(bool busy);
    QSize sizeHint() const override { return {392, 48}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool busy_ = false;
    double pressed_ = 0;
    QVariantAnimation* press_ = nullptr;
    QVariantAnimation* spin_ = nullptr;
    double angle_ = 0;
};

// Secondary links and the round back button.
class QuietButton : public QAbstractButton {
  public:
    explicit QuietButton(const std::string& text, QWidget* parent = nullptr);
    void setLabel(const std::string& text);
    // The round back button: a chevron in a 30-point circle.
    void makeRound();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool round_ = false;
};

// A single-line text field on a rounded card, 44 points high.
class FieldBox : public QWidget {
  public:
    FieldBox(const std::string& placeholder, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QLineEdit* edit_;
};

// A selectable pet card: picture, name, about line, check mark.
class PetCard : public QAbstractButton {
  public:
    PetCard(QWidget* parent = nullptr);
    void set(const std::string& name, const std::string& about, bool selected, QImage picture);
    void setSelected(bool selected);
    QSize sizeHint() const override { return {120, 118}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::string name_, about_;
    bool selected_ = false;
    QImage picture_;
};

// The heading of every page: a serif title and an optional lead text.
class PageTitle : public QWidget {
  public:
    PageTitle(const std::string& title, const std::optional<std::string>& text, double size,
              QWidget* parent = nullptr);
    void setTexts(const std::string& title, const std::optional<std::string>& text);

  private:
    QLabel* title_;
    QLabel* text_;
};

} // namespace px
