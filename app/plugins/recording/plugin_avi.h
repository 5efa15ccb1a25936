#pragma once

// PluginAvi, the built-in plug-in that records devices into MP4 files, with its ribbon tab,
// settings dock and settings file.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/plugins/recording/avi_workspace.h"
#include "app_core/plugin.h"
#include "helper/parameter_container.h"

namespace app {

class IMenuButton;
class IMenuListButton;
class IPropertyView;
class IPropertyViewFilenameParameter;
class IPropertyViewListParameter;
class IPropertyViewRangeParameter;
class IPropertyViewSwitchParamater;

// The built-in plug-in that records devices into MP4 files: a ribbon tab (Start, Pause, Stop,
// Settings, File name, Codec), a settings dock and one AviWorkspace per device. The buttons act
// on the selected device's workspace; the others go on recording. Frames reach the workspaces
// through deviceImageReady on each device's streaming thread and are encoded before it returns.
//
// The plug-in is itself the store of its four settings ("codec", "quality", "hardwareEncoding",
// "directory"), read from "avi-settings.json" in the data folder by the constructor and written
// back by the destructor.
//
// Locks, always in this order: captureMutex, the workspace-map lock of PluginBase, a workspace's
// workspaceMutex; none is taken while a later one is held, and no thread holds two workspace
// locks at once. None is held while a question or a dialog is open.
class PluginAvi : public Plugin::PluginBase, public helper::ParameterContainer {
public:
    explicit PluginAvi(Plugin::PluginContext* context);
    ~PluginAvi() override;
    PluginAvi(const PluginAvi&) = delete;
    PluginAvi& operator=(const PluginAvi&) = delete;

    void updateUi() override;
    void onLoad() override;
    void onClose() override;
    void deviceOpened(const zor_imagesource::DeviceID& id) override;
    void deviceClosed(const zor_imagesource::DeviceID& id) override;
    void deviceUpdated(const zor_imagesource::DeviceID& id) override;
    void deviceImageReady(const zor_imagesource::DeviceID& id,
                          const zor_imagesource::image_descriptor& frame) override;
    // A workspace stopped its recording by itself: tells the user on the next tick.
    void onWorkspaceStateChanged(Plugin::IWorkspace* workspace) override;

    // The ribbon's commands on the selected device.
    void startCapture();
    void pauseCapture();
    void stopCapture();
    // The save dialog for the video file; then refreshes the controls.
    void setFilename();
    void setCodec(const std::wstring& codec);
    void setCodecQuality(int quality);
    void setCodecHardwareEncoding(bool on);
    // Opens the settings dock (built anew when it was closed) and raises it.
    void showSettings();

    std::mutex captureMutex; // the plug-in lock: workspace states against frames being recorded
    // A fresh workspace made by deviceClosed, installed for the next device by deviceUpdated.
    std::shared_ptr<AviWorkspace> spareWorkspace;
    std::filesystem::path settingsPath;
    // Owned by the main window; null before onLoad.
    IMenuButton* startButton = nullptr;
    IMenuButton* pauseButton = nullptr;
    IMenuButton* stopButton = nullptr;
    IMenuButton* settingsButton = nullptr;
    IMenuButton* filenameButton = nullptr;
    IMenuListButton* codecButton = nullptr;
    IPropertyView* settingsView = nullptr; // the open settings dock, owned by the main window
    // The dock's rows; used only while settingsView is set.
    std::shared_ptr<IPropertyViewFilenameParameter> filenameRow;
    std::shared_ptr<IPropertyViewListParameter> codecRow;
    std::shared_ptr<IPropertyViewRangeParameter> qualityRow;
    std::shared_ptr<IPropertyViewSwitchParamater> hardwareEncodingRow;

private:
    // What a recording is made with, as the ribbon and the dock show it.
    struct RecordingChoice {
        std::wstring file;
        std::wstring codec;
        int quality = 75;
        bool hardwareEncoding = false;
    };
    static RecordingChoice choiceOf(AviWorkspace& workspace);

    void updateUiLocked();
    // Shows a workspace's file, codec, quality and hardware wish in the ribbon and the dock.
    void showChoice(const RecordingChoice& choice);
    // The device whose recording writes `file` (an ".mp4" path) under this name or another
    // (a symbolic or a hard link), other than `asking`; none when no other recording writes it.
    std::optional<zor_imagesource::DeviceID>
    recorderOf(const std::filesystem::path& file, const std::shared_ptr<AviWorkspace>& asking);
    // The files the workspaces' recordings have open, each workspace's read under its own lock
    // alone.
    static std::vector<AviWorkspace::OpenFile>
    openFilesOf(const std::vector<std::shared_ptr<AviWorkspace>>& workspaces);
    // Every workspace but `asking`.
    std::vector<std::shared_ptr<AviWorkspace>>
    otherWorkspaces(const std::shared_ptr<AviWorkspace>& asking);
    // Tells the user why the workspace's recording stopped, once; GUI thread.
    void reportFailure(const std::weak_ptr<AviWorkspace>& workspace);

    bool showingChoice = false; // showChoice is setting the controls (GUI thread)
};

} // namespace app
