// The open-device dialog: accepting, cancelling and refreshing its list while it is open.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include "app/qt/QOpenDeviceView.h"
#include "mainwin_fixture.h"

namespace {

class OpenDevice : public ::testing::Test {
protected:
    // Each call replaces the dialog held so far, so a test can build a second one. `chosen` is not
    // cleared between calls and keeps collecting names from every dialog.
    void make(std::vector<std::wstring> names) {
        dialog = std::make_unique<app::QOpenDeviceView>(&parent, std::move(names));
        // The handler checks that the sender is the dialog seen through its IOpenDeviceView
        // interface. It also checks that the dialog is still visible, which requires the choice to
        // be reported before the dialog hides.
        dialog->onDeviceSelected += [this](app::IViewBase* sender, const std::wstring& name) {
            EXPECT_EQ(sender, static_cast<app::IOpenDeviceView*>(dialog.get()));
            EXPECT_TRUE(dialog->isVisible()) << "reported before the dialog closes";
            chosen.push_back(name);
        };
        dialog->showDialog();
    }
    std::wstring current() const {
        QListWidgetItem* item = dialog->list()->currentItem();
        return item ? item->text().toStdWString() : L"<none>";
    }
    // Declared before `dialog`, so the dialog is destroyed first and the parent never has to
    // delete it.
    QWidget parent;
    std::unique_ptr<app::QOpenDeviceView> dialog;
    std::vector<std::wstring> chosen;
};

TEST_F(OpenDevice, TitleAndFirstEntryCurrent) {
    make({L"Cam A", L"Cam B"});
    EXPECT_EQ(dialog->windowTitle(), "Open device");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(current(), L"Cam A");
}

TEST_F(OpenDevice, OkAndDoubleClickReportTheCurrentEntryOnce) {
    make({L"Cam A", L"Cam B"});
    // Row 1 is "Cam B", so OK must report the second entry, not the first one made current on
    // opening.
    dialog->list()->setCurrentRow(1);
    dialog->buttons()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(chosen, (std::vector<std::wstring>{L"Cam B"}));
    EXPECT_EQ(dialog->selectedDevice(), L"Cam B");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    make({L"Cam A", L"Cam B"});
    // Emits the list's signal directly instead of simulating two mouse clicks. The new dialog's
    // report is appended to `chosen`, hence `back()`.
    emit dialog->list()->itemDoubleClicked(dialog->list()->item(0));
    EXPECT_EQ(chosen.back(), L"Cam A");
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(OpenDevice, AcceptingAnEmptyListReportsAnEmptyName) {
    // With no rows there is no current item, yet accepting still reports once, with an empty name.
    make({});
    dialog->buttons()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(chosen, (std::vector<std::wstring>{L""}));
}

TEST_F(OpenDevice, CancelAndEscapeReportNothing) {
    make({L"Cam A"});
    dialog->buttons()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(dialog->selectedDevice(), L"");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    make({L"Cam A"});
    // The key event is delivered synchronously to the dialog itself; it must close without
    // reporting a choice.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(chosen.empty());
}

TEST_F(OpenDevice, RefreshKeepsTheCurrentEntryWhenItIsStillListed) {
    make({L"Cam A", L"Cam B", L"Cam C"});
    dialog->list()->setCurrentRow(1);

    // Identical names leave the current row alone, and selectedDevice stays empty because nothing
    // was accepted.
    dialog->updateDevices({L"Cam A", L"Cam B", L"Cam C"});
    EXPECT_EQ(current(), L"Cam B") << "same names: nothing changes";
    EXPECT_EQ(dialog->selectedDevice(), L"");

    // "Cam B" survives but moves from row 1 to row 0. The test expects it to stay current and to
    // be reported by selectedDevice from then on.
    dialog->updateDevices({L"Cam B", L"Cam D"});
    EXPECT_EQ(dialog->list()->count(), 2);
    EXPECT_EQ(current(), L"Cam B");
    EXPECT_EQ(dialog->list()->currentRow(), 0);
    EXPECT_EQ(dialog->selectedDevice(), L"Cam B");

    dialog->updateDevices({L"Cam D", L"Cam E"});
    EXPECT_EQ(current(), L"Cam D") << "the current entry is gone: the first becomes current";

    dialog->updateDevices({});
    EXPECT_EQ(current(), L"<none>");
}

} // namespace
