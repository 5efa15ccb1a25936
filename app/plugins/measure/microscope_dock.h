// The microscope dock: its rows for the microscopes and magnifications of the selected device,
// the selected magnification's scale, and the calibration's button and reference length.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "imagesource/video_format.h"
#include "measure/calibration.h"

namespace Measure {
class Configuration;
class Microscope;
class Workspace;
} // namespace Measure

namespace app {

class IPropertyView;
class IPropertyViewDynListParameter;
class IPropertyViewListParameter;
class IPropertyViewPushParamater;
class IPropertyViewRangeParameter;
class IPropertyViewStringParameter;

// Builds the dock's rows, keeps them showing the selected device's microscope and magnification,
// and applies the user's edits to that device's workspace: selecting, adding, renaming and
// removing microscopes and magnifications (one of each always stays), the unit with the scale
// converted, decimal places and dots per unit, and the calibration (Start, the reference
// length, Save). While it fills the rows itself their change reports do not reach the model.
//
// GUI thread only.
class MicroscopeDock {
public:
    // What the dock needs of the plug-in.
    struct Host {
        // The selected device's workspace, or none.
        std::function<std::shared_ptr<Measure::Workspace>()> workspace;
        // The selected device's current video format (the calibration line starts across it).
        std::function<zor_imagesource::video_format()> videoFormat;
        // Makes Select the current tool (after a calibration step).
        std::function<void()> selectTool;
        // A new property dock with that title, owned by the main window; none when there is no
        // window.
        std::function<IPropertyView*(const std::wstring&)> createView;
    };

    MicroscopeDock(Measure::Calibration& calibration, Host host);
    MicroscopeDock(const MicroscopeDock&) = delete;
    MicroscopeDock& operator=(const MicroscopeDock&) = delete;

    // The selected device's microscope and magnification; empty (and an error in the log) when
    // it has none.
    std::shared_ptr<Measure::Microscope> selectedMicroscope();
    std::shared_ptr<Measure::Configuration> selectedConfig();

    // Opens the dock with its rows, or shows the open one brought up to date.
    void open();
    // Shows the selected device's microscope and magnification in the open dock; ends a running
    // calibration.
    void update();
    // Ends a running calibration without saving and makes the rows editable again.
    void cancelCalibration();

    // The open dock (belongs to the main window); none while closed.
    IPropertyView* view = nullptr;

private:
    void addRows(const std::shared_ptr<Measure::Workspace>& workspace,
                 const std::shared_ptr<Measure::Microscope>& microscope,
                 const std::shared_ptr<Measure::Configuration>& config);
    void subscribeRows();
    void fillMagnificationRows(const std::shared_ptr<Measure::Microscope>& microscope);
    // The unit, decimal places and dots-per-unit rows of a magnification.
    void fillConfigurationRows(const Measure::Configuration& config);
    void onMicroscopeRemoved(const std::wstring& name);
    void onMagnificationRemoved(const std::wstring& name);
    void onUnitChanged(const std::wstring& text);
    void onDotsPerUnitChanged(const std::wstring& text);
    void onCalibrationButton();
    void onCalibrationLength(const std::wstring& text);
    void showCalibrationState(bool active);
    void endCalibrationWithoutSaving();

    Measure::Calibration& calibration; // the plug-in's, shared with the tools and the overlay
    Host host;

    std::shared_ptr<IPropertyViewDynListParameter> microscopeList;
    std::shared_ptr<IPropertyViewDynListParameter> magnificationList;
    std::shared_ptr<IPropertyViewListParameter> calibrationUnitList;
    std::shared_ptr<IPropertyViewPushParamater> calibrationButton;
    std::shared_ptr<IPropertyViewStringParameter> calibrationLengthRow;
    std::shared_ptr<IPropertyViewStringParameter> dotsPerUnitRow;
    std::shared_ptr<IPropertyViewListParameter> unitList;
    std::shared_ptr<IPropertyViewRangeParameter> decimalPlacesRow;

    // Set while the dock fills its rows itself: the rows report those values like edits, which
    // must not reach the model.
    bool fillingRows = false;
};

} // namespace app
