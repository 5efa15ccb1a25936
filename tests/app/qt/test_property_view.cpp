// The property dock: pages and groups in both configurations, the buttons, parameter lists, the
// page layout memory, deferred refreshes, and the handles it hands out.
#include "app/qt/QtPropertyView.h"

#include <cmath>

#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtColorChoice.h"
#include "app/qt/QtDecimalSpinner.h"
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

// The colour dialog answers with a prepared colour and remembers where it opened.
class ScopedColorDialog {
public:
    // The current global colorDialog hook is kept in previous_ before it is replaced, and the
    // destructor puts it back. The lambda captures this, so the object must outlive every click it
    // serves. An invalid QColor answer leaves the colour unchanged, as the cancel cases check.
    explicit ScopedColorDialog(QColor answer) : previous_(colorDialog) {
        colorDialog = [this, answer](const QColor& initial) {
            openedAt.push_back(initial);
            return answer;
        };
    }
    ~ScopedColorDialog() { colorDialog = previous_; }
    std::vector<QColor> openedAt;

private:
    std::function<QColor(const QColor&)> previous_;
};

QtAccordionPage* page(QtPropertyView& view, std::size_t i) {
    return view.accordion()->pages().at(i);
}

// The widgets of a page's content in order.
std::vector<QWidget*> contentOf(QtAccordionPage* p) {
    std::vector<QWidget*> widgets;
    for (int i = 0; i < p->content()->count(); ++i) {
        widgets.push_back(p->content()->itemAt(i)->widget());
    }
    return widgets;
}

// Returns the first descendant of type Row, or nullptr when there is none. Callers that use the
// result unchecked expect the row to exist.
template <typename Row>
Row* findRow(QtPropertyView& view) {
    const auto rows = app_test::descendants<Row>(view);
    return rows.empty() ? nullptr : rows.front();
}

class PropertyViewTest : public ::testing::Test {
protected:
    app_test::ScopedQtContext context;
    app_test::ScopedLanguage language;
};

// With buttons, the view builds a page per category and a title label plus a grid per group.
// "Auto" holds two rows in one grid, so its height is 2 * 40 + 16 = 96. addPage with an empty
// group still adds an empty title label, at most 24 high.
TEST_F(PropertyViewTest, DockWithButtonsGroupsRowsOnPages) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    EXPECT_EQ(view.minimumWidth(), 360);
    EXPECT_EQ(view.contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_EQ(view.allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    ASSERT_NE(view.updateButton(), nullptr);
    ASSERT_NE(view.resetButton(), nullptr);

    view.addSwitchProperty(L"Exposure", L"Auto", L"Enable", true);
    view.addRangeProperty(L"Exposure", L"Auto", L"Reference", 128, 0, 255);
    view.addAbsProperty(L"Exposure", L"Time", L"Value", 0.5f, 0.0f, 1.0f);
    view.addPage(L"Color", L"");
    ASSERT_EQ(view.accordion()->pages().size(), 2u);

    const auto widgets = contentOf(page(view, 0));
    ASSERT_EQ(widgets.size(), 4u) << "label, grid, label, grid";
    EXPECT_EQ(widgets[0]->objectName(), QStringLiteral("Label"));
    EXPECT_EQ(static_cast<QLabel*>(widgets[0])->text(), QStringLiteral("Auto"));
    EXPECT_EQ(widgets[1]->objectName(), QStringLiteral("grid"));
    auto* grid = dynamic_cast<PropertyGrid*>(widgets[1]);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->minimumHeight(), 96) << "both rows of the group in one grid";
    EXPECT_EQ(static_cast<QLabel*>(widgets[2])->text(), QStringLiteral("Time"));

    // An empty group still gets its title bar.
    const auto colour = contentOf(page(view, 1));
    ASSERT_EQ(colour.size(), 2u);
    EXPECT_EQ(static_cast<QLabel*>(colour[0])->text(), QStringLiteral(""));
    EXPECT_EQ(colour[0]->maximumHeight(), 24);
}

