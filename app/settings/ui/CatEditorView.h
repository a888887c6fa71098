#pragma once
#include "app/settings/CatEditor.h"
#include "kit/core/Signal.h"

#include <QWidget>

#include <array>
#include <filesystem>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace px {

class CatSpriteView;
class CatsSettings;
class HexColorPicker;
class TraitSlider;

// The editor of the selected cat: preview, name, desktop switch and preview animation; looks from
// a preset, the dice or a photo, pattern and five colours; five character sliders. Made anew for
// every cat shown.
class CatEditorView : public QWidget {
  public:
    CatEditorView(CatsSettings& cats, const std::string& id, QWidget* parent = nullptr);
    ~CatEditorView() override;

    // Shows the cat as it is now in the settings.
    void refresh();
    // Looks from a photo file: analysed off the main thread, applied when it comes back.
    void useLooks(const std::filesystem::path& file);

    CatEditor& editor() { return editor_; }
    QPushButton* photoButton() const { return photo_; }

  private:
    void pickPhoto();

    CatsSettings& cats_;
    CatEditor editor_;
    Connection finished_;
    CatSpriteView* preview_;
    QLineEdit* name_;
    QCheckBox* enabled_;
    QComboBox* kind_;
    QPushButton* photo_;
    QProgressBar* busy_;
    QLabel* note_;
    QComboBox* pattern_;
    std::array<HexColorPicker*, 5> colours_{};
    QLabel* artNote_;
    std::array<TraitSlider*, 5> traits_{};
};

} // namespace px
