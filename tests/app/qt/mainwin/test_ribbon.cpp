// The ribbon: tabs, groups and buttons found without regard to letter case, created on first
// use and removed with their last button.
#include <gtest/gtest.h>

#include <QPointer>
#include <QToolButton>

#include "app/qt/QtRibbon.h"
#include "mainwin_fixture.h"

namespace {

// Creates an unparented button whose object name and text are both `name`. Removal by name and the
// `names` helper match on the object name; the ribbon destroys such a button when it is removed by
// name.
QToolButton* button(const QString& name) {
    auto* b = new QToolButton();
    b->setObjectName(name);
    b->setText(name);
    return b;
}

// Object names in the order the group holds its buttons.
QStringList names(const QtGui::RibbonButtonGroup* group) {
    QStringList list;
    for (QToolButton* b : group->buttons()) {
        list << b->objectName();
    }
    return list;
}

// The second call differs only in letter case, so it reuses the first tab and group. The tab keeps
// the spelling it was created with, "Home".
TEST(Ribbon, OneCallCreatesTabGroupAndButtonAndCaseDoesNotMatter) {
    QtGui::Ribbon ribbon(nullptr);
    ribbon.addButton("Home", "Camera", button("Open"));
    ribbon.addButton("home", "CAMERA", button("Close"));

    ASSERT_EQ(ribbon.count(), 1);
    EXPECT_EQ(ribbon.tabText(0), "Home");
    QtGui::RibbonTabContent* page = ribbon.findTab("HOME");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->groupCount(), 1);
    EXPECT_EQ(names(page->findGroup("camera")), (QStringList{"Open", "Close"}));
}

// The third call finds group "A" again, so "3" follows "1" there instead of starting a third
// group. Groups stay in the order they were created.
TEST(Ribbon, GroupsKeepTheirOrderAndButtonsJoinTheirGroup) {
    QtGui::Ribbon ribbon(nullptr);
    ribbon.addButton("Tab", "A", button("1"));
    ribbon.addButton("Tab", "B", button("2"));
    ribbon.addButton("Tab", "A", button("3"));

    QtGui::RibbonTabContent* page = ribbon.findTab("Tab");
    ASSERT_EQ(page->groups().size(), 2);
    EXPECT_EQ(page->groups()[0]->title(), "A");
    EXPECT_EQ(names(page->groups()[0]), (QStringList{"1", "3"}));
    EXPECT_EQ(names(page->groups()[1]), (QStringList{"2"}));
}

// Adding a button overwrites its size, icon size, style and auto-raise with the ribbon's values.
TEST(Ribbon, AddedButtonsAreRestyledForTheRibbon) {
    QtGui::Ribbon ribbon(nullptr);
    QToolButton* b = button("Open");
    ribbon.addButton("Tab", "Group", b);
    EXPECT_EQ(b->minimumSize(), QSize(48, 48));
    EXPECT_EQ(b->iconSize(), QSize(64, 48));
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(b->autoRaise());
}

// A QPointer turns null when its button is deleted, so the test can observe the destruction
// without holding a dangling pointer.
TEST(Ribbon, RemovingTheLastButtonRemovesGroupAndTab) {
    QtGui::Ribbon ribbon(nullptr);
    ribbon.addButton("Keep", "G", button("x"));
    QPointer<QToolButton> only = button("Only");
    ribbon.addButton("Tab", "Group", only);
    ASSERT_EQ(ribbon.count(), 2);

    // Each of the three names is matched regardless of case. The group and tab empty out together,
    // leaving only "Keep".
    ribbon.removeButton("TAB", "group", "ONLY");

    EXPECT_TRUE(only.isNull()) << "the button is destroyed";
    ASSERT_EQ(ribbon.count(), 1);
    EXPECT_EQ(ribbon.tabText(0), "Keep");
}

TEST(Ribbon, RemovingOneOfTwoButtonsKeepsTheGroup) {
    QtGui::Ribbon ribbon(nullptr);
    ribbon.addButton("Tab", "Group", button("a"));
    ribbon.addButton("Tab", "Group", button("b"));
    ribbon.removeButton("Tab", "Group", "a");
    ASSERT_EQ(ribbon.count(), 1);
    EXPECT_EQ(names(ribbon.findTab("Tab")->findGroup("Group")), (QStringList{"b"}));
}

// The three removals miss at the button, group and tab level in turn, and removing an unknown tab
// is ignored. Up to the check below, both tabs survive.
TEST(Ribbon, RemovingWhatIsNotThereChangesNothingButDropsAnEmptyTab) {
    QtGui::Ribbon ribbon(nullptr);
    ribbon.addButton("Tab", "Group", button("a"));
    ribbon.addTab("Empty");

    ribbon.removeButton("Tab", "Group", "missing");
    ribbon.removeButton("Tab", "Other", "a");
    ribbon.removeButton("Nowhere", "Group", "a");
    ribbon.removeTab("Nowhere");
    EXPECT_EQ(ribbon.count(), 2);
    EXPECT_EQ(names(ribbon.findTab("Tab")->findGroup("Group")), (QStringList{"a"}));

    // "Empty" has no group "Group", so no button goes, yet the tab still goes because it has no
    // groups at all.
    ribbon.removeButton("Empty", "Group", "a");
    EXPECT_EQ(ribbon.count(), 1) << "a tab without groups goes";
}

// Removing by pointer only takes the button out of the group's list. It stays alive as a child
// until the group is destroyed, which happens here once "b", the group's last button, is removed
// by name.
TEST(Ribbon, ButtonRemovedByPointerStaysAChildUntilItsGroupGoes) {
    QtGui::Ribbon ribbon(nullptr);
    QPointer<QToolButton> kept = button("a");
    ribbon.addButton("Tab", "Group", kept);
    ribbon.addButton("Tab", "Group", button("b"));
    ribbon.removeButton("Tab", "Group", kept.data());
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(names(ribbon.findTab("Tab")->findGroup("Group")), (QStringList{"b"}));

    ribbon.removeButton("Tab", "Group", "b");
    EXPECT_TRUE(kept.isNull()) << "destroyed with its group";
    EXPECT_EQ(ribbon.count(), 0);
}

} // namespace
