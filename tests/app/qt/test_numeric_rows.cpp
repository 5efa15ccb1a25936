// The integer, float and exposure-time rows: value mapping, snapping, texts, typed fractions.
#include "app/qt/QtNumericRows.h"

#include <cmath>

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "app/qt/QtDecimalSpinner.h"
#include "app/qt/QtPropertyGrid.h"
#include "log_capture.h"
#include "qt_test_support.h"

namespace {

using namespace app::QtView;
using app_test::Recorder;
using zorgx::ValueDimFunction;

// The row starts at 5 in its value, slider and spin box. Setting the value it already holds raises
// nothing. Setting 42 in the range 0 to 10 clamps to 10 in all three and raises once with 10.
TEST(IntParameter, ClampsAndRaisesOncePerChange) {
    PropertyGrid grid(nullptr);
    auto [label, row] = grid.addIntParamater(L"Int", 0, 10, 5);
    EXPECT_EQ(row->value(), 5);
    EXPECT_EQ(row->slider()->value(), 5);
    EXPECT_EQ(row->spinBox()->value(), 5);
    // The recorder keeps the arguments and sender of every raised event in order, so indexes below
    // count from the first change.
    Recorder<int> changed(row->eventValueChanged);

    row->setValue(5);
    EXPECT_EQ(changed.count(), 0u);
    row->setValue(42);
    EXPECT_EQ(row->value(), 10);
    EXPECT_EQ(row->slider()->value(), 10);
    EXPECT_EQ(row->spinBox()->value(), 10);
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]), 10);

    // Either widget moved by the user moves the other and reports once.
    row->slider()->setValue(3);
    // The slider move to 3 is the second event and the spin box move to 7 the third, at index 2.
    // Each widget's move must update the other.
    EXPECT_EQ(row->spinBox()->value(), 3);
    row->spinBox()->setValue(7);
    EXPECT_EQ(row->slider()->value(), 7);
    ASSERT_EQ(changed.count(), 3u);
    EXPECT_EQ(std::get<0>(changed.calls[2]), 7);
    EXPECT_EQ(row->value(), 7);
}

