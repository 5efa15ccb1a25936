// The microscope dock and calibration, driven through its fake rows as a user would.

#include "plugin_fixture.h"

namespace plugin_test {
namespace {

// Each test starts with the dock already open, after the base setup has run. The row helpers look
// rows up by group and label in the last dock in context.docks, so after a close and a reopen they
// reach the new dock's rows.
class MicroscopeDock : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        open();
    }
    void open() { ribbonButton("dialogs", L"Measure/Microscope").click(); }
    // The newest fake dock is at the back. A reopen of a raised dock adds none, and a reopen after
    // a close adds a second one.
    test_fakes::FakePropertyView& dock() { return *context.docks.back(); }
    template <class Row>
    std::shared_ptr<Row> row(const std::string& group, const std::string& label) {
        return dock().template row<Row>(group, label);
    }
    std::shared_ptr<test_fakes::FakeDynListRow> microscopes() {
        // This row's group and label are the same string; the other helpers need the group to tell
        // rows apart.
        return row<test_fakes::FakeDynListRow>("Measure/Microscopes", "Measure/Microscopes");
    }
    std::shared_ptr<test_fakes::FakeDynListRow> magnifications() {
        return row<test_fakes::FakeDynListRow>("Measure/Microscope", "Measure/Magnification");
    }
    std::shared_ptr<test_fakes::FakeListRow> unit() {
        return row<test_fakes::FakeListRow>("Measure/Microscope", "Measure/Unit");
    }
    // Two rows share the label "Measure/Unit" and only the group separates them: this one sits
    // under the calibration group. Editing either one updates the other.
    std::shared_ptr<test_fakes::FakeListRow> calibrationUnit() {
        return row<test_fakes::FakeListRow>("Measure/Calibration", "Measure/Unit");
    }
    std::shared_ptr<test_fakes::FakeStringRow> dotsPerUnit() {
        return row<test_fakes::FakeStringRow>("Measure/Calibration", "Measure/DotsPerUnit");
    }
    std::shared_ptr<test_fakes::FakeStringRow> length() {
        return row<test_fakes::FakeStringRow>("Measure/Calibration", "Measure/Length");
    }
    std::shared_ptr<test_fakes::FakePushRow> calibrate() {
        return row<test_fakes::FakePushRow>("Measure/Calibration", "Measure/Calibration");
    }
    std::shared_ptr<test_fakes::FakeRangeRow> places() {
        return row<test_fakes::FakeRangeRow>("Measure/Microscope", "Measure/DecimalPlaces");
    }
    // The configuration is read from the workspace on each call, so after a selection, removal or
    // rename it returns the configuration that is now selected.
    std::shared_ptr<Measure::Configuration> config() {
        return workspace()->selectedConfiguration();
    }
};

using Calibrating = MicroscopeDock;

// The dock opened by SetUp shows the default microscope at 1x: 100 dots per unit, 2 decimal places
// out of 6, and a Start button. The length row is locked until a calibration starts.
TEST_F(MicroscopeDock, HasItsEightRowsFilledFromTheSelectedMagnification) {
    EXPECT_EQ(context.dockTitles.back(), L"Measure/Microscope");
    // The rows are compared in their exact order of creation, eight adds followed by
    // selectCategory and focus. Each add carries the category "Measure/Configuration", then the
    // group, then the label, so adding or moving a row changes this list.
    const test_fakes::Calls expected{
        "addDynList:Measure/Configuration/Measure/Microscopes/Measure/Microscopes",
        "addDynList:Measure/Configuration/Measure/Microscope/Measure/Magnification",
        "addList:Measure/Configuration/Measure/Calibration/Measure/Unit",
        "addPush:Measure/Configuration/Measure/Calibration/Measure/Calibration",
        "addString:Measure/Configuration/Measure/Calibration/Measure/Length",
        "addString:Measure/Configuration/Measure/Calibration/Measure/DotsPerUnit",
        "addList:Measure/Configuration/Measure/Microscope/Measure/Unit",
        "addRange:Measure/Configuration/Measure/Microscope/Measure/DecimalPlaces",
        "selectCategory:Measure/Microscope",
        "focus",
    };
    EXPECT_EQ(dock().calls, expected);
    EXPECT_EQ(microscopes()->entries, std::vector<std::wstring>{L"Microscope 1"});
    EXPECT_EQ(microscopes()->current, L"Microscope 1");
    EXPECT_EQ(magnifications()->current, L"1x");
    EXPECT_EQ(unit()->entries.size(), 13u);
    // The dots-per-unit row is shown with six decimals, even though the places row says 2.
    EXPECT_EQ(dotsPerUnit()->current, L"100.000000");
    EXPECT_EQ(places()->value, 2);
    EXPECT_EQ(places()->maximum, 6);
    EXPECT_EQ(calibrate()->text, L"Start");
    EXPECT_FALSE(length()->enabled);
    EXPECT_TRUE(length()->readOnly);
}

