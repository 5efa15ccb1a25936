// The appearance dock: its rows, and edits stored at once and applied to every workspace.

#include "plugin_fixture.h"

namespace plugin_test {
namespace {

// Opens the appearance dock with its ribbon button and looks up its rows by label in the fake dock
// the context recorded last.
class AppearanceDock : public PluginTest {
protected:
    void open() { ribbonButton("dialogs", L"Measure/Appearance").click(); }
    // The newest fake dock in the context, so it expects open() to have run at least once in the
    // test.
    test_fakes::FakePropertyView& dock() { return *context.docks.back(); }
    // Casts each row to FakeRowBase to read its label; the first row with that label wins, and
    // null comes back when none matches.
    std::shared_ptr<app::IPropertyViewParameter> row(const std::string& label) {
        for (const auto& r : dock().rows) {
            if (std::dynamic_pointer_cast<test_fakes::FakeRowBase>(r)->label == label) {
                return r;
            }
        }
        return nullptr;
    }
};

// FontSize is set to 17 before the dock opens, so the row must show the value held at that moment
// rather than the default.
TEST_F(AppearanceDock, HasSixteenRowsWithTheCurrentValues) {
    Measure::MeasureAppearance::Instance().setValue(L"FontSize", 17);
    open();
    EXPECT_EQ(context.dockTitles.back(), L"Measure/Appearance");
    // The dock's calls in order: sixteen rows grouped by section, then expandAll, updateLayout and
    // focus once the rows are in.
    const test_fakes::Calls expected{
        "addSwitch:Measure/Configuration/Measure/Miscellaneous/Measure/ShowOverlay",
        "addSwitch:Measure/Configuration/Measure/Miscellaneous/Measure/ShowScaleBar",
        "addRange:Measure/Configuration/Measure/Objects/Measure/LineWidth",
        "addRange:Measure/Configuration/Measure/Objects/Measure/VertexSize",
        "addColor:Measure/Configuration/Measure/Annotation/Measure/TextColor",
        "addColor:Measure/Configuration/Measure/Annotation/Measure/BorderColor",
        "addColor:Measure/Configuration/Measure/Annotation/Measure/BackgroundColor",
        "addRange:Measure/Configuration/Measure/Annotation/Measure/FontSize",
        "addSwitch:Measure/Configuration/Measure/Measurands/Measure/ShowArea",
        "addSwitch:Measure/Configuration/Measure/Measurands/Measure/ShowArcLength",
        "addSwitch:Measure/Configuration/Measure/Measurands/Measure/ShowArcAngle",
        "addSwitch:Measure/Configuration/Measure/Measurands/Measure/ShowRect",
        "addSwitch:Measure/Configuration/Measure/Measurands/Measure/ShowPerimeter",
        "addSwitch:Measure/Configuration/Measure/Measurands/Measure/ShowDiameter",
        "addSwitch:Measure/Configuration/Measure/Measurands/Measure/ShowRadius",
        "addSwitch:Measure/Configuration/Measure/Measurands/Measure/ShowLength",
        "expandAll",
        "updateLayout",
        "focus",
    };
    EXPECT_EQ(dock().calls, expected);
    // The font row's range is 12 to 30, and its value is the 17 stored above.
    const auto font = std::dynamic_pointer_cast<test_fakes::FakeRangeRow>(row("Measure/FontSize"));
    EXPECT_EQ(font->value, 17);
    EXPECT_EQ(font->minimum, 12);
    EXPECT_EQ(font->maximum, 30);
    const auto text = std::dynamic_pointer_cast<test_fakes::FakeColorRow>(row("Measure/TextColor"));
    EXPECT_EQ(static_cast<unsigned>(text->color), 0xFFFFFFFFu);
}

// A second open adds no dock and only focuses the first one. Closing the dock clears
// plugin->appearanceView, so the next open builds a second dock, and that dock reads the
// ShowScaleBar value changed in between.
TEST_F(AppearanceDock, OneDockAtATimeAndANewOneAfterClosing) {
    open();
    open();
    EXPECT_EQ(context.docks.size(), 1u);
    EXPECT_EQ(dock().calls.back(), "focus");
    dock().close();
    EXPECT_EQ(plugin->appearanceView, nullptr);
    Measure::MeasureAppearance::Instance().setValue(L"ShowScaleBar", false);
    open();
    EXPECT_EQ(context.docks.size(), 2u);
    EXPECT_FALSE(
        std::dynamic_pointer_cast<test_fakes::FakeSwitchRow>(row("Measure/ShowScaleBar"))->value);
}

TEST_F(AppearanceDock, EachSwitchChangesItsOwnParameterOnly) {
    // Dock labels paired with the stored parameter names, which differ for several switches
    // (ShowArea is stored as ShowAreaMeasurand).
    const std::pair<const char*, const wchar_t*> switches[] = {
        {"Measure/ShowOverlay", L"ShowOverlay"},
        {"Measure/ShowScaleBar", L"ShowScaleBar"},
        {"Measure/ShowArea", L"ShowAreaMeasurand"},
        {"Measure/ShowArcLength", L"ShowArcLength"},
        {"Measure/ShowArcAngle", L"ShowArcAngle"},
        {"Measure/ShowRect", L"ShowRectMeasurand"},
        {"Measure/ShowPerimeter", L"ShowPerimeterMeasurand"},
        {"Measure/ShowDiameter", L"ShowDiameterMeasurand"},
        {"Measure/ShowRadius", L"ShowRadiusMeasurand"},
        {"Measure/ShowLength", L"ShowLengthMeasurand"},
    };
    open();
    auto& appearance = Measure::MeasureAppearance::Instance();
    // Each switch is turned off through its row, checked, then set back to true. The serialized
    // store must then equal the copy taken before, so the switch may have changed only its own
    // parameter, and every switch must start out true.
    for (const auto& [label, parameter] : switches) {
        SCOPED_TRACE(label);
        const std::string before = appearance.serialize();
        std::dynamic_pointer_cast<test_fakes::FakeSwitchRow>(row(label))->edit(false);
        EXPECT_FALSE(appearance.getBoolValue(parameter));
        appearance.setValue(parameter, true);
        EXPECT_EQ(appearance.serialize(), before) << "nothing else changed";
    }
}

TEST_F(AppearanceDock, LineWidthReachesTheObjectsOfEveryWorkspace) {
    context.addDevice(cameraB, 640, 480);
    const auto a = drawLine({10, 10}, {100, 10});
    const auto wb = plugin->getWorkspace<Measure::Workspace>(cameraB);
    // Camera B's object is added to its workspace directly, because the fixture's mouse helpers
    // only reach view A.
    const auto b = std::make_shared<Measure::LineObject>(
        wb.get(), Measure::VertexObject::Points{{1, 1}, {5, 5}});
    wb->addObject(b);
    open();
    // One edit to the LineWidth row must reach the store, the line on A, the object on B and a
    // line drawn afterwards.
    std::dynamic_pointer_cast<test_fakes::FakeRangeRow>(row("Measure/LineWidth"))->edit(4);
    EXPECT_EQ(Measure::MeasureAppearance::Instance().getIntValue(L"LineWidth"), 4);
    EXPECT_FLOAT_EQ(a->lineWidth(), 4.0f);
    EXPECT_FLOAT_EQ(b->lineWidth(), 4.0f);
    EXPECT_FLOAT_EQ(drawLine({10, 30}, {100, 30})->lineWidth(), 4.0f) << "and later objects";

    // The VertexSize row sets the objects' edge size in the same way.
    std::dynamic_pointer_cast<test_fakes::FakeRangeRow>(row("Measure/VertexSize"))->edit(8);
    EXPECT_EQ(a->edgeSize(), 8);
}

// Both workspaces' styleDirty flags are cleared first, so the true values checked afterwards can
// only come from the colour edit.
TEST_F(AppearanceDock, AChosenLabelColourIsStoredOpaqueAndRestylesEveryWorkspace) {
    context.addDevice(cameraB, 640, 480);
    const auto wa = workspace();
    const auto wb = plugin->getWorkspace<Measure::Workspace>(cameraB);
    wa->styleDirty = false;
    wb->styleDirty = false;
    open();
    // A colour chosen with a zero alpha byte (0x00123456) is stored with alpha 0xFF (0xFF123456).
    std::dynamic_pointer_cast<test_fakes::FakeColorRow>(row("Measure/TextColor"))
        ->choose(0x00123456);
    EXPECT_EQ(static_cast<unsigned>(
                  Measure::MeasureAppearance::Instance().getIntValue(L"AnnotationTextColor")),
              0xFF123456u);
    EXPECT_TRUE(wa->styleDirty);
    EXPECT_TRUE(wb->styleDirty);
}

} // namespace
} // namespace plugin_test