// FloatParameter maps its range linearly onto slider positions 0 to 100, so for 0 to 10 each
// position is a tenth. Positions are rounded, not truncated: 2.56 gives 25.6, which becomes 26.
// Values outside the range land at the nearest end.
TEST(FloatParamBase, LinearMapping) {
    FloatParameter row(0.0f, 10.0f, 1.0f, nullptr);
    const struct {
        float value;
        int position;
    } cases[] = {{2.5f, 25}, {2.56f, 26}, {-3.0f, 0}, {12.0f, 100}, {0.0f, 0}, {10.0f, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(row.positionFromValue(c.value), c.position) << c.value;
    }
    // Position 30 gives 0 + 30 / 100 * (10 - 0) = 3.
    EXPECT_FLOAT_EQ(row.valueFromPosition(30), 3.0f);
    EXPECT_FLOAT_EQ(row.valueFromPosition(0), 0.0f);
    EXPECT_FLOAT_EQ(row.valueFromPosition(100), 10.0f);

    // An empty range puts every value at the end and gives its one value back.
    FloatParameter empty(2.0f, 2.0f, 2.0f, nullptr);
    // With minimum equal to maximum the range has no width. Every value, even one below it, maps
    // to position 100, and every position maps back to the one value 2.
    EXPECT_EQ(empty.positionFromValue(2.0f), 100);
    EXPECT_EQ(empty.positionFromValue(-5.0f), 100);
    EXPECT_FLOAT_EQ(empty.valueFromPosition(40), 2.0f);
}

// A logarithmic range of 0.0001 to 1 spans log10 -4 to 0. Position 50 lands halfway, at -2, which
// is 0.01. The ends must come back exactly, so they are checked with EXPECT_EQ and not with a
// tolerance.
TEST(FloatParamBase, LogarithmicMappingOfAnExposureRange) {
    // The row is built holding 0.01 and then switched to logarithmic, so the slider must be moved
    // when the mapping changes.
    ExposureParameter row(0.0001f, 1.0f, 0.01f, nullptr);
    row.set_dim_function(ValueDimFunction::Logarithmic);
    EXPECT_NEAR(row.valueFromPosition(50), 0.01f, 1e-6f) << "no shutter time near, not snapped";
    EXPECT_EQ(row.valueFromPosition(0), 0.0001f);
    EXPECT_EQ(row.valueFromPosition(100), 1.0f);
    EXPECT_EQ(row.positionFromValue(0.01f), 50);
    EXPECT_EQ(row.positionFromValue(0.0001f), 0);
    EXPECT_EQ(row.positionFromValue(1.0f), 100);
    // The mapping moved the slider to the stored value's place.
    EXPECT_EQ(row.slider()->value(), 50);
}

// For minimums of 0 and -1, every position must give a finite value inside the range, and every
// value in the range, including the minimum itself, must give a position from 0 to 100.
TEST(FloatParamBase, LogarithmicRowsAtOrBelowZeroStayNumbers) {
    // A range that reaches 0 has no logarithm: it maps linearly instead of to NaN.
    for (const float minimum : {0.0f, -1.0f}) {
        ExposureParameter row(minimum, 1.0f, 0.5f, nullptr);
        row.set_dim_function(ValueDimFunction::Logarithmic);
        for (int p : {0, 1, 50, 99, 100}) {
            const float v = row.valueFromPosition(p);
            EXPECT_TRUE(std::isfinite(v)) << minimum << " " << p;
            EXPECT_GE(v, minimum);
            EXPECT_LE(v, 1.0f);
        }
        for (float v : {minimum, 0.0f, 0.5f, 1.0f}) {
            const int p = row.positionFromValue(v);
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 100);
        }
        // setValue(0) and setValue(NaN) must not report or store a value that is not finite, and
        // must leave the spin box with some text.
        Recorder<float> changed(row.eventValueChanged);
        row.setValue(0.0f);
        row.setValue(std::nanf(""));
        for (const auto& call : changed.calls) {
            EXPECT_TRUE(std::isfinite(std::get<0>(call)));
        }
        EXPECT_TRUE(std::isfinite(row.value()));
        EXPECT_FALSE(row.spinBox()->storedText().empty());
    }
    // A value of 0 in a range above 0 is clamped to the minimum before its logarithm.
    ExposureParameter positive(0.001f, 1.0f, 0.5f, nullptr);
    positive.set_dim_function(ValueDimFunction::Logarithmic);
    EXPECT_EQ(positive.positionFromValue(0.0f), 0);
}

// The range is 0 to 1000, so slider position 20 is 20% of 1000, which is 200. The event carries
// the row itself as sender.
TEST(FloatParameter, SliderAndBoxFollowEachOther) {
    FloatParameter row(0.0f, 1000.0f, 20.0f, nullptr);
    EXPECT_EQ(row.spinBox()->decimals(), 5);
    Recorder<float> changed(row.eventValueChanged);
    row.slider()->setValue(20);
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_FLOAT_EQ(std::get<0>(changed.calls[0]), 200.0f);
    EXPECT_DOUBLE_EQ(row.spinBox()->value(), 200.0);
    EXPECT_EQ(changed.senders[0], static_cast<app::IViewBase*>(&row));

    // A spin box value of 500 is half the range, so the slider moves to 50 and the second event
    // follows.
    row.spinBox()->setValue(500.0);
    EXPECT_EQ(row.slider()->value(), 50);
    EXPECT_EQ(changed.count(), 2u);

    row.setValue(500.0f);
    EXPECT_EQ(changed.count(), 2u) << "the stored value raises nothing";
    // 2000 is clamped to 1000 and reported. The repeated call reports again, so sameness is not
    // judged by the clamped result. This brings the count to 4, with the last call at index 3.
    row.setValue(2000.0f);
    EXPECT_FLOAT_EQ(row.value(), 1000.0f);
    row.setValue(2000.0f);
    ASSERT_EQ(changed.count(), 4u) << "above the maximum: stored as the maximum, reported again";
    EXPECT_FLOAT_EQ(std::get<0>(changed.calls[3]), 1000.0f);

    // The suffix is shown after a separating space.
    row.setSuffix(L"dB");
    EXPECT_EQ(row.spinBox()->suffix(), QStringLiteral(" dB"));
}