// A second open adds no dock: the existing one only receives another focus call.
TEST_F(MicroscopeDock, OpeningAgainRaisesTheSameDock) {
    open();
    EXPECT_EQ(context.docks.size(), 1u);
    EXPECT_EQ(dock().calls.back(), "focus");
}

// Adding a microscope leaves the selection where it was. Selecting the new one refills the
// magnification row with its single default entry.
TEST_F(MicroscopeDock, AnAddedMicroscopeHasOneMagnificationWhenSelected) {
    microscopes()->add(L"Stereo");
    EXPECT_EQ(workspace()->microscopeNames(),
              (std::vector<std::wstring>{L"Microscope 1", L"Stereo"}));
    EXPECT_EQ(workspace()->selectedMicroscope->name, L"Microscope 1");
    microscopes()->select(L"Stereo");
    EXPECT_EQ(workspace()->selectedMicroscope->name, L"Stereo");
    EXPECT_EQ(magnifications()->entries, std::vector<std::wstring>{L"1x"});
}

TEST_F(MicroscopeDock, RemovingTheSelectedEntrySelectsTheFirstRemaining) {
    microscopes()->add(L"Stereo");
    microscopes()->select(L"Stereo");
    magnifications()->add(L"10x");
    magnifications()->select(L"10x");
    // The 500 goes to the 10x configuration, so the row showing 100 after the removal proves it
    // was refilled from 1x.
    config()->dotsPerUnit->setValue(500.0f);

    magnifications()->remove(L"10x");
    EXPECT_EQ(config()->name->value, L"1x");
    EXPECT_EQ(magnifications()->current, L"1x");
    EXPECT_EQ(dotsPerUnit()->current, L"100.000000");

    microscopes()->remove(L"Stereo");
    EXPECT_EQ(workspace()->selectedMicroscope->name, L"Microscope 1");
    EXPECT_EQ(microscopes()->current, L"Microscope 1");

    // The last microscope cannot be removed, and neither can the last magnification of the
    // selected microscope.
    microscopes()->remove(L"Microscope 1");
    EXPECT_EQ(workspace()->microscopeNames(), std::vector<std::wstring>{L"Microscope 1"})
        << "the last microscope stays";
    EXPECT_EQ(microscopes()->entries, std::vector<std::wstring>{L"Microscope 1"});
    magnifications()->remove(L"1x");
    EXPECT_EQ(workspace()->selectedMicroscope->configNames(), std::vector<std::wstring>{L"1x"});
}

TEST_F(MicroscopeDock, RenamingChangesTheSelectedEntry) {
    microscopes()->rename(L"Upright");
    magnifications()->rename(L"4x");
    EXPECT_EQ(workspace()->selectedMicroscope->name, L"Upright");
    EXPECT_EQ(config()->name->value, L"4x");
}

// The scale is converted with the unit rather than kept as a number. 100 per cm becomes 10 per mm,
// and 250 per mm becomes 250 / 1000 = 0.25 per micrometre.
TEST_F(MicroscopeDock, AUnitSwitchKeepsTheScale) {
    unit()->edit(L"Millimeter");
    EXPECT_EQ(config()->unitText->value, L"Millimeter");
    EXPECT_FLOAT_EQ(config()->dotsPerUnit->value, 10.0f) << "100 per cm are 10 per mm";
    EXPECT_EQ(calibrationUnit()->current, L"Millimeter");

    config()->dotsPerUnit->setValue(250.0f);
    calibrationUnit()->edit(L"Micrometer");
    EXPECT_EQ(unit()->current, L"Micrometer");
    EXPECT_EQ(config()->unit, Measure::Units::Micrometer);
    EXPECT_FLOAT_EQ(config()->dotsPerUnit->value, 0.25f);
}