// At the dock's minimum width, each exposure text, from a plain decimal to 20 µs, must fit in the
// field with 4 pixels to spare.
TEST_F(PropertyViewTest, TheExposureFieldShowsItsWholeTextAtTheDocksNarrowestWidth) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    const auto exposure = view.addExposureProperty(L"Exposure", L"Exposure", L"Exposure Time",
                                                   1.0f / 38, 20e-6f, 4.0f);
    exposure->setDimFunction(zorgx::ValueDimFunction::Logarithmic);
    view.selectCategory(L"Exposure");
    view.resize(view.minimumWidth(), 600);
    view.show();
    auto* row = findRow<ExposureParameter>(view);
    ASSERT_NE(row, nullptr);
    for (const float seconds : {0.393427f, 20e-6f, 1.0f / 38, 3.999999f}) {
        exposure->setValue(seconds);
        QApplication::processEvents();
        const QLineEdit* field = row->spinBox()->lineEdit();
        SCOPED_TRACE(field->text().toStdString());
        ASSERT_TRUE(field->isVisible());
        // The field keeps 2 pixels free on either side of its text.
        EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(field->text()) + 4, field->width());
    }
}

// Without buttons, the group title becomes the page title and no title label is added, so the page
// holds only the grid. A second group on an existing title reuses that page.
TEST_F(PropertyViewTest, DockWithoutButtonsMakesEveryGroupAPage) {
    QtPropertyView view(L"Plug-in", nullptr, false, true);
    EXPECT_EQ(view.updateButton(), nullptr);
    view.addPage(L"X", L"Y");
    view.addPushProperty(L"Other", L"Y", L"Run");
    ASSERT_EQ(view.accordion()->pages().size(), 1u);
    EXPECT_EQ(page(view, 0)->title(), L"Y");
    EXPECT_EQ(contentOf(page(view, 0)).size(), 1u);

    // Clearing the page by title leaves it empty; new rows get a new grid on it.
    view.clear(L"Y");
    // clear with a group title empties that page but keeps it. The next row builds a new grid
    // there, and an unknown title changes nothing.
    ASSERT_EQ(view.accordion()->pages().size(), 1u);
    EXPECT_TRUE(contentOf(page(view, 0)).empty());
    view.addSwitchProperty(L"", L"Y", L"On", false);
    EXPECT_EQ(contentOf(page(view, 0)).size(), 1u);
    view.clear(L"unknown");
}

// The two clears remove the group's title and its grid. Adding under the same group must then
// build both anew. setValue on the new handle must reach a live row.
TEST_F(PropertyViewTest, ClearByTitleNeverLeavesADanglingGroup) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    view.addSwitchProperty(L"P", L"G", L"A", true);
    view.clear(L"P"); // the group title
    view.clear(L"P"); // the group's grid
    EXPECT_TRUE(contentOf(page(view, 0)).empty());
    auto handle = view.addSwitchProperty(L"P", L"G", L"B", true);
    EXPECT_EQ(contentOf(page(view, 0)).size(), 2u) << "a new title and grid for the group";
    handle->setValue(false);
}

// Each click raises its event once, with the view as sender. Closing the shown view raises onClose
// once.
TEST_F(PropertyViewTest, ButtonsAndCloseFireTheirEvents) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    Recorder<> update(view.onUpdate);
    Recorder<> reset(view.onReset);
    Recorder<> closed(view.onClose);
    view.updateButton()->click();
    view.resetButton()->click();
    view.resetButton()->click();
    EXPECT_EQ(update.count(), 1u);
    EXPECT_EQ(reset.count(), 2u);
    EXPECT_EQ(update.senders[0], static_cast<app::IViewBase*>(&view));
    view.show();
    view.close();
    EXPECT_EQ(closed.count(), 1u);
}

// A handler that throws and an empty std::function handler must not let an exception leave close()
// or the reset click.
TEST_F(PropertyViewTest, ACloseHandlerThatThrowsDoesNotEscape) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    view.onClose += [](app::IViewBase*) { throw std::runtime_error("handler failed"); };
    view.onReset += nullptr; // an empty handler throws std::bad_function_call
    view.show();
    EXPECT_NO_THROW(view.close());
    EXPECT_NO_THROW(view.resetButton()->click());
}

// Without pages, selectCategory does nothing. selectedCategory stays empty until a page is
// selected. After selectCategory with an empty name it reports A, although B was not collapsed.
// Unknown names change nothing, and expandAll opens every page.
TEST_F(PropertyViewTest, SelectedCategoryAndSelectCategory) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    view.selectCategory(L""); // no pages: nothing
    EXPECT_EQ(view.selectedCategory(), L"");
    view.addPage(L"A", L"g");
    view.addPage(L"B", L"g");
    EXPECT_EQ(view.selectedCategory(), L"");
    view.selectCategory(L"B");
    EXPECT_EQ(view.selectedCategory(), L"B");
    view.selectCategory(L"");
    EXPECT_EQ(view.selectedCategory(), L"A") << "code never collapses other pages";
    view.selectCategory(L"none");
    view.expandAll();
    EXPECT_TRUE(page(view, 1)->isExpanded());
}