// Some values below 1 are written as a fraction 1/N, for example 0.002 as 1/500 and 0.2 as 1/5.
// Others, including 0.25, 2, 0, negative values and values too small for six places, are written
// as fixed numbers with six decimals.
TEST(ExposureParameter, Texts) {
    const struct {
        float value;
        const wchar_t* text;
    } cases[] = {{0.002f, L"1/500"},    {1.0f / 120, L"1/120"}, {0.2f, L"1/5"},
                 {0.25f, L"0.250000"},  {2.0f, L"2.000000"},    {0.0f, L"0.000000"},
                 {-0.5f, L"-0.500000"}, {1e-12f, L"0.000000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExposureParameter::getValueText(c.value), c.text) << c.value;
    }

    // The spin box shows the value text with " sec" appended, and it follows later calls to
    // setValue.
    ExposureParameter row(0.0001f, 4.0f, 0.002f, nullptr);
    EXPECT_EQ(row.spinBox()->lineEdit()->text(), QStringLiteral("1/500 sec"));
    row.setValue(0.25f);
    EXPECT_EQ(row.spinBox()->lineEdit()->text(), QStringLiteral("0.250000 sec"));
}

// On a logarithmic slider, each table entry between 0.0001 and 1 must survive a round trip through
// its position exactly. This shows that valueFromPosition snaps to the table and does not return
// the raw logarithmic value.
TEST(ExposureParameter, SliderPositionsSnapToShutterTimes) {
    ExposureParameter row(0.0001f, 1.0f, 0.5f, nullptr);
    row.set_dim_function(ValueDimFunction::Logarithmic);
    // Every shutter time in the range is reached exactly from its nearest position.
    for (const float time : ExposureParameter::exposureTimes) {
        if (time < 0.0001f || time > 1.0f) {
            continue;
        }
        EXPECT_EQ(row.valueFromPosition(row.positionFromValue(time)), time) << time;
    }
    Recorder<float> changed(row.eventValueChanged);
    // Moving the slider reports the exact table value 0.002 once, and the field then shows it as a
    // fraction.
    row.slider()->setValue(row.positionFromValue(0.002f));
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(std::get<0>(changed.calls[0]), 0.002f);
    EXPECT_EQ(row.spinBox()->lineEdit()->text(), QStringLiteral("1/500 sec"));
    // The spinner's own value equals the slider position, not the time in seconds.
    EXPECT_EQ(row.spinBox()->value(), row.slider()->value());
    // setValue does not snap.
    row.setValue(0.0021f);
    EXPECT_EQ(row.value(), 0.0021f);
}

// Each case types text into a fresh row (0.0001 to 4, starting at 0.1) and presses Return. It
// expects the given number of events, the stored value afterwards, and whether the parse warning
// was logged. "1/0" changes nothing silently, while "1/" is refused with the warning.
TEST(ExposureParameter, TypedTextIsAppliedOnceAfterAHundredMilliseconds) {
    app_test::ScopedLanguage language;
    const struct {
        const char* typed;
        float value;
        int events;
        bool warning;
    } cases[] = {
        {"1/500", 0.002f, 1, false}, // the fraction
        {"0,5", 0.5f, 1, false},     // a decimal comma
        {"10", 4.0f, 1, false},      // clamped to the maximum
        {"1/0", 0.1f, 0, false},     // nothing, not even a warning
        {"1/", 0.1f, 0, true},       // let through by the validator, refused here
        {"0", 0.0001f, 1, false},    // clamped to the minimum
    };
    for (const auto& c : cases) {
        // A new row for each case keeps events, focus and any pending timer from carrying over.
        ExposureParameter row(0.0001f, 4.0f, 0.1f, nullptr);
        row.set_dim_function(ValueDimFunction::Logarithmic);
        Recorder<float> changed(row.eventValueChanged);
        // The row must be shown and focused, with all text selected, so that the typed keys
        // replace the shown text instead of adding to it.
        row.show();
        row.spinBox()->setFocus();
        row.spinBox()->lineEdit()->selectAll();
        LogCapture log;
        QTest::keyClicks(row.spinBox(), c.typed);
        // Started before the key: the row's timer starts while the key is handled, and the
        // rest of that handling may take a while on a loaded machine.
        QElapsedTimer sinceReturn;
        sinceReturn.start();
        QTest::keyClick(row.spinBox(), Qt::Key_Return);
        // The Return key alone must not apply the text. Any change has to wait for the row's
        // timer.
        EXPECT_EQ(changed.count(), 0u) << c.typed << ": not before 100 ms";
        // Whatever the machine's load: never before 100 ms, and within a generous time after.
        app_test::processEventsUntil([&] { return changed.count() > 0; }, 60);
        if (changed.count() > 0) {
            EXPECT_GE(sinceReturn.elapsed(), 99) << c.typed;
        }
        // Cases that expect an event wait up to 60 s for it. Cases that expect none wait 150 ms,
        // longer than the timer, so that a late event would still be counted.
        if (c.events > 0) {
            app_test::processEventsUntil([&] { return changed.count() > 0; }, 60000);
        } else {
            app_test::processEventsFor(150);
        }
        ASSERT_EQ(changed.count(), static_cast<std::size_t>(c.events)) << c.typed;
        EXPECT_GE(sinceReturn.elapsed(), 99) << c.typed;
        EXPECT_FLOAT_EQ(row.value(), c.value) << c.typed;
        // The warning text must appear in the captured log exactly in the cases marked as refused.
        EXPECT_EQ(log.contains("Failed to parse string: spinBox_->eventTextChanged."), c.warning)
            << c.typed;
        // Leaving the field afterwards takes nothing again.
        row.spinBox()->clearFocus();
        // After focus is lost and the timer's span has passed, the count must be unchanged, so
        // leaving the field does not apply the typed text a second time.
        app_test::processEventsFor(150);
        EXPECT_EQ(changed.count(), static_cast<std::size_t>(c.events)) << c.typed;
    }
}

// The Return key starts the timer and the row is deleted at once. Processing events for longer
// than the timer's span then checks that nothing fires into the freed row.
TEST(ExposureParameter, NoTimerRunsOnceTheRowIsGone) {
    auto* row = new ExposureParameter(0.0001f, 4.0f, 0.1f, nullptr);
    row->show();
    row->spinBox()->setFocus();
    row->spinBox()->lineEdit()->selectAll();
    QTest::keyClicks(row->spinBox(), "1/500");
    QTest::keyClick(row->spinBox(), Qt::Key_Return);
    delete row;
    app_test::processEventsFor(150); // would crash under the sanitizers if the timer ran
}

TEST(ExposureParameter, SpinnerStepsMoveTheSlider) {
    // With the default linear mapping over 0 to 100, one spinner step moves the value by 1: from
    // 50 to 51 on the slider, in the stored value and in the text, with one event.
    ExposureParameter row(0.0f, 100.0f, 50.0f, nullptr);
    Recorder<float> changed(row.eventValueChanged);
    row.spinBox()->stepBy(1);
    ASSERT_EQ(changed.count(), 1u);
    EXPECT_EQ(row.slider()->value(), 51);
    EXPECT_FLOAT_EQ(row.value(), 51.0f);
    EXPECT_EQ(row.spinBox()->lineEdit()->text(), QStringLiteral("51.000000 sec"));
}

} // namespace
