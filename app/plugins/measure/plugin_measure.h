// The measurement plug-in: the host's slots and the commands; the ribbon, the tool input, the
// overlay, the docks, file commands, edge finder and undo keys are collaborators it forwards to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/plugins/measure/appearance_dock.h"
#include "app/plugins/measure/edge_snap_finder.h"
#include "app/plugins/measure/measure_file_commands.h"
#include "app/plugins/measure/measure_overlay.h"
#include "app/plugins/measure/measure_ribbon.h"
#include "app/plugins/measure/microscope_dock.h"
#include "app/plugins/measure/tool_input.h"
#include "app/plugins/measure/undo_redo_keys.h"
#include "app_core/application_context.h"
#include "app_core/plugin.h"
#include "base/vec2.h"
#include "imagesource/video_format.h"
#include "imageutil/image.h"
#include "measure/calibration.h"
#include "measure/tool_type.h"

namespace Measure {
class Configuration;
class SettingsFiles;
class Microscope;
class Workspace;
} // namespace Measure

namespace app {

class IViewBase;
class ILiveView;
class IMenuButton;
class IPropertyView;

// The built-in measurement plug-in: puts the measurement model on the live views, the ribbon and
// two docks. It keeps one Measure::Workspace per device (the base's workspace map); the mouse and
// key slots apply the current tool to the selected device's workspace, renderOverlay has the
// overlay draw the objects, the tool's preview, the snapping aids and the scale bar, and
// deviceImageReady looks for straight edges near the cursor while left Shift is held.
//
// Threads: everything runs on the GUI thread except deviceImageReady (a camera's streaming
// thread) and renderOverlay without a view (the thread that burns overlays into a saved image or
// a recorded frame). Locks, in the order they may be taken: pluginMutex, then snapMutex, then the
// base's workspace-map mutex or a workspace's mutex.
class PluginMeasure : public Plugin::PluginBase {
public:
    using ToolEntry = ToolInput::ToolEntry;

    explicit PluginMeasure(Plugin::PluginContext* context);
    ~PluginMeasure() override;
    PluginMeasure(const PluginMeasure&) = delete;
    PluginMeasure& operator=(const PluginMeasure&) = delete;

    // --- host slots ----------------------------------------------------------------------------
    void updateUi() override;
    // Reads both settings files, then builds the ribbon.
    void onLoad() override;
    // Writes both settings files and drops every workspace.
    void onClose() override;
    void mouseMove(ILiveView* view, zorgx::MouseState state) override;
    void mouseUp(ILiveView* view, zorgx::MouseState state) override;
    void mouseClick(ILiveView* view, zorgx::MouseState state) override;
    void renderOverlay(ILiveView* view, zor_imagesource::DeviceID id,
                       zorgx::Graphics* graphics) override;
    void transformChanged(const zor_imagesource::DeviceID& id, float zoom, float rotation,
                          bool horizontalFlip, bool verticalFlip) override;
    void keyHit(ILiveView* view, zorgx::IKeys* keys) override;
    void keyDown(ILiveView* view, zorgx::IKeys* keys) override;
    void keyUp(ILiveView* view, zorgx::IKeys* keys) override;
    void deviceOpened(const zor_imagesource::DeviceID& id) override;
    void deviceClosed(const zor_imagesource::DeviceID& id) override;
    void deviceUpdated(const zor_imagesource::DeviceID& id) override;
    void deviceImageReady(const zor_imagesource::DeviceID& id,
                          const zor_imagesource::image_descriptor& frame) override;
    void selectedDeviceChanged(const zor_imagesource::DeviceID& id) override;
    void deviceResolutionChanged(const zor_imagesource::DeviceID& id) override;
    void onWorkspaceStateChanged(Plugin::IWorkspace* workspace) override;
    void beginDeviceUpdate() override;

    // --- selection of microscope and magnification ---------------------------------------------
    // Empty (and an error in the log) when the selected device has none.
    std::shared_ptr<Measure::Microscope> selectedMicroscope();
    std::shared_ptr<Measure::Configuration> selectedConfig();

    // --- tools ---------------------------------------------------------------------------------
    // Makes the tool of that type current and checks only its button.
    void selectToolType(Measure::ToolType type);
    // One drag step of the Select tool.
    void updateObject(const std::shared_ptr<Measure::Workspace>& workspace);
    // Orders the rubber band's corners.
    void fixSelectionRectangle();
    // One step back or forward in the selected device's undo history.
    void undoStep();
    void redoStep();