// A layout saved with three pages, A and C open, is not applied to two pages, which keep their own
// state. On three pages it replaces the current state, but only once events are processed.
TEST_F(PropertyViewTest, PageLayoutIsRestoredOnlyForTheSameNumberOfPages) {
    QtPropertyView view(L"Properties", nullptr, true, true);
    for (const wchar_t* title : {L"A", L"B", L"C"}) {
        view.addPage(title, L"g");
    }
    view.accordion()->expandItem(page(view, 0));
    view.accordion()->expandItem(page(view, 2));
    view.savePagelayout();

    view.clear();
    view.addPage(L"A", L"g");
    view.addPage(L"B", L"g");
    view.accordion()->expandItem(page(view, 1));
    view.loadPageLayout();
    app_test::settle();
    EXPECT_FALSE(page(view, 0)->isExpanded());
    EXPECT_TRUE(page(view, 1)->isExpanded());

    view.clear();
    for (const wchar_t* title : {L"A", L"B", L"C"}) {
        view.addPage(title, L"g");
    }
    view.accordion()->expandItem(page(view, 1));
    view.loadPageLayout();
    EXPECT_TRUE(page(view, 1)->isExpanded()) << "restored later, not at once";
    app_test::settle();
    EXPECT_TRUE(page(view, 0)->isExpanded());
    EXPECT_FALSE(page(view, 1)->isExpanded());
    EXPECT_TRUE(page(view, 2)->isExpanded());
}

// Only the exact name "Enabled" is skipped. Lowercase "enabled" still gets a row, so five rows
// give a height of 40 * 5 + 16 = 216. The int, float and list edits write into the parameters and
// notify three times. The string row stays read-only.
TEST_F(PropertyViewTest, AddParametersWritesEditsIntoTheParameters) {
    helper::ParameterContainer store;
    int notified = 0;
    store.on_change = [&notified](helper::Parameter*) { ++notified; };
    store.addBoolParameter(L"Enabled", true);
    store.addBoolParameter(L"enabled", false);
    auto strength = store.addIntParameter(L"Strength", 0, 100, 10);
    auto gain = store.addFloatParameter(L"Gain", 0.0f, 2.0f, 1.0f);
    auto mode = store.addListParameter(L"Mode", {L"fast", L"fine"}, L"fine");
    auto note = store.addStringParameter(L"Note", L"hello");

    QtPropertyView view(L"Plug-in", nullptr, false, true);
    view.addParameters(L"Filter", store.parameterList);
    ASSERT_EQ(view.accordion()->pages().size(), 1u);
    EXPECT_EQ(page(view, 0)->title(), L"Filter");
    auto* grid = findRow<PropertyGrid>(view);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->minimumHeight(), 40 * 5 + 16) << "every parameter but \"Enabled\"";

    findRow<IntParameter>(view)->setValue(55);
    EXPECT_EQ(strength->value, 55);
    findRow<FloatParameter>(view)->setValue(1.5f);
    EXPECT_FLOAT_EQ(gain->value, 1.5f);
    auto* list = findRow<ListParameter>(view);
    EXPECT_EQ(list->value(), L"fine");
    list->setValue(L"fast");
    EXPECT_EQ(mode->value, L"fast");
    auto* text = findRow<StringParameter>(view);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->QLineEdit::text(), QStringLiteral("hello"));
    EXPECT_EQ(notified, 3);

    // The page is refreshed after the current work and ends up open.
    EXPECT_FALSE(page(view, 0)->isExpanded());
    app_test::settle();
    EXPECT_TRUE(page(view, 0)->isExpanded());
}

// The row's handler holds the parameter, so it outlives the store's scope. Only after clear and
// processed events is the last holder gone.
TEST_F(PropertyViewTest, ParametersOutliveTheirStoreWhileTheirRowsExist) {
    QtPropertyView view(L"Plug-in", nullptr, false, true);
    std::weak_ptr<helper::IntParameter> weak;
    {
        auto p = std::make_shared<helper::IntParameter>(L"Alone", nullptr, 1, 0, 9, 1);
        weak = p;
        view.addParameters(L"G", {p});
    }
    ASSERT_FALSE(weak.expired());
    findRow<IntParameter>(view)->setValue(4);
    EXPECT_EQ(weak.lock()->value, 4);
    view.clear();
    app_test::settle();
    EXPECT_TRUE(weak.expired()) << "the row's handler was its last holder";
}

