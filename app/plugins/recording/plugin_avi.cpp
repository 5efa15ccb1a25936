// PluginAvi: its ribbon and settings dock, starting, pausing and stopping recordings, following
// devices, and reporting failed recordings.

#include "app/plugins/recording/plugin_avi.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include <fmt/xchar.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include "app/plugins/recording/avi_writer.h"
#include "app_core/application_context.h"
#include "app_core/application_paths.h"
#include "app_core/localization.h"
#include "app_core/main_view.h"
#include "app_core/menu_button.h"
#include "app_core/path_text.h"
#include "app_core/property_view.h"
#include "base/regular_file.h"
#include "controllers/video_device_controller.h"
#include "helper/folders.h"
#include "helper/text.h"

namespace app {

namespace {

// Keys of the plugin's stored parameters. The constructor registers them with their defaults, and
// serialize and deserialize use them as the names in the settings file.
const std::wstring codec_setting = L"codec";
const std::wstring quality_setting = L"quality";
const std::wstring hardware_setting = L"hardwareEncoding";
const std::wstring directory_setting = L"directory";

// The writer's codec names, converted from UTF-8 to wide strings in the order availableCodecs
// gives them, for the ribbon's list and the dock's codec row.
std::vector<std::wstring> codecNames() {
    std::vector<std::wstring> names;
    for (const std::string& name : avi_writer::availableCodecs()) {
        names.push_back(helper::utf8_to_wstring(name));
    }
    return names;
}

// The file a recording to `target` writes: the writer always makes an ".mp4" file.
std::filesystem::path writtenFile(std::filesystem::path target) {
    // "clip.avi" becomes "clip.mp4" and "clip" becomes "clip.mp4". The in-use checks and the
    // messages use this name, not the one that was chosen.
    target.replace_extension(".mp4");
    return target;
}

bool pathExists(const std::filesystem::path& path) {
    // The error_code overload: a path whose status cannot be read counts as missing instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// One form for two names of the same file: absolute, "." and ".." and symbolic links resolved
// as far as the path exists.
std::filesystem::path sameFileForm(const std::filesystem::path& path) {
    std::error_code error;
    // weakly_canonical resolves the leading part that exists and appends the rest lexically. When
    // even that fails, the absolute, lexically normalised name is the fall-back, so "a/../b.mp4"
    // and "b.mp4" still come out alike.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        resolved = std::filesystem::absolute(path, error).lexically_normal();
    }
    return resolved;
}

// Whether two names are of one file: the same resolved name, or, for a file that exists, the
// same device and inode (hard links have names of their own).
bool sameFile(const std::filesystem::path& one, const std::filesystem::path& other) {
    // Names are compared first, which also matches a file that does not exist yet. equivalent
    // applies only to existing files and sets an error otherwise, and an error counts as a
    // different file.
    if (sameFileForm(one) == sameFileForm(other)) {
        return true;
    }
    std::error_code error;
    return std::filesystem::equivalent(one, other, error) && !error;
}

// Which file the path names now (links followed); none when it names none.
std::optional<avi_writer::FileIdentity> identityOf(const std::filesystem::path& path) {
    struct stat status {};
    // stat follows symbolic links, so a link and its target give the same device and inode. A path
    // that is missing or cannot be stat'ed gives nullopt.
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return avi_writer::FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                    static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

PluginAvi::PluginAvi(Plugin::PluginContext* context_)
    : PluginBase(context_), settingsPath(application::data_path() / "avi-settings.json") {
    // Defaults are registered before the stored file is read, so deserialize overrides only what
    // the file holds. A file that fails to load leaves every default in place and is only logged.
    addStringParameter(codec_setting, L"H264");
    addIntParameter(quality_setting, 0, 100, 75);
    addBoolParameter(hardware_setting, false);
    addStringParameter(directory_setting, to_wstring(defaultRecordingFolder()));
    try {
        if (pathExists(settingsPath)) {
            deserialize(helper::load_text_file(settingsPath));
        }
    } catch (const std::exception&) {
        spdlog::error("Failed to load ParameterContainer from file: {0}", settingsPath.string());
    }
}

PluginAvi::~PluginAvi() {
    try {
        // Settings are written back when the plugin is destroyed. A destructor must not throw, so
        // a failed save is only logged.
        helper::save_text_file(settingsPath, serialize());
    } catch (const std::exception&) {
        spdlog::error("Failed to save ParameterContainer to file: {0}", settingsPath.string());
    }
}

void PluginAvi::onLoad() {
    // Without a context no buttons are made; every later use of a button checks it for null.
    if (!context) {
        return;
    }
    const std::wstring tab = Localization::getString("AviCapture/AviCapture");
    const std::wstring general = L"General";
    const std::wstring settings = L"Settings";

    startButton = context->addMenuButton(tab, general, Localization::getString("AviCapture/Start"));
    pauseButton = context->addMenuButton(tab, general, Localization::getString("AviCapture/Pause"));
    stopButton = context->addMenuButton(tab, general, Localization::getString("AviCapture/Stop"));
    settingsButton =
        context->addMenuButton(tab, settings, Localization::getString("AviCapture/Settings"));
    filenameButton =
        context->addMenuButton(tab, settings, Localization::getString("AviCapture/Filename"));
    codecButton =
        context->addMenuListButton(tab, settings, Localization::getString("AviCapture/Codec"));

    if (startButton) {
        startButton->set_image(L"start_capture.png");
        // Each action is followed by updateUi, which re-reads the workspace so the buttons'
        // enabled states follow the new recording state.
        startButton->onClick += [this](IViewBase*) {
            startCapture();
            updateUi();
        };
    }
    if (pauseButton) {
        pauseButton->set_image(L"pause.png");
        pauseButton->set_checkable(true);
        pauseButton->onClick += [this](IViewBase*) {
            pauseCapture();
            updateUi();
        };
    }
    if (stopButton) {
        stopButton->set_image(L"stop.png");
        stopButton->onClick += [this](IViewBase*) {
            stopCapture();
            updateUi();
        };
    }
    if (settingsButton) {
        settingsButton->set_image(L"Settings.png");
        settingsButton->onClick += [this](IViewBase*) { showSettings(); };
    }
    if (filenameButton) {
        filenameButton->set_image(L"filename.png");
        filenameButton->onClick += [this](IViewBase*) { setFilename(); };
    }
    if (codecButton) {
        codecButton->set_image(L"codec.png");
        for (const std::wstring& name : codecNames()) {
            codecButton->add_item(name);
        }
        // The stored choice is selected before the change handler is attached, so showing it does
        // not write it back to a workspace.
        codecButton->set_selected_item(getStringValue(codec_setting));
        codecButton->onSelectedItemChanged += [this](IViewBase*, std::wstring entry, int) {
            // showChoice sets showingChoice while it selects the workspace's codec, so only the
            // user's own selections reach setCodec.
            if (!showingChoice) {
                setCodec(entry);
            }
        };
    }
}

void PluginAvi::onClose() {
    std::lock_guard capture(captureMutex);
    // The lock order is captureMutex, then plugin_mutex, as in deviceClosed and deviceUpdated.
    // Swapping leaves the map empty as soon as plugin_mutex is released.
    decltype(workspace_map) dropped;
    {
        std::lock_guard lock(plugin_mutex);
        dropped.swap(workspace_map);
    }
    // Workspaces nobody else holds finish their files here, outside the map lock.
    dropped.clear();
    // The workspace that deviceClosed kept for deviceUpdated is let go as well.
    spareWorkspace.reset();
}

void PluginAvi::showSettings() {
    // The dock is made once and reused. Its close event clears settingsView, so the next call
    // makes a new dock.
    if (!settingsView && context) {
        settingsView = context->createPropertyView(L"Avi Settings");
        if (!settingsView) {
            return;
        }
        settingsView->onClose += [this](IViewBase*) { settingsView = nullptr; };

        // The rows show what the selected device's recording is made with.
        RecordingChoice shown{L"video.avi", getStringValue(codec_setting),
                              getIntValue(quality_setting), getBoolValue(hardware_setting)};
        // With no current workspace, the rows show the stored settings and the name "video.avi".
        // With one, they show its own file, codec, quality and hardware flag.
        if (const auto workspace = currentWorkspace<AviWorkspace>()) {
            shown = choiceOf(*workspace);
        }
        const std::wstring group = Localization::getString("AviCapture/Settings");
        const std::wstring page = L"Config";
        filenameRow = settingsView->addFilenameParameter(
            page, group, Localization::getString("AviCapture/Filename"), shown.file);
        if (filenameRow) {
            filenameRow->onBrowse += [this](IViewBase*) { setFilename(); };
        }
        codecRow = settingsView->addListProperty(
            page, group, Localization::getString("AviCapture/Codec"), codecNames(), shown.codec);
        if (codecRow) {
            // Like the ribbon's list, every row's handler ignores changes made while showChoice
            // fills in the values.
            codecRow->onValueChanged += [this](IViewBase*, std::wstring codec) {
                if (!showingChoice) {
                    setCodec(codec);
                }
            };
        }
        qualityRow = settingsView->addRangeProperty(
            page, group, Localization::getString("AviCapture/Quality"), shown.quality, 0, 100);
        if (qualityRow) {
            qualityRow->onValueChanged += [this](IViewBase*, int quality) {
                if (!showingChoice) {
                    setCodecQuality(quality);
                }
            };
        }
        hardwareEncodingRow = settingsView->addSwitchProperty(
            page, group, Localization::getString("AviCapture/HardwareEncoding"),
            shown.hardwareEncoding);
        if (hardwareEncodingRow) {
            hardwareEncodingRow->onValueChanged += [this](IViewBase*, bool on) {
                if (!showingChoice) {
                    setCodecHardwareEncoding(on);
                }
            };
        }
        settingsView->selectCategory(group);
    }
    if (settingsView) {
        // This also runs for a dock that is already open, so a second click brings it forward.
        settingsView->focus();
    }
}

void PluginAvi::updateUi() {
    // captureMutex is held for the whole refresh, so start, stop, pause and device changes, which
    // take it too, cannot run between its reads.
    std::lock_guard capture(captureMutex);
    updateUiLocked();
}

void PluginAvi::updateUiLocked() {
    const auto workspace = currentWorkspace<AviWorkspace>();
    auto enable = [](auto* control, bool on) {
        if (control) {
            control->set_enabled(on);
        }
    };
    // Without a current workspace nothing can be recorded: every recording control is disabled and
    // the dock is closed.
    if (!workspace) {
        for (IMenuButton* button : {startButton, stopButton, pauseButton, filenameButton}) {
            enable(button, false);
        }
        enable(codecButton, false);
        enable(settingsButton, false);
        if (settingsView) {
            settingsView->close(); // its close event clears settingsView
        }
        settingsView = nullptr;
        return;
    }
    // The ribbon and the dock are refreshed from the workspace first, so switching devices shows
    // that device's choice.
    showChoice(choiceOf(*workspace));
    bool recording = false;
    bool paused = false;
    {
        std::lock_guard lock(workspace->workspaceMutex);
        recording = workspace->recording;
    }
    {
        std::lock_guard lock(workspace->workspaceMutex);
        paused = workspace->paused;
    }
    // The settings rows can be edited only while no recording runs. Start is offered only then,
    // and Stop and Pause only during a recording.
    if (settingsView) {
        if (filenameRow) {
            filenameRow->setEnabled(!recording);
        }
        if (codecRow) {
            codecRow->setEnabled(!recording);
        }
        if (qualityRow) {
            qualityRow->setEnabled(!recording);
        }
        if (hardwareEncodingRow) {
            hardwareEncodingRow->setEnabled(!recording);
        }
    }
    enable(startButton, !recording);
    enable(stopButton, recording);
    enable(pauseButton, recording);
    if (pauseButton) {
        pauseButton->set_checked(recording && paused);
    }
    enable(filenameButton, !recording);
    enable(codecButton, !recording);
    // The settings button stays enabled while recording, so the dock can still be opened to see
    // the values, with its rows disabled.
    enable(settingsButton, true);
}

PluginAvi::RecordingChoice PluginAvi::choiceOf(AviWorkspace& workspace) {
    // Values are copied under the workspace's lock. A workspace without a codec leaves codec,
    // quality and hardware flag at RecordingChoice's defaults.
    std::lock_guard lock(workspace.workspaceMutex);
    RecordingChoice choice;
    // Shows the name the writer will write, for example ".../take1.mp4" for a target
    // ".../take1.avi".
    choice.file = to_wstring(writtenFile(workspace.targetPath));
    if (workspace.aviCodec) {
        choice.codec = helper::utf8_to_wstring(workspace.aviCodec->name);
        choice.quality = workspace.aviCodec->quality;
        choice.hardwareEncoding = workspace.aviCodec->hardwareEncoding;
    }
    return choice;
}

void PluginAvi::showChoice(const RecordingChoice& choice) {
    // Only shown here: the rows' change events must not write the shown values back.
    showingChoice = true;
    if (codecButton) {
        codecButton->set_selected_item(choice.codec);
    }
    if (settingsView) {
        if (filenameRow) {
            filenameRow->setValue(choice.file);
        }
        if (codecRow) {
            codecRow->setValue(choice.codec);
        }
        if (qualityRow) {
            qualityRow->setValue(choice.quality);
        }
        if (hardwareEncodingRow) {
            hardwareEncodingRow->setValue(choice.hardwareEncoding);
        }
    }
    // Cleared only after every row has been set, so any change event raised while setting them is
    // ignored.
    showingChoice = false;
}

void PluginAvi::startCapture() {
    // The checks and the overwrite question run before captureMutex is taken. deviceImageReady
    // takes that lock for every frame, so holding it across a dialog would stall every device's
    // frames until the user answered.
    const auto workspace = currentWorkspace<AviWorkspace>();
    if (!workspace) {
        return;
    }
    std::filesystem::path target;
    {
        std::lock_guard lock(workspace->workspaceMutex);
        target = workspace->targetPath;
    }
    // The checks use the ".mp4" name that is actually written, so targets "a.avi" and "a.mp4"
    // count as the same file.
    const std::filesystem::path written = writtenFile(target);
    // A second writer would mix its frames into the first one's file and ruin both recordings.
    if (const auto recorder = recorderOf(written, workspace)) {
        if (const auto window = context ? context->mainView() : nullptr) {
            window->showMessageBox(
                L"Info",
                Localization::format("AviCapture/FileInUse",
                                     helper::utf8_to_wstring(written.filename().string()),
                                     recorder->uniqueName()),
                nullptr, nullptr);
        }
        return;
    }
    // A FIFO would hold the streaming thread in open(), and a device would be written over.
    if (!zorgx::is_regular_file_or_missing(written)) {
        spdlog::error("PluginAvi::startCapture: {}: {}", written.string(),
                      zorgx::not_a_regular_file);
        if (const auto window = context ? context->mainView() : nullptr) {
            window->showMessageBox(
                L"Info",
                Localization::format("AviCapture/NotARegularFile",
                                     helper::utf8_to_wstring(written.filename().string())),
                nullptr, nullptr);
        }
        return;
    }
    // Without a main window the question cannot be asked, and the existing file is overwritten.
    if (pathExists(written)) {
        const std::wstring question =
            fmt::format(L"The file {0} does already exist. Do you really want to overwrite this "
                        L"previously recorded video?",
                        helper::utf8_to_wstring(written.filename().string()));
        const auto window = context ? context->mainView() : nullptr;
        if (window && !window->showMessageBoxYesNo(L"Info", question)) {
            return;
        }
    }
    // The lock order is captureMutex, then the workspace's lock. recording is checked again
    // because another Start may have got here while the dialogs were open.
    std::lock_guard capture(captureMutex);
    std::lock_guard lock(workspace->workspaceMutex);
    if (workspace->recording) {
        return;
    }
    if (context) {
        // The workspace records at the frame rate of its device, matched by name and serial. With
        // no match it keeps the fps it had.
        for (const auto& device : context->devices()) {
            if (device && device->device_id.name == workspace->id.name &&
                device->device_id.serial == workspace->id.serial) {
                workspace->fps = device->framerate();
                break;
            }
        }
    }
    // Only the flag is set here. The file is opened later, by a frame under captureMutex, where
    // deviceImageReady passes the other recordings' open files.
    workspace->recording = true;
}

std::optional<zor_imagesource::DeviceID>
PluginAvi::recorderOf(const std::filesystem::path& file,
                      const std::shared_ptr<AviWorkspace>& asking) {
    // Each other workspace's lock is taken on its own and released before the filesystem is asked,
    // so this never holds two workspace locks.
    for (const auto& other : otherWorkspaces(asking)) {
        std::filesystem::path written;
        zor_imagesource::DeviceID id;
        std::optional<avi_writer::FileIdentity> opened;
        {
            std::lock_guard lock(other->workspaceMutex);
            if (!other->recording) {
                continue;
            }
            written = writtenFile(other->targetPath);
            id = other->id;
            opened = other->fileIdentity;
        }
        // Two tests: the names resolve to one file, or the file the other recording opened (its
        // device and inode) is the one `file` names now, which also catches a hard link. The first
        // such recording's device is returned.
        if (sameFile(written, file) || (opened && opened == identityOf(file))) {
            return id;
        }
    }
    return std::nullopt;
}

std::vector<AviWorkspace::OpenFile>
PluginAvi::openFilesOf(const std::vector<std::shared_ptr<AviWorkspace>>& workspaces) {
    std::vector<AviWorkspace::OpenFile> open;
    for (const auto& workspace : workspaces) {
        std::lock_guard lock(workspace->workspaceMutex);
        // Only recordings that have opened their file carry an identity; a recording that has
        // started but opened nothing yet is left out.
        if (workspace->recording && workspace->fileIdentity) {
            open.push_back({*workspace->fileIdentity, workspace->id});
        }
    }
    return open;
}

std::vector<std::shared_ptr<AviWorkspace>>
PluginAvi::otherWorkspaces(const std::shared_ptr<AviWorkspace>& asking) {
    auto others = workspaces<AviWorkspace>();
    // Null entries are dropped as well, so callers can dereference every workspace returned.
    std::erase_if(others, [&](const auto& other) { return !other || other == asking; });
    return others;
}

void PluginAvi::pauseCapture() {
    std::lock_guard capture(captureMutex);
    const auto workspace = currentWorkspace<AviWorkspace>();
    if (!workspace) {
        return;
    }
    bool paused = false;
    {
        std::lock_guard lock(workspace->workspaceMutex);
        // Only a running recording is toggled; pausing while stopped changes nothing. The pause
        // button's checked state is set by updateUi.
        paused = workspace->paused;
    }
    std::lock_guard lock(workspace->workspaceMutex);
    if (workspace->recording) {
        workspace->paused = !paused;
    }
}

void PluginAvi::stopCapture() {
    std::shared_ptr<AviWorkspace> workspace;
    {
        // stop runs under captureMutex, which deviceImageReady also takes, so no frame is added
        // while the file is being finished.
        std::lock_guard capture(captureMutex);
        workspace = currentWorkspace<AviWorkspace>();
        if (!workspace) {
            return;
        }
        std::lock_guard lock(workspace->workspaceMutex);
        try {
            workspace->stop();
        } catch (const std::exception& e) {
            // The recording has ended all the same; the user learns that its file is damaged.
            spdlog::error("PluginAvi::stopCapture: {}", e.what());
            workspace->failure = e.what();
        }
    }
    // reportFailure takes the workspace's lock itself and may show message boxes, so it runs after
    // both locks are released.
    reportFailure(workspace);
}

void PluginAvi::setFilename() {
    if (const auto workspace = currentWorkspace<AviWorkspace>()) {
        const auto application = application::context();
        std::wstring chosen;
        // The dialog opens in the last used directory, and the chosen file's directory becomes the
        // next default.
        std::wstring folder = getStringValue(directory_setting);
        if (application && application->saveFileDialog(L"Save AVI...", L"Video Files",
                                                       {{L"MP4", L".mp4"}}, chosen, folder)) {
            const std::filesystem::path path = to_path(chosen);
            {
                std::lock_guard lock(workspace->workspaceMutex);
                workspace->targetPath = path;
            }
            setStringValue(directory_setting, to_wstring(path.parent_path()));
        }
    }
    // Runs whether or not a file was chosen, so the rows always show the workspace's current name.
    updateUi();
}

void PluginAvi::setCodec(const std::wstring& codec) {
    const auto workspace = currentWorkspace<AviWorkspace>();
    if (!workspace) {
        return;
    }
    // Stored before the workspace's codec is made, so it also becomes the codec deviceOpened gives
    // to devices opened later.
    setStringValue(codec_setting, codec);
    std::filesystem::path target;
    {
        std::lock_guard lock(workspace->workspaceMutex);
        // createAviCodec throws for a name the writer does not know; the names offered here come
        // from availableCodecs.
        workspace->aviCodec = avi_writer::createAviCodec(helper::wstring_to_utf8(codec));
    }
    {
        std::lock_guard lock(workspace->workspaceMutex);
        target = workspace->targetPath;
    }
    // The writer always writes MP4, so the target's extension is made to match: "take1.avi"
    // becomes "take1.mp4".
    target.replace_extension(".mp4");
    {
        std::lock_guard lock(workspace->workspaceMutex);
        workspace->targetPath = target;
    }
    // The ribbon's list and the dock show the new choice, whichever of them made it.
    showChoice(choiceOf(*workspace));
}

void PluginAvi::setCodecQuality(int quality) {
    // The stored default changes even without a current workspace; a current workspace's codec
    // takes the value as well.
    setValue(quality_setting, quality);
    if (const auto workspace = currentWorkspace<AviWorkspace>()) {
        std::lock_guard lock(workspace->workspaceMutex);
        workspace->aviCodec->quality = quality;
    }
}

void PluginAvi::setCodecHardwareEncoding(bool on) {
    // As with quality: the stored default always changes, and the current workspace's codec, if
    // any, follows.
    setValue(hardware_setting, on);
    if (const auto workspace = currentWorkspace<AviWorkspace>()) {
        std::lock_guard lock(workspace->workspaceMutex);
        workspace->aviCodec->hardwareEncoding = on;
    }
}

void PluginAvi::deviceOpened(const zor_imagesource::DeviceID& id) {
    {
        std::lock_guard capture(captureMutex);
        const auto workspace = getWorkspace<AviWorkspace>(id);
        if (!workspace) {
            return;
        }
        std::filesystem::path target;
        {
            std::lock_guard lock(workspace->workspaceMutex);
            target = workspace->targetPath;
        }
        // A newly opened device keeps its file name but moves into the stored directory:
        // "old/take1.mp4" with the directory "/videos" becomes "/videos/take1.mp4".
        const std::filesystem::path directory = to_path(getStringValue(directory_setting));
        const std::filesystem::path file = target.filename();
        {
            std::lock_guard lock(workspace->workspaceMutex);
            workspace->targetPath = directory / file;
        }
        // A codec name the offered list does not have can only come from an edited settings
        // file: the workspace keeps the codec it has.
        try {
            auto codec =
                avi_writer::createAviCodec(helper::wstring_to_utf8(getStringValue(codec_setting)));
            std::lock_guard lock(workspace->workspaceMutex);
            workspace->aviCodec = std::move(codec);
        } catch (const std::exception& e) {
            spdlog::error("PluginAvi::deviceOpened: {}", e.what());
        }
    }
    // updateUi takes captureMutex itself, so it runs after the block above has released it.
    updateUi();
}

void PluginAvi::deviceClosed(const zor_imagesource::DeviceID& id) {
    // The workspace is moved out of the map under plugin_mutex and released once that lock is let
    // go; anyone else holding it keeps it alive.
    std::lock_guard capture(captureMutex);
    std::shared_ptr<Plugin::IWorkspace> closed;
    {
        std::lock_guard lock(plugin_mutex);
        if (const auto found = workspace_map.find(id); found != workspace_map.end()) {
            closed = std::move(found->second);
            workspace_map.erase(found);
        }
    }
    // The closed device's file is finished here, outside the map lock.
    closed.reset();
    // getWorkspace is asked for the id again and its result is kept as spareWorkspace, then the id
    // is taken out of the map. deviceUpdated maps the spare under the updated id.
    spareWorkspace = getWorkspace<AviWorkspace>(id);
    std::lock_guard lock(plugin_mutex);
    workspace_map.erase(id);
}

void PluginAvi::deviceUpdated(const zor_imagesource::DeviceID& id) {
    std::lock_guard capture(captureMutex);
    // Without a spare from an earlier deviceClosed, an update changes nothing.
    if (!spareWorkspace) {
        return;
    }
    std::lock_guard lock(plugin_mutex);
    // The spare is mapped under the new id and takes that id as its own.
    workspace_map[id] = spareWorkspace;
    spareWorkspace->setID(id);
}

void PluginAvi::deviceImageReady(const zor_imagesource::DeviceID& id,
                                 const zor_imagesource::image_descriptor& frame) {
    std::lock_guard capture(captureMutex);
    // Frames of a device without a workspace are ignored.
    if (const auto workspace = getWorkspace<AviWorkspace>(id)) {
        // The file this frame may open is checked against the other recordings' open files: a
        // name the Start check passed may lead to another file by now. They are read before the
        // workspace's own lock is taken, so that no thread ever holds two workspace locks. Every
        // file is opened here, under captureMutex, so no other recording opens one while this
        // frame uses the list; a file closed meanwhile can at worst be refused although it has
        // just been let go.
        workspace->addFrame(frame, openFilesOf(otherWorkspaces(workspace)));
    }
}

void PluginAvi::onWorkspaceStateChanged(Plugin::IWorkspace* changed) {
    // Called by the workspace on the streaming thread with its lock held: only post the report.
    const zor_imagesource::DeviceID id = changed->id;
    beginInvoke([this, id] {
        std::shared_ptr<AviWorkspace> workspace;
        {
            std::lock_guard lock(plugin_mutex);
            if (const auto found = workspace_map.find(id); found != workspace_map.end()) {
                workspace = std::dynamic_pointer_cast<AviWorkspace>(found->second);
            }
        }
        if (workspace) {
            reportFailure(workspace);
        }
        updateUi();
    });
}

void PluginAvi::reportFailure(const std::weak_ptr<AviWorkspace>& weak) {
    // A weak reference: a workspace already destroyed has nothing to report.
    const auto workspace = weak.lock();
    if (!workspace) {
        return;
    }
    std::string reason;
    std::optional<zor_imagesource::DeviceID> recorder;
    std::wstring file;
    {
        std::lock_guard lock(workspace->workspaceMutex);
        // Swapping takes the reason and the in-use device out of the workspace, so each is
        // reported once, even when stopCapture and a posted state change both ask.
        reason.swap(workspace->failure);
        recorder.swap(workspace->fileInUseBy);
        file = helper::utf8_to_wstring(workspace->targetPath.filename().string());
    }
    // Message boxes need the main window; without one nothing is shown.
    const auto window = context ? context->mainView() : nullptr;
    if (!window) {
        return;
    }
    // A file another recording writes: told as Start tells it.
    if (recorder) {
        window->showMessageBox(
            L"Info", Localization::format("AviCapture/FileInUse", file, recorder->uniqueName()),
            nullptr, nullptr);
    }
    // One report can show both messages: first that the file is in use, then why the recording
    // stopped.
    if (!reason.empty()) {
        window->showMessageBox(L"Info",
                               Localization::format("AviCapture/RecordingStopped", file,
                                                    helper::utf8_to_wstring(reason)),
                               nullptr, nullptr);
    }
}

} // namespace app
