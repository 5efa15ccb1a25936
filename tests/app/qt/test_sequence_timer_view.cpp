// The sequence timer dock: placeholder texts, how the record is shown, and the three buttons.
#include "app/qt/QtSequenceTimerView.h"

#include <gtest/gtest.h>

#include "app/qt/QtAccordion.h"
#include "app/qt/QtSimpleRows.h"
#include "fake_qt_context.h"
#include "qt_test_support.h"

namespace {

using namespace app::QtView;
using app_test::Recorder;

class SequenceTimerTest : public ::testing::Test {
protected:
    // A record whose values differ from every placeholder, so the first test can tell the two
    // apart.
    static app::SequenceTimerData record() {
        app::SequenceTimerData data;
        data.nextFile = L"series_0001.png";
        data.endOfSequence = L"After 10 more frames.";
        data.interval = 5;
        data.timeToNext = 3;
        return data;
    }

    app_test::ScopedQtContext context;
    app_test::ScopedLanguage language;
    QtSequenceTimerView dock{record(), nullptr};
};

TEST_F(SequenceTimerTest, ShowsPlaceholdersUntilTheFirstUpdate) {
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Sequence Timer"));
    // Construction keeps the record in data, but the rows show fixed placeholder texts until
    // updateData runs.
    EXPECT_EQ(dock.data.nextFile, L"series_0001.png") << "the record is kept";
    EXPECT_EQ(dock.nextFileRow()->QLineEdit::text(),
              QStringLiteral("image-1_12_11_2020_20_30_13.jpg"));
    EXPECT_EQ(dock.endOfSequenceRow()->QLineEdit::text(), QStringLiteral("on user request"));
    EXPECT_EQ(dock.intervalRow()->QLineEdit::text(), QStringLiteral("20 sec"));
    EXPECT_EQ(dock.timeToNextRow()->QLineEdit::text(), QStringLiteral("0 sec"));
    EXPECT_TRUE(dock.nextFileRow()->isReadOnly());

    const auto pages = dock.accordion()->pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->title(), L"General");
    EXPECT_EQ(pages[1]->title(), L"Timer");
    EXPECT_TRUE(pages[0]->isExpanded());
    EXPECT_TRUE(pages[1]->isExpanded());
    EXPECT_EQ(dock.startButton()->text(), QStringLiteral("Start"));
    EXPECT_EQ(dock.minimumWidth(), 360);
}

TEST_F(SequenceTimerTest, ShowsTheRecordWithTheUnit) {
    // The values include 0 and the largest 32-bit value, which must print in full. An empty next
    // file shows as empty text, not as the placeholder.
    const struct {
        std::uint32_t seconds;
        QString text;
    } cases[] = {{0, QStringLiteral("0 sec")},
                 {20, QStringLiteral("20 sec")},
                 {4294967295u, QStringLiteral("4294967295 sec")}};
    for (const auto& c : cases) {
        app::SequenceTimerData data = record();
        data.nextFile.clear();
        data.interval = c.seconds;
        data.timeToNext = c.seconds;
        dock.updateData(data);
        EXPECT_EQ(dock.nextFileRow()->QLineEdit::text(), QString());
        EXPECT_EQ(dock.endOfSequenceRow()->QLineEdit::text(),
                  QStringLiteral("After 10 more frames."));
        EXPECT_EQ(dock.intervalRow()->QLineEdit::text(), c.text);
        EXPECT_EQ(dock.timeToNextRow()->QLineEdit::text(), c.text);
    }

    // Under German the unit is s rather than sec.
    app_test::ScopedLanguage german(L"de-DE");
    QtSequenceTimerView view(record(), nullptr);
    view.updateData(record());
    EXPECT_EQ(view.intervalRow()->QLineEdit::text(), QStringLiteral("5 s"));
}

TEST_F(SequenceTimerTest, ButtonsFireTheirEventsOnlyWhileEnabled) {
    Recorder<> start(dock.onStart);
    Recorder<> stop(dock.onStop);
    Recorder<> settings(dock.onSettings);
    EXPECT_TRUE(dock.startButton()->isEnabled());
    EXPECT_FALSE(dock.stopButton()->isEnabled());
    EXPECT_TRUE(dock.settingsButton()->isEnabled());

    // Stop starts disabled, so clicking it fires nothing.
    dock.stopButton()->click();
    EXPECT_EQ(stop.count(), 0u);
    // The arguments enable start, stop and settings in that order. Only stop is on here, so only
    // its click fires, with the dock as sender.
    dock.setButtonsEnabled(false, true, false);
    dock.startButton()->click();
    dock.stopButton()->click();
    dock.settingsButton()->click();
    EXPECT_EQ(start.count(), 0u);
    EXPECT_EQ(stop.count(), 1u);
    EXPECT_EQ(settings.count(), 0u);
    EXPECT_EQ(stop.senders[0], static_cast<app::IViewBase*>(&dock));

    // With all three flipped, start and settings fire once each and stop is off again.
    dock.setButtonsEnabled(true, false, true);
    dock.startButton()->click();
    dock.settingsButton()->click();
    EXPECT_EQ(start.count(), 1u);
    EXPECT_EQ(settings.count(), 1u);
    EXPECT_FALSE(dock.stopButton()->isEnabled());

    // onClose fires once when the shown dock is closed.
    Recorder<> closed(dock.onClose);
    dock.show();
    dock.close();
    EXPECT_EQ(closed.count(), 1u);
}

TEST_F(SequenceTimerTest, Picture) {
    // The picture shows the running state, with only stop enabled.
    dock.updateData(record());
    dock.setButtonsEnabled(false, true, false);
    dock.resize(380, 420);
    dock.show();
    app_test::settle();
    app_test::saveShot(dock, "sequence_timer_dock.png");
}

} // namespace