// addParameters queues a refresh of page "G". After clear, that refresh finds only "H" and leaves
// it closed. When "G" is added, cleared and added again, the pending refresh finds the new "G"
// page and opens it.
TEST_F(PropertyViewTest, DeferredRefreshAfterClearTouchesNothing) {
    QtPropertyView view(L"Plug-in", nullptr, false, true);
    helper::ParameterContainer store;
    store.addIntParameter(L"A", 0, 10, 1);
    view.addParameters(L"G", store.parameterList);
    view.clear();
    view.addPage(L"", L"H");
    app_test::settle(); // the refresh of "G" finds no page and does nothing
    EXPECT_FALSE(page(view, 0)->isExpanded());

    // A new page of the same title is found again and refreshed.
    view.clear();
    view.addParameters(L"G", store.parameterList);
    view.clear();
    view.addParameters(L"G", store.parameterList);
    app_test::settle();
    EXPECT_TRUE(page(view, 0)->isExpanded());
}

// The colour 0xFFFF8000 is shown as "#ff8000" in both the button text and its background. The
// dialog opens at the current colour. An invalid answer changes nothing. Blue is stored as
// 0xFF0000FF, with alpha 255, and no notification is sent.
TEST_F(PropertyViewTest, ColourParameterRow) {
    helper::ParameterContainer store;
    int notified = 0;
    store.on_change = [&notified](helper::Parameter*) { ++notified; };
    auto colour = store.addColorParameter(L"Colour", static_cast<int>(0xFFFF8000u));
    QtPropertyView view(L"Plug-in", nullptr, false, true);
    view.addParameters(L"G", store.parameterList);
    auto* button = findRow<PushParameter>(view);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("#ff8000"));
    EXPECT_EQ(button->styleSheet(), QStringLiteral("background-color: #ff8000"));
    EXPECT_TRUE(button->autoFillBackground());
    {
        ScopedColorDialog cancel{QColor()};
        button->click();
        ASSERT_EQ(cancel.openedAt.size(), 1u);
        EXPECT_EQ(cancel.openedAt[0].rgb(), QColor(255, 128, 0).rgb());
        EXPECT_EQ(button->text(), QStringLiteral("#ff8000"));
        EXPECT_EQ(colour->value, static_cast<int>(0xFFFF8000u));
    }
    ScopedColorDialog blue{QColor(0, 0, 255)};
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("#0000ff"));
    EXPECT_EQ(colour->value, static_cast<int>(0xFF0000FFu));
    EXPECT_EQ(notified, 0) << "colour parameters send no notification";
}

// --- handles ---------------------------------------------------------------------------------

TEST_F(PropertyViewTest, HandlesForwardEditsWithThemselvesAsSender) {
    // Each handle forwards its own row's edits with itself as sender. Rows are found in the order
    // they were added.
    QtPropertyView view(L"Properties", nullptr, true, false);
    auto first = view.addRangeProperty(L"P", L"G", L"First", 5, 0, 10);
    auto second = view.addRangeProperty(L"P", L"G", L"Second", 5, 0, 10);
    std::vector<std::pair<app::IViewBase*, int>> seen;
    const auto handler = [&seen](app::IViewBase* sender, int v) { seen.emplace_back(sender, v); };
    first->onValueChanged += handler;
    second->onValueChanged += handler;
    const auto rows = app_test::descendants<IntParameter>(view);
    ASSERT_EQ(rows.size(), 2u);
    rows[0]->slider()->setValue(3);
    rows[1]->spinBox()->setValue(8);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(static_cast<app::IViewBase*>(first.get()), 3));
    EXPECT_EQ(seen[1], std::make_pair(static_cast<app::IViewBase*>(second.get()), 8));
}

