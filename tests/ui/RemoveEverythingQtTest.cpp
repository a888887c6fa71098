// The question before removing everything, rendered offscreen for each case (PX_TEST_SHOTS keeps
// the pictures, in "settings"): its texts, its two answers and which one Return and Escape give.
#include "QtApp.h"
#include "app/settings/ui/RemoveEverythingApp.h"

#include <QAbstractButton>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

namespace px::test {
namespace {

TEST(RemoveEverythingQt, TheQuestionKeepsEverythingUnlessTheDestructiveAnswerIsChosen) {
    qtApp();
    struct Case {
        bool signedIn, pets;
        const char* name;
    };
    for (const Case& c : {Case{true, false, "A"}, Case{false, true, "B"}, Case{false, false, "C"}}) {
        const auto q = RemoveEverything::question(c.signedIn, c.pets);
        auto box = RemoveEverything::alertFor(q);
        EXPECT_EQ(box->text().toStdString(), q.message);
        EXPECT_EQ(box->informativeText().toStdString(), q.informativeText);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        // Only what this computer has: no check box for a Trash the program is never moved to.
        EXPECT_EQ(box->checkBox(), nullptr);

        const auto buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        auto* confirm = box->findChild<QPushButton*>("confirmRemoval");
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->text(), "Alles entfernen");
        EXPECT_EQ(box->buttonRole(confirm), QMessageBox::DestructiveRole);
        auto* cancel = box->defaultButton();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), "Abbrechen");
        EXPECT_EQ(box->escapeButton(), cancel);

        box->setAttribute(Qt::WA_DontShowOnScreen);
        box->show();
        pump(20);
        const QImage picture = box->grab().toImage();
        EXPECT_GT(picture.width(), 300);
        EXPECT_GT(picture.height(), 150);
        keepPicture(picture, "settings", QString("remove-question-") + c.name);
        box->hide();
    }
}

} // namespace
} // namespace px::test
