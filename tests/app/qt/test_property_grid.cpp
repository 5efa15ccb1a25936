// The property grid's geometry and its simple rows: check box, push button, text, file name and
// information text.
#include "app/qt/QtPropertyGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/qt/QtNumericRows.h"
#include "app/qt/QtSimpleRows.h"
#include "qt_test_support.h"

namespace {

using namespace app::QtView;
using app_test::Recorder;

// The grid is at least 300 wide, and its height grows by 40 for each row on top of 16: one row
// gives 56, three rows give 3 * 40 + 16 = 136.
TEST(PropertyGrid, MinimumSizeGrowsByFortyARow) {
    PropertyGrid grid(nullptr);
    auto [label, row] = grid.addBoolParameter(L"First", false);
    EXPECT_EQ(grid.minimumSize(), QSize(300, 56));
    // The first row lands in grid row 0: label in column 1, editor in column 3.
    int r = -1, c = -1, rs = 0, cs = 0;
    // getItemPosition fills in row, column and spans for the layout index of the given widget.
    grid.gridLayout()->getItemPosition(grid.gridLayout()->indexOf(label), &r, &c, &rs, &cs);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 1);
    grid.gridLayout()->getItemPosition(grid.gridLayout()->indexOf(row), &r, &c, &rs, &cs);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 3);

    grid.addStringParameter(L"Second", L"text");
    // Rows are placed in order of adding, so the third row sits in grid row 2.
    auto [thirdLabel, third] = grid.addIntParamater(L"Third", 0, 10, 5);
    EXPECT_EQ(grid.minimumSize(), QSize(300, 136));
    grid.gridLayout()->getItemPosition(grid.gridLayout()->indexOf(third), &r, &c, &rs, &cs);
    EXPECT_EQ(r, 2);
    // Filled rows keep their height; the trailing empty row takes the spare space.
    EXPECT_EQ(grid.gridLayout()->rowMinimumHeight(2), 40);
    EXPECT_EQ(grid.gridLayout()->rowStretch(2), 0);
    EXPECT_EQ(grid.gridLayout()->rowStretch(3), 2);
    // Label column 1 is at least 128 wide and editor column 3 at least 196.
    EXPECT_EQ(grid.gridLayout()->columnMinimumWidth(1), 128);
    EXPECT_EQ(grid.gridLayout()->columnMinimumWidth(3), 196);
    EXPECT_EQ(thirdLabel->text(), QStringLiteral("Third"));
    // Labels are right-aligned, vertically centred and wrap long text.
    EXPECT_EQ(thirdLabel->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(thirdLabel->wordWrap());
}

// setChecked with the current state raises nothing. A different state raises once with the row as
// sender. A click then flips back to true and reports it.
TEST(BoolParamater, SameStateRaisesNothingOtherStateOnce) {
    PropertyGrid grid(nullptr);
    auto [label, row] = grid.addBoolParameter(L"Switch", true);
    EXPECT_TRUE(row->isChecked());
    Recorder<bool> changed(row->eventValueChanged);

    row->setChecked(true);
    EXPECT_EQ(changed.count(), 0u);
    row->setChecked(false);
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]), false);
    EXPECT_EQ(changed.senders[0], static_cast<app::IViewBase*>(row));
    EXPECT_FALSE(row->isChecked());

    // A click by the user stores and reports the new state.
    row->click();
    ASSERT_EQ(changed.count(), 2u);
    EXPECT_EQ(std::get<0>(changed.calls[1]), true);
    EXPECT_TRUE(row->checked());
}

// The text passed at construction is only shown. text() returns what setText stored, which is
// empty at first. The field starts read-only.
TEST(StringParameter, StoredTextIsTheLastSetTextNotWhatIsShown) {
    PropertyGrid grid(nullptr);
    auto [label, row] = grid.addStringParameter(L"Name", L"shown");
    EXPECT_TRUE(row->isReadOnly());
    EXPECT_EQ(row->QLineEdit::text(), QStringLiteral("shown"));
    EXPECT_EQ(row->text(), L"");

    Recorder<std::wstring> changed(row->eventValueChanged);
    row->setText(L"set");
    EXPECT_EQ(row->text(), L"set");
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]), L"set");

    row->setReadOnly(false);
    // Each typed key raises an event with the field's current text, so "ab" adds two events, the
    // last carrying "setab". The stored text stays "set".
    QTest::keyClicks(row, "ab");
    EXPECT_EQ(changed.count(), 3u) << "one event per edit";
    EXPECT_EQ(std::get<0>(changed.calls[2]), L"setab");
    EXPECT_EQ(row->text(), L"set");

    // setValid switches the border colour in the style sheet between red and the normal grey.
    row->setValid(false);
    EXPECT_EQ(row->styleSheet(), QStringLiteral("QLineEdit { border-color: #ff0000;}"));
    row->setValid(true);
    EXPECT_EQ(row->styleSheet(), QStringLiteral("QLineEdit { border-color: #3f3f46;}"));
}

// The browse button shows the translated "Messages/Browse" string from the scoped language, not
// the key itself. setFilename updates the read-only field without an event. A click raises only
// eventBrowse.
TEST(FilenameParameter, SetFilenameIsSilentAndTheButtonOnlyReports) {
    app_test::ScopedLanguage language;
    PropertyGrid grid(nullptr);
    auto [label, row] = grid.addFilenameParameter(L"Folder", L"/tmp/a");
    EXPECT_EQ(row->filename(), L"/tmp/a");
    EXPECT_TRUE(row->lineEdit()->isReadOnly());
    EXPECT_EQ(row->browseButton()->text(),
              QString::fromStdWString(Localization::getString("Messages/Browse")));
    EXPECT_NE(row->browseButton()->text(), QStringLiteral("Messages/Browse"));

    Recorder<std::wstring> changed(row->eventValueChanged);
    Recorder<> browse(row->eventBrowse);
    row->setFilename(L"/tmp/b");
    EXPECT_EQ(row->filename(), L"/tmp/b");
    EXPECT_EQ(row->lineEdit()->text(), QStringLiteral("/tmp/b"));
    EXPECT_EQ(changed.count(), 0u);

    row->browseButton()->click();
    EXPECT_EQ(browse.count(), 1u);
    EXPECT_EQ(changed.count(), 0u);
}

// A push row's button reads "Push" and raises eventClicked on every click. setInfo replaces both
// the stored info and the label text.
TEST(PushAndInfoParameter, ClickAndText) {
    PropertyGrid grid(nullptr);
    auto [label, push] = grid.addPushParameter(L"Do");
    EXPECT_EQ(push->text(), QStringLiteral("Push"));
    Recorder<> clicked(push->eventClicked);
    push->click();
    push->click();
    EXPECT_EQ(clicked.count(), 2u);

    auto [infoLabel, info] = grid.addInfoParameter(L"Info", L"first");
    EXPECT_EQ(info->info(), L"first");
    info->setInfo(L"second line");
    EXPECT_EQ(info->info(), L"second line");
    EXPECT_EQ(info->text(), QStringLiteral("second line"));
}

} // namespace