// The int handle refuses setMinimum and setMaximum with "not implemented.". The float handle
// ignores them silently, so 20 is still clamped to the first maximum, 10, and reported once. The
// exposure handle's slider follows a logarithmic value of 0.01 to position 50.
TEST_F(PropertyViewTest, HandleRangeRules) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    auto range = view.addRangeProperty(L"P", L"G", L"Int", 5, 0, 10);
    try {
        range->setMinimum(5);
        FAIL() << "setMinimum must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not implemented.");
    }
    EXPECT_THROW(range->setMaximum(5), std::runtime_error);

    auto abs = view.addAbsProperty(L"P", L"G", L"Float", 2.0f, 0.0f, 10.0f);
    Recorder<float> changed(abs->onValueChanged);
    abs->setMinimum(5.0f);
    abs->setMaximum(6.0f);
    abs->setValue(20.0f);
    auto* row = findRow<FloatParameter>(view);
    EXPECT_FLOAT_EQ(row->minimum(), 0.0f);
    EXPECT_FLOAT_EQ(row->value(), 10.0f);
    EXPECT_DOUBLE_EQ(row->spinBox()->value(), 10.0);
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_FLOAT_EQ(std::get<0>(changed.calls[0]), 10.0f);
    abs->setSuffix(L"dB");
    EXPECT_EQ(row->spinBox()->suffix(), QStringLiteral(" dB"));

    auto exposure = view.addExposureProperty(L"P", L"G", L"Exposure", 0.01f, 0.0001f, 1.0f);
    exposure->setDimFunction(zorgx::ValueDimFunction::Logarithmic);
    exposure->setValue(0.0001f);
    exposure->setValue(0.01f);
    EXPECT_EQ(findRow<ExposureParameter>(view)->slider()->value(), 50);
    exposure->update();
}

TEST_F(PropertyViewTest, ListStringSwitchFilenameAndPushHandles) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    auto list = view.addListProperty(L"P", L"G", L"List", {L"a", L"b"}, L"b");
    EXPECT_EQ(list->value(), L"b");
    // An unknown value keeps the selection. setValues replaces the entries and selects the first.
    list->setValue(L"zzz");
    EXPECT_EQ(list->value(), L"b");
    list->setValues({L"c", L"d"});
    EXPECT_EQ(list->value(), L"c");

    auto text = view.addStringProperty(L"P", L"G", L"Text", L"shown");
    // The handle's value is the stored text, which is empty until setValue stores "new" and
    // reports it once.
    EXPECT_EQ(text->value(), L"");
    Recorder<std::wstring> edited(text->onValueChanged);
    text->setValue(L"new");
    EXPECT_EQ(text->value(), L"new");
    EXPECT_EQ(edited.count(), 1u) << "the shown text changed";
    auto* textRow = findRow<StringParameter>(view);
    EXPECT_TRUE(textRow->isReadOnly());
    text->setReadOnly(false);
    EXPECT_FALSE(textRow->isReadOnly());
    text->setValid(false);
    EXPECT_EQ(textRow->styleSheet(), QStringLiteral("QLineEdit { border-color: #ff0000;}"));

    auto on = view.addSwitchProperty(L"P", L"G", L"Switch", false);
    Recorder<bool> switched(on->onValueChanged);
    on->setValue(true);
    ASSERT_EQ(switched.count(), 1u);

    auto file = view.addFilenameParameter(L"P", L"G", L"File", L"/a");
    Recorder<> browse(file->onBrowse);
    file->setValue(L"/b");
    EXPECT_EQ(file->value(), L"/b");
    // Disabling the file handle disables the row, its browse button and its "File" label. Both are
    // enabled again by hand before the click.
    file->setEnabled(false);
    auto* fileRow = findRow<FilenameParameter>(view);
    EXPECT_FALSE(fileRow->isEnabled());
    EXPECT_FALSE(fileRow->browseButton()->isEnabled());
    auto labels = view.findChildren<QLabel*>();
    const auto fileLabel = std::find_if(labels.begin(), labels.end(), [](QLabel* l) {
        return l->text() == QStringLiteral("File");
    });
    ASSERT_NE(fileLabel, labels.end());
    EXPECT_FALSE((*fileLabel)->isEnabled());
    fileRow->browseButton()->setEnabled(true);
    fileRow->setEnabled(true);
    fileRow->browseButton()->click();
    EXPECT_EQ(browse.count(), 1u);

    auto push = view.addPushProperty(L"P", L"G", L"Push");
    // setButtonText sets the button's text, and the handle reports the row's clicks.
    push->setButtonText(L"Run");
    push->setDescText(L"Command");
    auto* pushRow = findRow<PushParameter>(view);
    EXPECT_EQ(pushRow->text(), QStringLiteral("Run"));
    Recorder<> clicked(push->onClick);
    pushRow->click();
    EXPECT_EQ(clicked.count(), 1u);
}

