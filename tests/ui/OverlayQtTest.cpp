#include "QtApp.h"
#include "app/world/ui/QtTextRenderer.h"
#include "platform/qt/QtContextMenus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

using namespace px;
// The one application object of the tests, never destroyed: one torn down at exit would take
// Qt's input devices with it after Qt's own list of them is gone.
using px::test::qtApp;

namespace {

QMenu* openMenu() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

} // namespace

TEST(QtTextRenderer, MeasuresAndDrawsWhiteTextOnClear) {
    qtApp();
    QtTextRenderer text;
    Size small = text.measure("Mia", 10), large = text.measure("Mia", 13);
    EXPECT_GT(small.width, 10);
    EXPECT_GT(large.width, small.width);
    EXPECT_GT(large.height, small.height);
    EXPECT_GT(text.measure("Minka", 10).width, small.width);

    auto img = text.render("Mia", 11.1, RGBA::white);
    ASSERT_TRUE(img);
    Size s = text.measure("Mia", 11.1);
    EXPECT_EQ(img->width, int(std::ceil(s.width)));
    EXPECT_EQ(img->height, int(std::ceil(s.height)));
    int solidWhite = 0, clear = 0;
    for (auto p : img->argb) {
        solidWhite += p == 0xffffffffu;
        clear += p == 0;
    }
    EXPECT_GT(solidWhite, 10);    // glyphs are drawn, in white
    EXPECT_GT(clear, solidWhite); // on a transparent ground
    EXPECT_FALSE(text.render("", 11.1, RGBA::white));
}

TEST(QtContextMenus, ShowsTheItemsAsPlainTextAndRunsTheChosenAction) {
    qtApp();
    QtContextMenus menus;
    int chosen = 0;
    MenuItem pet;
    pet.title = "Tom & Jerry streicheln";
    pet.action = [&] { ++chosen; };
    MenuItem off;
    off.title = "Füttern";
    off.enabled = false;
    MenuItem more;
    more.title = "Mehr";
    more.submenu = {pet};
    menus.popUp({pet, MenuItem::separatorItem(), off, more}, {100, 100});
    QMenu* menu = openMenu();
    ASSERT_TRUE(menu);
    auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QString("Tom && Jerry streicheln")); // shows as one ampersand
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled());
    ASSERT_TRUE(actions[3]->menu());
    actions[0]->trigger();
    EXPECT_EQ(chosen, 1);
    menu->close();
    QApplication::processEvents();
}