// The cases build on each other: 100 per cm goes to 10 per mm, then 0.01 per micrometre, then
// 10000 per metre. The row is refilled at once in six decimals.
TEST_F(MicroscopeDock, TheDotsPerUnitRowShowsTheScaleInTheNewUnitAtOnce) {
    struct Case {
        const wchar_t* unit;
        bool calibrationRow; // chosen in the calibration's unit row instead of the microscope's
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"Millimeter", false, L"10.000000"},
        {L"Micrometer", true, L"0.010000"},
        {L"Meter", false, L"10000.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test_fakes::narrow(c.unit));
        (c.calibrationRow ? calibrationUnit() : unit())->edit(c.unit);
        EXPECT_EQ(dotsPerUnit()->current, c.shown);
        EXPECT_TRUE(dotsPerUnit()->valid);
    }
    // 10000 is the exact conversion, so the stored value was not read back from the six-decimal
    // text.
    EXPECT_FLOAT_EQ(config()->dotsPerUnit->value, 10000.0f) << "showing wrote nothing back";
}

// The cases run in sequence. Rejected text is marked invalid and keeps the previous stored value:
// 12.5 after "abc", 20 after " 7" (leading space), and 20 after "1e999", which is out of float
// range.
TEST_F(MicroscopeDock, DotsPerUnitTakesAPointOrACommaAndMarksOtherText) {
    struct Case {
        const wchar_t* text;
        bool valid;
        float stored;
    };
    const Case cases[] = {
        {L"12,5", true, 12.5f}, {L"12.5", true, 12.5f}, {L"abc", false, 12.5f},
        {L"20", true, 20.0f},   {L" 7", false, 20.0f},  {L"1e999", false, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test_fakes::narrow(c.text));
        dotsPerUnit()->edit(c.text);
        EXPECT_EQ(dotsPerUnit()->valid, c.valid);
        EXPECT_FLOAT_EQ(config()->dotsPerUnit->value, c.stored);
    }
}

TEST_F(MicroscopeDock, DecimalPlacesAreStored) {
    places()->edit(4);
    EXPECT_EQ(config()->decimalPlanes->value, 4);
}

// A calibration started on A must end when B becomes selected. A's calibration line goes with it,
// and the rows show B's values without writing them back.
TEST_F(MicroscopeDock, AnotherDeviceRefillsTheRows) {
    const auto viewB = context.addDevice(cameraB, 640, 480);
    const auto b = plugin->getWorkspace<Measure::Workspace>(cameraB);
    b->microscopes.front()->name = L"Inverted";
    b->selectedConfiguration()->dotsPerUnit->setValue(42.0f);
    calibrate()->click();
    ASSERT_TRUE(plugin->calibration.active);

    // The context's selection is moved to B before the plugin is notified.
    context.selected = context.open.back();
    plugin->selectedDeviceChanged(cameraB);
    EXPECT_EQ(microscopes()->current, L"Inverted");
    EXPECT_EQ(dotsPerUnit()->current, L"42.000000");
    EXPECT_FALSE(plugin->calibration.active) << "the calibration of A ended";
    EXPECT_TRUE(workspace(cameraA)->objects.empty());
    EXPECT_FLOAT_EQ(b->selectedConfiguration()->dotsPerUnit->value, 42.0f)
        << "refilling the rows writes nothing back";
}

// The default line runs across the middle of the image from 10% to 90% of its width. That is 128
// to 1152 at y 480, or 1024 pixels. Against the default reference length of 100, Save stores 1024
// / 100 = 10.24. Start and Save each add a snapshot, and the microscope rows stay locked in
// between.
TEST_F(Calibrating, OnA1280x960ImageTheDefaultLengthGives10Point24) {
    context.fake(0).setFormat(1280, 960);
    viewA->setImageSize({1280, 960});
    const std::size_t snapshots = workspace()->snapshots.size();
    calibrate()->click();
    ASSERT_TRUE(plugin->calibration.active);
    EXPECT_EQ(calibrate()->text, L"Save");
    EXPECT_TRUE(length()->enabled);
    EXPECT_FALSE(length()->readOnly);
    EXPECT_FALSE(microscopes()->enabled);
    EXPECT_FALSE(magnifications()->enabled);
    EXPECT_FALSE(places()->enabled);
    const auto line = plugin->calibration.line;
    ASSERT_TRUE(line);
    // 1280 × 0.1 = 128, 1280 × 0.9 = 1152, and 960 / 2 = 480.
    EXPECT_EQ(line->points()[0], (Point{128, 480}));
    EXPECT_EQ(line->points()[1], (Point{1152, 480}));
    EXPECT_EQ(workspace()->selectedObjects(),
              std::vector<std::shared_ptr<Measure::IMeasureObject>>{line});
    EXPECT_EQ(workspace()->snapshots.size(), snapshots + 1);

    calibrate()->click();
    EXPECT_FALSE(plugin->calibration.active);
    EXPECT_FLOAT_EQ(config()->dotsPerUnit->value, 10.24f);
    EXPECT_EQ(dotsPerUnit()->current, L"10.240000");
    EXPECT_EQ(calibrate()->text, L"Start");
    EXPECT_TRUE(workspace()->objects.empty());
    EXPECT_EQ(workspace()->snapshots.size(), snapshots + 2);
    EXPECT_FALSE(length()->enabled);
    EXPECT_TRUE(microscopes()->enabled);
    EXPECT_EQ(plugin->toolInput.currentTool->type(), Measure::Select);
}

