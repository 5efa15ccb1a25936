#pragma once

// AviWorkspace, the recording state of one device, and the folder recordings go to by default.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/plugins/recording/avi_writer.h"
#include "app/plugins/recording/background_avi_file.h"
#include "app_core/plugin.h"
#include "helper/device_id.h"
#include "imagesource/image_descriptor.h"

namespace ImageUtil {
class Image;
}
namespace zorgx {
class Graphics;
}

namespace app {

// The recording state of one device: where the video goes, the codec and frame rate it is made
// with, whether the device is being recorded or paused, the open file, and the scratch objects
// of the frame path.
//
// States: Idle (not recording), Armed (recording, no file yet), Recording (file open), Paused.
// The file is created by the first frame that arrives while recording and not paused, with the
// size of that frame as the live view shows it.
//
// Each frame goes into the file with the time it arrived at, so frames the encoder could not
// take leave their time in the video; a pause is cut out: the first frame after it follows the
// last one before it by one frame period.
//
// Threads: addFrame runs on the device's streaming thread; the recording plug-in reads and
// writes the fields on the GUI thread. Every field below workspaceMutex is guarded by it.
class AviWorkspace : public Plugin::IWorkspace {
public:
    using FileFactory = std::function<std::shared_ptr<avi_writer::IAviFile>(
        std::filesystem::path& path, avi_writer::ICodec& codec, int width, int height, float fps,
        const avi_writer::OpenCheck& check)>;
    // A file another recording has open, and the device that records into it.
    struct OpenFile {
        avi_writer::FileIdentity file;
        zor_imagesource::DeviceID recorder;
    };
    using Clock = std::function<std::chrono::nanoseconds()>;

    // Target "video.avi" in the default recording folder, codec "H264", 30 fps, Idle.
    explicit AviWorkspace(Plugin::PluginContext* context);
    // Stops the recording: an open file is finished.
    ~AviWorkspace() override;
    AviWorkspace(const AviWorkspace&) = delete;
    AviWorkspace& operator=(const AviWorkspace&) = delete;

    void pad() override {}

    // The frame path (streaming thread): while recording and not paused, turns the frame as the
    // device's live view shows it, lets every plug-in burn its overlay into it and appends it to
    // the file, which the first such frame creates. Frames of a device without a live view are
    // dropped. Failures are logged; when the file cannot be created or written, or a frame
    // comes with another size than the file's (a turned view, another video format), the
    // recording stops (the file is finished as far as possible), `failure` tells why and the
    // state-changed callback reports it.
    //
    // The file the target names when the first frame opens it is not trusted to be the one the
    // user agreed to overwrite (a link may have been swapped in meanwhile): when it is one of
    // `othersOpen`, the other recordings' open files, it is left as it is, the recording stops,
    // `fileInUseBy` tells which device records that file and the state-changed callback reports
    // it. They come as a list read before, not as a question asked while this workspace's lock is
    // held, so that no other workspace's lock is ever waited for under it.
    void addFrame(const zor_imagesource::image_descriptor& frame,
                  const std::vector<OpenFile>& othersOpen = {});

    // Ends a recording: clears recording and paused, closes and drops the open file. Nothing
    // when not recording. The caller holds workspaceMutex. A failure to finish the file is
    // thrown (avi_writer::WriteError) after the recording has ended.
    void stop();

    Plugin::PluginContext* pluginContext; // not owned

    std::mutex workspaceMutex; // guards every member below
    std::filesystem::path targetPath;
    std::shared_ptr<avi_writer::IAviFile> aviFile;
    std::shared_ptr<avi_writer::ICodec> aviCodec;
    bool recording = false;
    bool paused = false;
    float fps = 30.0f;
    std::shared_ptr<ImageUtil::Image> imageCache;
    std::shared_ptr<zorgx::Graphics> graphics;
    // Why the last recording stopped by itself; empty while none did. The plug-in tells the user
    // and clears it.
    std::string failure;
    // The device whose recording writes the file the last recording found at its target when
    // it opened it, which was therefore refused; none while none was. The plug-in tells the user
    // and clears it.
    std::optional<zor_imagesource::DeviceID> fileInUseBy;
    // Which file the open file is; none while no file is open.
    std::optional<avi_writer::FileIdentity> fileIdentity;
    // Makes the video files, encoding on a thread of their own; tests put fakes in.
    FileFactory createFile = &avi_writer::createBackgroundAviFile;
    // When a frame arrives (a steady clock); tests put their own in.
    Clock clock = [] { return std::chrono::steady_clock::now().time_since_epoch(); };

private:
    // Stops a recording that cannot go on and reports it once. Holds workspaceMutex.
    void abandon(const std::string& reason);
    // The time in the file of a frame that arrived at `arrival`: pauses of the open file taken
    // out. Holds workspaceMutex.
    std::chrono::nanoseconds fileTime(std::chrono::nanoseconds arrival);

    // Of the open file, all guarded by workspaceMutex:
    int fileWidth = 0; // the size its frames must have
    int fileHeight = 0;
    std::chrono::nanoseconds lastArrival{0}; // arrival of the last frame written
    std::chrono::nanoseconds pausedFor{0};   // time cut out by pauses so far
    bool pausedSinceLast = false;            // frames were skipped by a pause since then
};

// Where recordings go unless the user chose otherwise: the user's video folder (XDG_VIDEOS_DIR
// of the user-dirs file, or "Videos" in the home folder) when it exists, else the home folder,
// else "/".
std::filesystem::path defaultRecordingFolder();

} // namespace app
