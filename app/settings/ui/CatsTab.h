#pragma once
#include "app/settings/CatsSettings.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace px {

class CatEditorView;

// The "Katzen" tab: the cats on the left with add and remove, the selected cat's editor on the
// right. Follows every change of the settings record.
class CatsTab : public QWidget {
  public:
    explicit CatsTab(CatsSettings& model, QWidget* parent = nullptr);
    ~CatsTab() override;

    void refresh();
    // Asks before a removal; true to remove. Replaceable so a test can answer.
    std::function<bool(const CatsSettings::Question&)> confirm;

    CatsSettings& model() { return model_; }
    CatEditorView* editor() const { return editor_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }
    QListWidget* list() const { return list_; }

  protected:
    void showEvent(QShowEvent*) override;

  private:
    void showSelection();
    void removeSelected();

    CatsSettings& model_;
    Connection settingsChanged_;
    Connection selectionChanged_;
    QListWidget* list_;
    QToolButton* add_;
    QToolButton* remove_;
    QStackedWidget* right_;
    QLabel* placeholder_;
    CatEditorView* editor_ = nullptr;
    std::vector<CatsSettings::Row> shownRows_;
    std::vector<CatProfile> shownProfiles_;
};

} // namespace px
