// The parameter dock (the "Filter" dock): the item list with its "Enabled:" switch, parameter
// rows with "Reset", and which changes are reported.
#include "app/qt/QtParameterViewBase.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtListRows.h"
#include "app/qt/QtNumericRows.h"
#include "app/qt/QtPropertyGrid.h"
#include "app/qt/QtSimpleRows.h"
#include "fake_qt_context.h"
#include "helper/parameter_container.h"
#include "qt_test_support.h"

namespace {

using namespace app::QtView;
using app_test::Recorder;

// The store calls on_change with each changed parameter, and the lambda records its name in
// notified. Strength's reset value is 10, as the reset tests check. Members are destroyed in
// reverse order, so the dock goes before the store and contexts it was built with.
class ParameterViewTest : public ::testing::Test {
protected:
    ParameterViewTest() {
        store.on_change = [this](helper::Parameter* p) { notified.push_back(p->name); };
        store.addBoolParameter(L"Enabled", true);
        strength = store.addIntParameter(L"Strength", 10, 0, 100, 10);
        radius = store.addIntParameter(L"Radius", 3, 1, 9, 3);
    }

    // The grid is looked up on each call, because clearParameters replaces the parameters grid and
    // a stored pointer would go stale.
    template <typename Row>
    std::vector<Row*> rows() const {
        return app_test::descendants<Row>(*dock.parametersGrid());
    }
    // The "Reset" buttons of the Parameters page.
    std::vector<PushParameter*> resetButtons() const {
        // Only buttons labelled "Reset" count. Other PushParameter rows on the page are skipped.
        std::vector<PushParameter*> found;
        for (auto* button : rows<PushParameter>()) {
            if (button->text() == QStringLiteral("Reset")) {
                found.push_back(button);
            }
        }
        return found;
    }

