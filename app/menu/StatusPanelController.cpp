/*
 * Opens, closes and refreshes the status panel and turns its keys into menu actions. open() fills
 * the model before the window is laid out, then starts a timer that repeats this while the panel
 * is visible; close() stops it. Menu actions run through actions_, which calls back here to close
 * or refresh the panel. At most one refresh timer and one delayed close are pending at a time.
 */
#include "app/menu/StatusPanelController.h"

#include "app/menu/PanelWindow.h"
#include "kit/core/Numbers.h"

namespace px {

using Kind = MenuAction::Kind;

// The callbacks hold this, so the controller must stay at one address while actions_ can call
// them. The parameter has been moved from by then, hence c_.actions.
StatusPanelController::StatusPanelController(Collaborators c)
    : c_(std::move(c)),
      actions_(c_.actions, {.closeThen = [this](std::function<void()> f) { closeThen(std::move(f)); },
                            .closeAfter = [this](double s) { closeAfter(s); },
                            .refreshIfOpen = [this] { refreshIfOpen(); }}) {}

StatusPanelController::~StatusPanelController() {
    // Both timers call into this object, so neither may stay in the queue after it.
    if (timer_)
        c_.queue.cancel(*timer_);
    cancelDelayedClose();
}

bool StatusPanelController::isOpen() const {
    return window_ && window_->isVisible();
}

void StatusPanelController::toggle() {
    if (isOpen()) {
        close();
        return;
    }
    // Without this pause a click that had already closed the panel by another route would open it
    // again through toggle().
    if (closedAt_ && c_.now() - *closedAt_ < reopenGuard)
        return;
    open();
}

void StatusPanelController::open() {
    if (!window_ && c_.makeWindow)
        window_ = c_.makeWindow(*this);
    // An away choice made before must not close the panel the user opened again.
    cancelDelayedClose();
    // The model is filled even when there is no window to show.
    model_.refresh(c_.sources);
    if (!window_)
        return;
    window_->refit();
    window_->present();
    // open() may run on a panel that is already open; without this two timers would refresh it.
    if (timer_)
        c_.queue.cancel(*timer_);
    timer_ = c_.queue.every(refreshInterval, [this] { refreshIfOpen(); });
}

void StatusPanelController::close() {
    cancelDelayedClose();
    if (!isOpen())
        return;
    // Set only when an open panel really closes, so a needless close() does not restart the reopen
    // pause.
    closedAt_ = c_.now();
    if (timer_) {
        c_.queue.cancel(*timer_);
        timer_.reset();
    }
    window_->dismiss();
}

void StatusPanelController::dropWindow() {
    // Closed first, because close() needs the window to see that the panel is open and to stop the
    // timer.
    close();
    window_.reset();
}

void StatusPanelController::refreshIfOpen() {
    if (!isOpen())
        return;
    model_.refresh(c_.sources);
    window_->refit();
}

void StatusPanelController::perform(const MenuAction& action) {
    actions_.perform(action);
}

void StatusPanelController::closeThen(std::function<void()> action) {
    close();
    // Posted, so the action runs from the queue after the panel is gone and not inside the caller.
    c_.queue.post(std::move(action));
}

void StatusPanelController::closeAfter(double seconds) {
    cancelDelayedClose();
    delayedClose_ = c_.queue.after(seconds, [this] {
        // Forgotten before close(), which would otherwise cancel the timer that is just running.
        delayedClose_.reset();
        close();
    });
}

void StatusPanelController::cancelDelayedClose() {
    if (delayedClose_) {
        c_.queue.cancel(*delayedClose_);
        delayedClose_.reset();
    }
}

void StatusPanelController::returnPressed() {
    // Calling the pets here wins over ending the away period when both hold.
    if (model_.nobodyHere) {
        perform(MenuAction::of(Kind::callHere));
    } else if (model_.away) {
        c_.actions.household.comeBack();
        refreshIfOpen();
    }
}

bool StatusPanelController::shortcut(const std::string& key) {
    // With nobody to act on, just quit, settings and close work: "f" returns false here and feeds
    // nothing.
    if ((model_.away || model_.nobodyHere) && key != "q" && key != "," && key != "w")
        return false;
    std::optional<MenuAction> action;
    if (key == "f")
        action = MenuAction::of(Kind::feed);
    else if (key == "l")
        action = MenuAction::laserMode(LaserMode::manual);
    else if (key == "p")
        action = MenuAction::of(Kind::togglePause);
    else if (key == "s")
        action = MenuAction::of(Kind::photo);
    else if (key == "k" && model_.dogsHere > 0)
        action = MenuAction::of(Kind::come);
    else if (key == "b" && model_.dogsHere > 0)
        action = MenuAction::of(Kind::throwBall);
    else if (key == ",")
        action = MenuAction::of(Kind::settings);
    else if (key == "q")
        action = MenuAction::of(Kind::quit);
    else if (key == "w") {
        close();
        return true;
    } else if (auto n = num::parseInt(key); n && *n >= 1 && *n <= static_cast<long long>(model_.cats.size()))
        action = MenuAction::toggleCat(model_.cats[std::size_t(*n - 1)].profile.id);
    // Still empty for an unknown key, for k or b without a dog here, and for a number outside the
    // cards. Numbers count from 1, so "2" toggles the card at index 1.
    if (!action)
        return false;
    perform(*action);
    return true;
}

} // namespace px