// On 640x480 the default line spans 64 to 576. Dragging its right end to 600 makes it 536 pixels,
// so entering 2.56 mm gives 536 / 2.56 ≈ 209.4 dots per millimetre.
TEST_F(Calibrating, ADraggedEndAndAnEnteredLengthSetTheScale) {
    unit()->edit(L"Millimeter");
    calibrate()->click();
    // Drag the right end 24 image pixels further out.
    drag(windowOf({576, 240}), windowOf({600, 240}));
    length()->edit(L"2.56");
    calibrate()->click();
    EXPECT_NEAR(config()->dotsPerUnit->value, 536.0f / 2.56f, 0.001f);
}

// The cases run in sequence from the default reference length of 100. Non-numbers, zero, negatives
// and out-of-range text are rejected, keep the last accepted length, and disable Save.
TEST_F(Calibrating, OnlyAPositiveNumberEnablesSave) {
    calibrate()->click();
    struct Case {
        const wchar_t* text;
        bool valid;
        float length;
    };
    const Case cases[] = {{L"abc", false, 100.0f}, {L"2.5", true, 2.5f}, {L"0", false, 2.5f},
                          {L"-5", false, 2.5f},    {L"7", true, 7.0f},   {L"1e999", false, 7.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(test_fakes::narrow(c.text));
        length()->edit(c.text);
        EXPECT_EQ(length()->valid, c.valid);
        EXPECT_EQ(calibrate()->enabled, c.valid);
        EXPECT_FLOAT_EQ(plugin->calibration.referenceLength, c.length);
    }
}

// Picking Select keeps the calibration running. Any other tool cancels it: the line is removed
// with one snapshot and the scale stays at 100.
TEST_F(Calibrating, AnotherToolCancelsButSelectDoesNot) {
    calibrate()->click();
    toolButton(L"Measure/Select").click();
    EXPECT_TRUE(plugin->calibration.active);
    // The count is taken after the Select click, so only the cancel's snapshot is counted.
    const std::size_t snapshots = workspace()->snapshots.size();
    toolButton(L"Measure/Line").click();
    EXPECT_FALSE(plugin->calibration.active);
    EXPECT_TRUE(workspace()->objects.empty());
    EXPECT_EQ(workspace()->snapshots.size(), snapshots + 1);
    EXPECT_EQ(calibrate()->text, L"Start");
    EXPECT_FLOAT_EQ(config()->dotsPerUnit->value, 100.0f);
}

// Closing ends the calibration and drops the plugin's microscopeView. The reopen creates a second
// fake dock that starts back at Start.
TEST_F(Calibrating, ClosingTheDockEndsTheCalibration) {
    calibrate()->click();
    dock().close();
    EXPECT_FALSE(plugin->calibration.active);
    EXPECT_TRUE(workspace()->objects.empty());
    EXPECT_EQ(plugin->microscopeView, nullptr);
    open();
    EXPECT_EQ(context.docks.size(), 2u);
    EXPECT_EQ(calibrate()->text, L"Start");
}

TEST_F(Calibrating, OnlyTheCalibrationLineMovesWhileCalibrating) {
    const auto other = drawLine({100, 100}, {200, 100});
    calibrate()->click();
    // The other line is selected on purpose, so the drag would move it if the calibration did not
    // block it.
    workspace()->setSelection({other});
    drag(windowOf({150, 100}), windowOf({150, 150}));
    EXPECT_EQ(other->points()[0], (Point{100, 100}));
}

} // namespace
} // namespace plugin_test
