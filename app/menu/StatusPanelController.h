#pragma once
#include "app/menu/MenuAction.h"
#include "app/menu/PanelActions.h"
#include "app/menu/StatusMenuModel.h"
#include "kit/core/MainQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace px {

class PanelWindow;

// Opens and closes the status panel, refreshes its model once a second while it is open and
// turns its keys into actions. The window is built on the first open and kept.
class StatusPanelController {
  public:
    struct Collaborators {
        MainQueue& queue;
        // Monotonic seconds.
        std::function<double()> now;
        StatusMenuModel::Sources sources;
        PanelActions::Collaborators actions;
        std::function<std::unique_ptr<PanelWindow>(StatusPanelController&)> makeWindow;
    };

    static constexpr double refreshInterval = 1.0;
    // A click on the status item right after the panel closed (by that very click leaving the
    // panel, say) must not open it again.
    static constexpr double reopenGuard = 0.25;

    explicit StatusPanelController(Collaborators c);
    ~StatusPanelController();
    StatusPanelController(const StatusPanelController&) = delete;
    StatusPanelController& operator=(const StatusPanelController&) = delete;

    const StatusMenuModel& model() const { return model_; }
    // Where the model reads the household (a fresh model for a picture reads the same).
    const StatusMenuModel::Sources& sources() const { return c_.sources; }
    // The panel's window; none before the first open.
    PanelWindow* window() const { return window_.get(); }
    bool isOpen() const;

    void toggle();
    void open();
    void close();
    void refreshIfOpen();
    // The window system goes away (the program ends): the window is closed and destroyed; an
    // open after this builds a new one.
    void dropWindow();
    void perform(const MenuAction& action);
    // Return or Enter.
    void returnPressed();
    // A Control-key shortcut with its lower-cased text; true when the panel handled it.
    bool shortcut(const std::string& key);

  private:
    void closeThen(std::function<void()> action);
    void closeAfter(double seconds);
    void cancelDelayedClose();

    Collaborators c_;
    StatusMenuModel model_;
    PanelActions actions_;
    std::unique_ptr<PanelWindow> window_;
    std::optional<TimerId> timer_;
    std::optional<TimerId> delayedClose_;
    std::optional<double> closedAt_;
};

} // namespace px