    app_test::ScopedQtContext context;
    app_test::ScopedLanguage language;
    helper::ParameterContainer store;
    std::shared_ptr<helper::IntParameter> strength;
    std::shared_ptr<helper::IntParameter> radius;
    std::vector<std::wstring> notified;
    app::QtFilterSettingsView dock{nullptr};
};

// A fresh dock has two expanded pages, General and Parameters. It has no items and no selection,
// its switch is off, it is at least 365 pixels wide, it docks left or right, and it shows no
// context menu.
TEST_F(ParameterViewTest, StartsWithTwoOpenPagesAnEmptyListAndTheSwitchOff) {
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Filter"));
    const auto pages = dock.accordion()->pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->title(), L"General");
    EXPECT_EQ(pages[1]->title(), L"Parameters");
    EXPECT_TRUE(pages[0]->isExpanded());
    EXPECT_TRUE(pages[1]->isExpanded());
    EXPECT_EQ(dock.itemList()->count(), 0);
    EXPECT_EQ(dock.selectedItem(), L"");
    EXPECT_FALSE(dock.enabledSwitch()->checked());
    EXPECT_EQ(dock.minimumWidth(), 365);
    EXPECT_EQ(dock.allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_EQ(dock.contextMenuPolicy(), Qt::PreventContextMenu);
}

// "Enabled" gets no row, so the grid holds Strength, Radius, the Note text and one Reset row. Four
// rows of 40 plus 16 give a minimum height of 176.
TEST_F(ParameterViewTest, EnabledHasNoRowAndResetRestoresDefaultsWithOneNotificationEach) {
    store.addStringParameter(L"Note", L"text");
    dock.addParameters(store.parameterList);
    ASSERT_EQ(rows<IntParameter>().size(), 2u);
    EXPECT_TRUE(rows<BoolParamater>().empty()) << "the switch stands for \"Enabled\"";
    ASSERT_EQ(resetButtons().size(), 1u);
    EXPECT_EQ(dock.parametersGrid()->minimumHeight(), 4 * 40 + 16);

    rows<IntParameter>()[0]->setValue(55);
    rows<StringParameter>()[0]->setText(L"edited");
    EXPECT_EQ(strength->value, 55);
    notified.clear();

    // Reset brings Strength from 55 back to 10 and notifies only Strength, because Radius is
    // already at its default. The edited text stays as it is.
    resetButtons()[0]->click();
    EXPECT_EQ(strength->value, 10);
    EXPECT_EQ(rows<IntParameter>()[0]->value(), 10);
    EXPECT_EQ(notified, std::vector<std::wstring>{L"Strength"});
    EXPECT_EQ(rows<StringParameter>()[0]->text(), L"edited") << "texts are not reset";

    notified.clear();
    // With every value at its default, a second Reset notifies nothing.
    resetButtons()[0]->click();
    EXPECT_TRUE(notified.empty());
}

// setEnabledSwitch changes the check state silently. A user click from off reports true once, with
// the dock as sender.
TEST_F(ParameterViewTest, TheSwitchReportsOnlyTheUsersToggles) {
    Recorder<bool> enabled(dock.onEnabledChanged);
    dock.setEnabledSwitch(true);
    EXPECT_TRUE(dock.enabledSwitch()->isChecked());
    EXPECT_EQ(enabled.count(), 0u);
    dock.setEnabledSwitch(false);
    dock.enabledSwitch()->click();
    ASSERT_EQ(enabled.count(), 1u);
    EXPECT_TRUE(std::get<0>(enabled.calls[0]));
    EXPECT_EQ(enabled.senders[0], static_cast<app::IViewBase*>(&dock));
}

// updateItems selects the first item and reports it. setSelectedItem reports one more change for a
// known item. An unknown name keeps "Sobel" and reports nothing.
TEST_F(ParameterViewTest, ItemChangesAreReportedAlsoWhenMadeByCode) {
    Recorder<std::wstring> selected(dock.onSelectedItemChanged);
    dock.updateItems({L"Invert", L"Sobel", L"Vignetting"});
    EXPECT_EQ(dock.selectedItem(), L"Invert");
    ASSERT_GE(selected.count(), 1u);
    EXPECT_EQ(std::get<0>(selected.calls.back()), L"Invert");
    const std::size_t before = selected.count();
    dock.setSelectedItem(L"Sobel");
    EXPECT_EQ(dock.selectedItem(), L"Sobel");
    ASSERT_EQ(selected.count(), before + 1);
    EXPECT_EQ(std::get<0>(selected.calls.back()), L"Sobel");
    dock.setSelectedItem(L"unknown");
    EXPECT_EQ(dock.selectedItem(), L"Sobel");
    EXPECT_EQ(selected.count(), before + 1);
}

// The second call adds a second set of rows, so there are 4 int rows and 2 Reset buttons. Row
// index 2 is the second set's Strength row: moving it to 20 and clicking the first Reset still
// brings Strength back to 10.
TEST_F(ParameterViewTest, AddingTwiceKeepsBothSetsAndClearingRemovesAll) {
    dock.addParameters(store.parameterList);
    dock.addParameters(store.parameterList);
    EXPECT_EQ(rows<IntParameter>().size(), 4u);
    EXPECT_EQ(resetButtons().size(), 2u);
    // Both rows of a parameter are remembered under the same parameter: the later one wins.
    rows<IntParameter>()[2]->setValue(20);
    resetButtons()[0]->click();
    EXPECT_EQ(strength->value, 10);

    // The QPointer becomes null as soon as clearParameters returns, so the old grid is deleted
    // immediately. After events settle, the Parameters page is open.
    QPointer<PropertyGrid> old = dock.parametersGrid();
    dock.clearParameters();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(rows<IntParameter>().empty());
    app_test::settle();
    EXPECT_TRUE(dock.parametersPage()->isExpanded());
}

// After updateItems, the Reset button still exists but no longer restores Strength, which stays at
// 70.
TEST_F(ParameterViewTest, UpdateItemsForgetsTheRowsResetRestores) {
    dock.addParameters(store.parameterList);
    rows<IntParameter>()[0]->setValue(70);
    dock.updateItems({L"Other"});
    resetButtons()[0]->click();
    EXPECT_EQ(strength->value, 70) << "the rows stay, but Reset leaves them alone";
}

// Disabling the dock disables the accordion inside it, and enabling it restores that. Closing a
// shown dock raises onClose once, with the dock as sender.
TEST_F(ParameterViewTest, DisablingTheDockDisablesItsContentAndClosingIsReported) {
    dock.setEnabled(false);
    EXPECT_FALSE(dock.accordion()->isEnabled());
    dock.setEnabled(true);
    EXPECT_TRUE(dock.accordion()->isEnabled());

    Recorder<> closed(dock.onClose);
    dock.show();
    dock.close();
    ASSERT_EQ(closed.count(), 1u);
    EXPECT_EQ(closed.senders[0], static_cast<app::IViewBase*>(&dock));
}

// This test makes no assertions. It fills the dock with two items, the switch on and an int, a
// float and a list row, then saves a screenshot after layout settles.
TEST_F(ParameterViewTest, Picture) {
    dock.updateItems({L"Brightness", L"Sobel"});
    dock.setEnabledSwitch(true);
    helper::ParameterContainer brightness;
    brightness.addIntParameter(L"Brightness", 0, -100, 100, 12);
    brightness.addFloatParameter(L"Contrast", 1.0f, 0.0f, 4.0f, 1.25f);
    brightness.addListParameter(L"Mode", {L"Fast", L"Fine"}, L"Fine");
    dock.addParameters(brightness.parameterList);
    dock.resize(380, 520);
    dock.show();
    app_test::settle();
    app_test::saveShot(dock, "filter_dock.png");
}

} // namespace
