#pragma once
// The program's own Qt views laid out in the test's process, offscreen, to ask them where their
// controls are: a test clicks where the view puts a control, so that a change of the layout
// cannot break it without a fault.
#include "ProgramDesktop.h"
#include "app/menu/MenuAction.h"
#include "app/menu/StatusMenuModel.h"
#include "app/menu/ui/StatusMenuView.h"

#include <QApplication>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace px::test {

// The test process's Qt application, offscreen, made on first use and kept for the process's life
// (views need one).
inline void offscreenQt() {
    static int argc = 3;
    static char name[] = "px_x11_tests", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

// A pet's card in a panel model: only its id, name and kind matter for where things go.
inline StatusMenuModel::CatInfo panelCard(const std::string& id, const std::string& name, bool dog = false) {
    StatusMenuModel::CatInfo info;
    info.profile.id = id;
    info.profile.name = name;
    if (dog)
        info.profile.species = "dog";
    return info;
}

// The status panel's content for `model` laid out as the program lays it out in a panel at most
// `heightLimit` high (0: as high as its content). The test compares its height with the panel on
// screen: equal heights say the model is what the program shows.
class PanelView {
  public:
    explicit PanelView(StatusMenuModel model, int heightLimit = 0)
        : model_((offscreenQt(), std::move(model))), view_(model_, [](const MenuAction&) {}) {
        view_.setHeightLimit(heightLimit);
        view_.rebuild();
    }

    StatusMenuView& view() { return view_; }
    const StatusMenuView& view() const { return view_; }

    // The control that acts `action`; none where the panel shows none.
    const StatusMenuView::Spot* spot(const MenuAction& action) const {
        for (const auto& s : view_.spots())
            if (s.action == action)
                return &s;
        return nullptr;
    }

    // The root point in the middle of `rect` of the view, with the view shown at `panel`.
    static std::pair<int, int> onRoot(const RootRect& panel, const QRectF& rect) {
        return {panel.x + int(std::floor(rect.center().x())), panel.y + int(std::floor(rect.center().y()))};
    }

    // The root point in the middle of the control that acts `action`; none where the panel shows
    // none or shows it only in part (scrolled out of its box).
    std::optional<std::pair<int, int>> onRoot(const RootRect& panel, const MenuAction& action) const {
        const auto* s = spot(action);
        if (!s || s->shown() != s->rect)
            return std::nullopt;
        return onRoot(panel, s->rect);
    }

  private:
    StatusMenuModel model_;
    StatusMenuView view_;
};

} // namespace px::test
