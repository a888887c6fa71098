#pragma once
#include <QWidget>

#include <functional>

class QTabWidget;

namespace px {

class AppSettings;
class CatsSettings;
class CatsTab;
class GeneralSettings;
class GeneralTab;
class SpritesSettings;

// The settings window: six tabs in a fixed order in a window of 760 × 580 that cannot be resized
// (on a screen too small for that, as large as its work area allows, and the tabs scroll in it).
// Closing it only hides it, so every tab keeps its state (the selected tab, the selected pet) until
// the program ends. There is no apply step: every change is in the settings at once.
class SettingsWindow : public QWidget {
  public:
    static constexpr int width = 760;
    static constexpr int height = 580;

    struct Models {
        AppSettings& settings;
        CatsSettings& cats;
        GeneralSettings& general;
        SpritesSettings& sprites;
        // The sprite folder's path as the tab shows it.
        QString spritesRoot;
        // The account and vets tabs; an empty page until the program has them.
        std::function<QWidget*()> accountTab;
        std::function<QWidget*()> vetsTab;
    };
    explicit SettingsWindow(Models models, QWidget* parent = nullptr);

    // Shows the window (centred on the work area the first time, its title bar inside it) and brings
    // it to the front.
    void open();

    QTabWidget* tabs() const { return tabs_; }
    CatsTab* catsTab() const { return cats_; }
    GeneralTab* generalTab() const { return general_; }

  private:
    QTabWidget* tabs_;
    CatsTab* cats_;
    GeneralTab* general_;
    bool placed_ = false;
};

} // namespace px