    // --- ribbon --------------------------------------------------------------------------------
    void initializeUI();
    // A checkable button of the "Tools" group with a new T as its tool.
    template <class T>
    IMenuButton* CreateToolButton(const std::wstring& icon, const std::wstring& text) {
        return ribbon.addToolButton(*context, icon, text, std::make_shared<T>());
    }
    // A click on one of the tool buttons.
    void onToolButtonClick(IViewBase* sender);

    // --- microscope dock and calibration -------------------------------------------------------
    void createSettingsDialog();
    void updateSettingsDialog();
    // Ends a running calibration without saving.
    void cancelCalibration();
    // True when the workspace's selection holds the calibration line.
    bool CalibrationObjectSelected(const std::shared_ptr<Measure::Workspace>& workspace);

    // --- appearance dock -----------------------------------------------------------------------
    void showAppearanceDialog();

    // --- objects file and CSV ------------------------------------------------------------------
    void saveObjects();
    void loadObjects();
    void exportCsv();

    // --- state ---------------------------------------------------------------------------------
    // Serialises device events, overlay drawing and tool switching.
    std::mutex pluginMutex;
    // Guards selectedDeviceId, selectedVideoFormat (written by selection), the cursor record the
    // analysis reads, and the tool input's cursor, left Shift and snapping results.
    std::mutex snapMutex;

    Measure::Calibration calibration;
    zor_imagesource::DeviceID selectedDeviceId;
    std::shared_ptr<Measure::Workspace> keptWorkspace;
    zor_imagesource::video_format selectedVideoFormat{};
    // Set from beginDeviceUpdate to the next deviceUpdated.
    bool beginDeviceUpdate_ = false;
    // The two settings files, read by onLoad and written by onClose.
    std::unique_ptr<Measure::SettingsFiles> settingsFiles;

    // The microscope dock with its rows and the calibration's; microscopeView is its open dock.
    MicroscopeDock microscopeDock;
    IPropertyView* const& microscopeView = microscopeDock.view;

    // The appearance dock; appearanceView is its open dock.
    AppearanceDock appearanceDock;
    IPropertyView* const& appearanceView = appearanceDock.view;

    // Window pixels of the selected device's live view to image pixels, and back.
    ToolInput::PointMap imagePointOf{
        [this](zorgx::Vec2<float> point) { return context->DataPointFromWindowPoint(point); }};
    ToolInput::PointMap windowPointOf{
        [this](zorgx::Vec2<float> point) { return context->WindowPointFromDataPoint(point); }};
    // The tools' input: the tool buttons, the current tool and its points, drags, the rubber
    // band, and the cursor, left Shift and snapped point it shares under snapMutex.
    ToolInput toolInput{
        snapMutex, calibration, {imagePointOf, windowPointOf, [this] { refreshSnapView(); }}};
    // Draws the objects, the tool's feedback, the snapping aids, the calibration line and the
    // scale bar over a device's image.
    MeasureOverlay overlay{snapMutex, toolInput, calibration, imagePointOf, windowPointOf};
    // The Measure tab with its buttons (they belong to the main window).
    MeasureRibbon ribbon{toolInput,
                         {[this] { createSettingsDialog(); }, [this] { showAppearanceDialog(); },
                          [this] { saveObjects(); }, [this] { loadObjects(); },
                          [this] { exportCsv(); }, [this] { undoStep(); }, [this] { redoStep(); },
                          [this](IViewBase* sender) { onToolButtonClick(sender); }}};
    // Control+Z and Control+Y.
    UndoRedoKeys undoRedoKeys{[this](bool back) { historyStep(back); }};

    // Edge snapping (all under snapMutex); its results go to the tool input.
    EdgeSnapFinder edgeFinder;
    std::int64_t lastSnapTime = 0;
    // What the analysis needs of the selected device's live view, recorded on the GUI thread so
    // that the streaming thread never reads the view: whether it has one, the image point under
    // the cursor and the view's rotation and flips.
    struct SnapView : ShownOrientation {
        bool available = false;
        zorgx::Vec2<float> cursorDataPoint;
    } snapView;
    // Wall-clock milliseconds for the analysis' rate limit; tests replace it.
    std::function<std::int64_t()> clock;

private:
    // Records the selected device's view for the analysis (GUI thread).
    void refreshSnapView();
    void historyStep(bool back);

    // A new dock of the main window; none without a context.
    IPropertyView* createPropertyView(const std::wstring& title);

    // The objects file and CSV commands on the selected device's workspace.
    MeasureFileCommands fileCommands;
};

} // namespace app
