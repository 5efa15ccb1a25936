// The microscope dock on its own, over a fake dock and a workspace of its own: edits without a
// selected device, and removing a microscope other than the selected one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/plugins/measure/microscope_dock.h"
#include "fake_property_view.h"
#include "measure/calibration.h"
#include "measure/microscope.h"
#include "measure/workspace.h"

namespace {

// The host is made of four callbacks. The workspace getter returns the fixture's pointer, which
// stays null until a test sets it. The others are a fixed 640x480 format, a counter of tool
// selections, and a view factory that returns the one fake view whatever the title.
class MicroscopeDockAlone : public ::testing::Test {
protected:
    app::MicroscopeDock::Host host() {
        // The lambda reads the member on each call, so a workspace assigned later in a test is the
        // one the dock sees.
        return {[this] { return workspace; },
                [] {
                    zor_imagesource::video_format format{};
                    format.width = 640;
                    format.height = 480;
                    return format;
                },
                [this] { ++toolSelections; },
                [this](const std::wstring&) -> app::IPropertyView* { return &view; }};
    }
    template <class Row>
    std::shared_ptr<Row> row(const std::string& group, const std::string& label) {
        return view.template row<Row>(group, label);
    }
    std::shared_ptr<test_fakes::FakeDynListRow> microscopes() {
        return row<test_fakes::FakeDynListRow>("Measure/Microscopes", "Measure/Microscopes");
    }
    std::shared_ptr<test_fakes::FakeDynListRow> magnifications() {
        return row<test_fakes::FakeDynListRow>("Measure/Microscope", "Measure/Magnification");
    }

    test_fakes::FakePropertyView view;
    std::shared_ptr<Measure::Workspace> workspace;
    Measure::Calibration calibration;
    int toolSelections = 0;
};

// With a null workspace the rows open empty and every edit is dropped. Only the Start click has an
// effect: it calls the tool-selection callback.
TEST_F(MicroscopeDockAlone, WithoutAWorkspaceEditsReachNothingAndNoCalibrationStarts) {
    app::MicroscopeDock dock(calibration, host());
    dock.open();
    ASSERT_EQ(dock.view, &view);
    ASSERT_TRUE(microscopes());
    EXPECT_TRUE(microscopes()->entries.empty());

    microscopes()->add(L"Stereo");
    microscopes()->select(L"Stereo");
    microscopes()->rename(L"Upright");
    microscopes()->remove(L"Upright");
    magnifications()->add(L"10x");
    magnifications()->select(L"10x");
    row<test_fakes::FakeListRow>("Measure/Microscope", "Measure/Unit")->setValue(L"Millimeter");
    row<test_fakes::FakeStringRow>("Measure/Calibration", "Measure/DotsPerUnit")->setValue(L"5");
    row<test_fakes::FakePushRow>("Measure/Calibration", "Measure/Calibration")->click();

    EXPECT_FALSE(calibration.active);
    // Only the push row reaches the callback; the list and string edits before it do not.
    EXPECT_EQ(toolSelections, 1) << "Start without a device only makes Select current";
    EXPECT_FALSE(dock.selectedConfig());
}

// Upright is selected and sits behind Stereo. Removing Stereo must neither move the selection to
// the first remaining microscope nor refill the rows from another one.
TEST_F(MicroscopeDockAlone, RemovingAnotherMicroscopeKeepsTheSelectedOneAndItsRows) {
    workspace = std::make_shared<Measure::Workspace>(nullptr);
    const auto stereo = std::make_shared<Measure::Microscope>(L"Stereo");
    const auto inverted = std::make_shared<Measure::Microscope>(L"Inverted");
    const auto upright = std::make_shared<Measure::Microscope>(L"Upright");
    // 250 marks Upright's configuration, so the dots-per-unit row proves which configuration the
    // rows show.
    upright->selectedMagnification->dotsPerUnit->setValue(250.0f);
    workspace->microscopes = {stereo, inverted, upright};
    workspace->selectedMicroscope = upright;

    app::MicroscopeDock dock(calibration, host());
    dock.open();
    microscopes()->remove(L"Stereo");

    EXPECT_EQ(workspace->microscopeNames(), (std::vector<std::wstring>{L"Inverted", L"Upright"}));
    EXPECT_EQ(workspace->selectedMicroscope, upright);
    EXPECT_EQ(microscopes()->current, L"Upright");
    EXPECT_EQ(row<test_fakes::FakeStringRow>("Measure/Calibration", "Measure/DotsPerUnit")->current,
              L"250.000000");
    EXPECT_EQ(dock.selectedConfig(), upright->selectedMagnification);
}

} // namespace
