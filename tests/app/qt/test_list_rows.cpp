// The combo-box row and the editable list row.
#include "app/qt/QtListRows.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/qt/QtPropertyGrid.h"
#include "qt_test_support.h"

namespace {

using namespace app::QtView;
using app_test::Recorder;

// The grid returns the label and the row as a pair. An unknown value such as "purple" leaves
// "green" and reports nothing. A known value, or an index chosen as the user would, reports once
// each.
TEST(ListParameter, ConstructionSelectsSilently) {
    PropertyGrid grid(nullptr);
    auto [label, row] = grid.addListParameter(L"Colour", {L"red", L"green", L"blue"}, L"green");
    EXPECT_EQ(row->currentText(), QStringLiteral("green"));
    EXPECT_EQ(row->value(), L"green");
    Recorder<std::wstring> changed(row->eventValueChanged);

    row->setValue(L"purple");
    EXPECT_EQ(row->value(), L"green");
    EXPECT_EQ(changed.count(), 0u);

    row->setValue(L"blue");
    EXPECT_EQ(row->value(), L"blue");
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]), L"blue");

    row->setCurrentIndex(0); // as the user choosing
    EXPECT_EQ(row->value(), L"red");
    EXPECT_EQ(changed.count(), 2u);
}

// setValues selects the first new entry and reports it last. An empty list clears the value to ""
// without any report, also when it is repeated.
TEST(ListParameter, ReplacingTheEntries) {
    ListParameter row({L"a", L"b"}, L"b", nullptr);
    Recorder<std::wstring> changed(row.eventValueChanged);
    row.setValues({L"x", L"y", L"z"});
    EXPECT_EQ(row.count(), 3);
    EXPECT_EQ(row.value(), L"x");
    EXPECT_EQ(row.currentText(), QStringLiteral("x"));
    ASSERT_FALSE(changed.calls.empty());
    EXPECT_EQ(std::get<0>(changed.calls.back()), L"x");

    const std::size_t before = changed.count();
    row.setValues({});
    EXPECT_EQ(row.count(), 0);
    EXPECT_EQ(row.value(), L"");
    EXPECT_EQ(changed.count(), before);
    row.setValues({});
    EXPECT_EQ(changed.count(), before) << "an empty row reports nothing";
}

// A selection fires both events, with the row index 2 and the text "three". The stored value stays
// "one".
TEST(DynListParameter, SelectingReportsSelectionThenRename) {
    DynListParameter row({L"one", L"two", L"three"}, L"one", nullptr);
    Recorder<std::wstring> selected(row.eventSelectionChanged);
    Recorder<int, std::wstring> renamed(row.eventItemRenamed);
    row.list()->setCurrentRow(2);
    ASSERT_EQ(selected.count(), 1u);
    EXPECT_EQ(std::get<0>(selected.calls[0]), L"three");
    ASSERT_EQ(renamed.count(), 1u);
    EXPECT_EQ(std::get<0>(renamed.calls[0]), 2);
    EXPECT_EQ(std::get<1>(renamed.calls[0]), L"three");
    EXPECT_EQ(selected.senders[0], nullptr);
    EXPECT_EQ(row.value(), L"one") << "the user's selection is not stored";
}

// A name that already exists turns the field's border red and renames nothing. A unique name
// restores the #3f3f46 border, renames the selected entry at index 1 and reports that index.
TEST(DynListParameter, DuplicateNamesAreMarkedAndRefused) {
    DynListParameter row({L"one", L"two"}, L"two", nullptr);
    Recorder<int, std::wstring> renamed(row.eventItemRenamed);
    row.nameField()->setText(QStringLiteral("one"));
    EXPECT_EQ(row.nameField()->styleSheet(), QStringLiteral("QLineEdit { border-color: #ff0000;}"));
    EXPECT_EQ(row.entries(), (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_EQ(renamed.count(), 0u);

    row.nameField()->setText(QStringLiteral("one more"));
    EXPECT_EQ(row.nameField()->styleSheet(), QStringLiteral("QLineEdit { border-color: #3f3f46;}"));
    EXPECT_EQ(row.entries(), (std::vector<std::wstring>{L"one", L"one more"}));
    EXPECT_EQ(row.list()->item(1)->text(), QStringLiteral("one more"));
    ASSERT_EQ(renamed.count(), 1u);
    EXPECT_EQ(std::get<0>(renamed.calls[0]), 1);
}

// getUniqueName takes the lowest free number: with item0 and item2 taken it gives item1. Add
// appends at row 2 and selects the new entry, showing it in the name field.
TEST(DynListParameter, AddAndRemove) {
    DynListParameter row({L"New item0", L"New item2"}, L"New item0", nullptr);
    EXPECT_EQ(row.getUniqueName(L"New item"), L"New item1");
    Recorder<std::wstring> added(row.eventItemAdded);
    Recorder<std::wstring> removed(row.eventItemRemoved);

    row.addButton()->click();
    ASSERT_EQ(added.count(), 1u);
    EXPECT_EQ(std::get<0>(added.calls[0]), L"New item1");
    EXPECT_EQ(row.value(), L"New item1");
    EXPECT_EQ(row.list()->currentRow(), 2);
    EXPECT_EQ(row.nameField()->text(), QStringLiteral("New item1"));

    // Remove drops the selected entry each time, but never the last one. Three clicks therefore
    // give two reports and leave one entry.
    row.removeButton()->click();
    ASSERT_EQ(removed.count(), 1u);
    EXPECT_EQ(std::get<0>(removed.calls[0]), L"New item1");
    EXPECT_EQ(row.entries(), (std::vector<std::wstring>{L"New item0", L"New item2"}));
    row.removeButton()->click();
    EXPECT_EQ(row.entries().size(), 1u);
    row.removeButton()->click();
    EXPECT_EQ(row.entries().size(), 1u) << "the last entry stays";
    EXPECT_EQ(removed.count(), 2u);
}

} // namespace