// Selecting row 1 reports one selection change. Two renames are reported by the time the name
// field reads "second", the last one carrying that text. The handle's value stays "one".
TEST_F(PropertyViewTest, EditableListHandleRenamesWithTheTextOnly) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    auto list = view.addDynListProperty(L"P", L"G", L"Presets", {L"one", L"two"}, L"one");
    Recorder<std::wstring> renamed(list->onItemRenamed);
    Recorder<std::wstring> selected(list->onSelectionChanged);
    auto* row = findRow<DynListParameter>(view);
    row->list()->setCurrentRow(1);
    row->nameField()->setText(QStringLiteral("second"));
    ASSERT_EQ(selected.count(), 1u);
    ASSERT_EQ(renamed.count(), 2u);
    EXPECT_EQ(std::get<0>(renamed.calls[1]), L"second");
    EXPECT_EQ(list->value(), L"one");
}

// The chosen blue is reported once, as 0xFF0000FF. setValue shows red without an event, the dialog
// then opens at red, and an invalid answer keeps red and reports nothing.
TEST_F(PropertyViewTest, ColourHandle) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    auto colour = view.addColorProperty(L"P", L"G", L"Colour", static_cast<int>(0xFFFF8000u));
    auto* button = findRow<PushParameter>(view);
    EXPECT_EQ(button->text(), QStringLiteral("#ff8000"));
    Recorder<int> changed(colour->onColorChanged);
    {
        ScopedColorDialog blue{QColor(0, 0, 255)};
        button->click();
        ASSERT_EQ(blue.openedAt.size(), 1u);
        EXPECT_EQ(blue.openedAt[0].rgb(), QColor(255, 128, 0).rgb());
    }
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(static_cast<unsigned>(std::get<0>(changed.calls[0])), 0xFF0000FFu);
    EXPECT_EQ(button->text(), QStringLiteral("#0000ff"));

    colour->setValue(static_cast<int>(0xFFFF0000u));
    EXPECT_EQ(button->text(), QStringLiteral("#ff0000"));
    EXPECT_EQ(changed.count(), 1u) << "setValue fires nothing";
    {
        ScopedColorDialog cancel{QColor()};
        button->click();
        ASSERT_EQ(cancel.openedAt.size(), 1u);
        EXPECT_EQ(cancel.openedAt[0].rgb(), QColor(255, 0, 0).rgb());
    }
    EXPECT_EQ(changed.count(), 1u);
    EXPECT_EQ(button->text(), QStringLiteral("#ff0000"));
}

// After clear and processed events, every handle call must do nothing. The list and text handles
// then return empty values.
TEST_F(PropertyViewTest, HandlesOfDeletedRowsDoNothing) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    auto range = view.addRangeProperty(L"P", L"G", L"Int", 5, 0, 10);
    auto list = view.addListProperty(L"P", L"G", L"List", {L"a"}, L"a");
    auto text = view.addStringProperty(L"P", L"G", L"Text", L"t");
    auto colour = view.addColorProperty(L"P", L"G", L"Colour", 0);
    auto exposure = view.addExposureProperty(L"P", L"G", L"Exposure", 0.1f, 0.001f, 1.0f);
    view.clear();
    app_test::settle();
    range->setValue(3);
    range->setEnabled(false);
    list->setValues({L"x"});
    EXPECT_EQ(list->value(), L"");
    text->setValue(L"x");
    EXPECT_EQ(text->value(), L"");
    colour->setValue(1);
    exposure->setDimFunction(zorgx::ValueDimFunction::Logarithmic);
    exposure->update();
}

// Rows outlive their dropped handles. The int row takes a value without calling the gone handle's
// handler, and the colour button opens no dialog.
TEST_F(PropertyViewTest, RowsOfDroppedHandlesStillWork) {
    QtPropertyView view(L"Properties", nullptr, true, false);
    {
        auto range = view.addRangeProperty(L"P", L"G", L"Int", 5, 0, 10);
        range->onValueChanged += [](app::IViewBase*, int) { FAIL() << "the handle is gone"; };
        auto colour = view.addColorProperty(L"P", L"G", L"Colour", 0);
    }
    findRow<IntParameter>(view)->setValue(7);
    ScopedColorDialog blue{QColor(0, 0, 255)};
    findRow<PushParameter>(view)->click();
    EXPECT_TRUE(blue.openedAt.empty()) << "no handle, no dialog";
}

} // namespace
