// AviWorkspace: the default recording folder, and each frame's way into the video file with its
// overlays, its time and the pauses cut out.

#include "app/plugins/recording/avi_workspace.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <system_error>

#include <spdlog/spdlog.h>

#include "app_core/application_context.h"
#include "app_core/localization.h"
#include "controllers/live_view_controller.h"
#include "helper/folders.h"
#include "helper/text.h"
#include "imageutil/image.h"
#include "imageutil/transform.h"
#include "zorgx/graphics.h"
#include "zorgx/graphics_context.h"

namespace app {

namespace {

// The error_code overload never throws: an unreadable path counts as no folder, and the empty path
// xdgVideosFolder returns for "not set" is rejected here.
bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// XDG_VIDEOS_DIR from the user-dirs file, "$HOME" expanded; empty when not set there.
std::filesystem::path xdgVideosFolder(const std::filesystem::path& home) {
    // A set and non-empty XDG_CONFIG_HOME wins; otherwise the config folder is ".config" in the
    // home folder.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path config =
        config_home && *config_home ? std::filesystem::path(config_home) : home / ".config";
    // Read as every text file is: a FIFO or a device put there must not hold the start, nor an
    // endless file fill the memory.
    const std::filesystem::path path = config / "user-dirs.dirs";
    std::error_code error;
    // A missing user-dirs file, or one whose existence cannot be checked, means no video folder is
    // configured.
    if (!std::filesystem::exists(path, error)) {
        return {};
    }
    std::istringstream file(helper::load_text_file(path));
    const std::string key = "XDG_VIDEOS_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        // Only lines that start with the key count, so commented or indented entries are skipped
        // and the first matching line decides.
        if (line.rfind(key, 0) != 0) {
            continue;
        }
        const auto end = line.find('"', key.size());
        // A value without a closing quote gives no folder rather than the rest of the line.
        if (end == std::string::npos) {
            return {};
        }
        std::string value = line.substr(key.size(), end - key.size());
        if (value.rfind("$HOME", 0) == 0) {
            // substr(5) drops the five characters of "$HOME": with home "/home/u" and value
            // "$HOME/Videos" the result is "/home/u/Videos".
            return home.string() + value.substr(5);
        }
        // Any other value is used as written, with no further expansion; an empty value yields an
        // empty path that isFolder rejects.
        return value;
    }
    return {};
}

// Ends painting on the frame whatever happens while the overlays are drawn.
struct PaintingScope {
    // Stays null until painting has really begun, so end is called only for a frame that was
    // begun.
    zorgx::graphics_context* context;
    ~PaintingScope() {
        if (context) {
            context->end();
        }
    }
};

} // namespace

std::filesystem::path defaultRecordingFolder() {
    // Without a usable HOME no candidate can be built, so the root folder is used.
    const char* home_text = std::getenv("HOME");
    if (!home_text || !*home_text) {
        return "/";
    }
    const std::filesystem::path home(home_text);
    // Candidates are tried in order (XDG video folder, "Videos" in home, home itself) and the
    // first existing directory wins.
    for (const auto& candidate : {xdgVideosFolder(home), home / "Videos", home}) {
        if (isFolder(candidate)) {
            return candidate;
        }
    }
    return "/";
}

AviWorkspace::AviWorkspace(Plugin::PluginContext* context_)
    : Plugin::IWorkspace(context_), pluginContext(context_),
      targetPath(defaultRecordingFolder() / "video.avi"),
      aviCodec(avi_writer::createAviCodec("H264")) {}

AviWorkspace::~AviWorkspace() {
    // stop expects the caller to hold workspaceMutex; a WriteError from finishing the file is
    // logged because a destructor must not throw.
    std::lock_guard lock(workspaceMutex);
    try {
        stop();
    } catch (const std::exception& e) {
        spdlog::error("AviWorkspace::~AviWorkspace: {}", e.what());
    }
}

void AviWorkspace::stop() {
    if (!recording) {
        return;
    }
    // The file is moved out and the state cleared before close, so that when close throws the
    // workspace is already Idle with no file.
    const std::shared_ptr<avi_writer::IAviFile> file = std::move(aviFile);
    fileIdentity.reset();
    recording = false;
    paused = false;
    // A file that cannot be finished is not written to again: the recording has ended.
    if (file) {
        file->close();
    }
}

// Close failures are only logged here, since the recording is ending anyway; the callback runs
// while the caller still holds workspaceMutex.
void AviWorkspace::abandon(const std::string& reason) {
    spdlog::error("AviWorkspace::addFrame: {}", reason);
    if (aviFile) {
        try {
            aviFile->close();
        } catch (const std::exception& e) {
            spdlog::error("AviWorkspace::addFrame: {}", e.what());
        }
        aviFile.reset();
    }
    fileIdentity.reset();
    recording = false;
    paused = false;
    failure = reason;
    if (state_changed_callback) {
        state_changed_callback(this);
    }
}

std::chrono::nanoseconds AviWorkspace::fileTime(std::chrono::nanoseconds arrival) {
    if (pausedSinceLast) {
        // Rates below 0.001 fps, zero, negative or NaN (the comparison is false) use default_fps.
        // At 30 fps the period is 33,333,333 ns: a last frame at 1.0 s and the next at 3.0 s add
        // 1.9667 s to pausedFor, so the new frame lands at 1.0333 s, one period after the last.
        const float rate = fps * 1000.0f >= 1.0f ? fps : avi_writer::default_fps;
        const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / rate));
        // The clamp keeps a gap shorter than one period from adding negative time.
        pausedFor += std::max(arrival - lastArrival - period, std::chrono::nanoseconds(0));
        pausedSinceLast = false;
    }
    lastArrival = arrival;
    return arrival - pausedFor;
}

void AviWorkspace::addFrame(const zor_imagesource::image_descriptor& frame,
                            const std::vector<OpenFile>& othersOpen) {
    // The arrival time is taken before waiting for the mutex, so lock contention does not shift
    // the frame's time.
    const std::chrono::nanoseconds arrival = clock();
    std::lock_guard lock(workspaceMutex);
    if (!recording) {
        return;
    }
    if (paused) {
        // A pause before the file exists leaves nothing to cut, because pausedFor is reset when
        // the file is opened.
        pausedSinceLast = aviFile != nullptr;
        return;
    }
    try {
        const zor_imagesource::DeviceID device = id;
        const std::shared_ptr<LiveViewController> live_view =
            pluginContext ? pluginContext->getLiveView(device) : nullptr;
        // Frames of a device without a live view are dropped while the recording stays on.
        if (!live_view) {
            return;
        }
        const int rotation = static_cast<int>(live_view->rotationValue());
        const bool horizontal_flip = live_view->horizontalFlipValue();
        const bool vertical_flip = live_view->verticalFlipValue();

        const auto image = ImageUtil::transformImageNoChannelSwap(frame, rotation, vertical_flip,
                                                                  horizontal_flip, imageCache);
        if (!image) {
            return;
        }
        zor_imagesource::image_descriptor pixels = image->getDescriptor();
        auto* data = const_cast<std::uint8_t*>(pixels.data); // the image's own pixels
        const int width = static_cast<int>(pixels.width);
        const int height = static_cast<int>(pixels.height);
        // A video keeps the size of its first frame; a turned view or another video format
        // would have every later frame refused, so the recording ends with what it holds.
        if (aviFile && (width != fileWidth || height != fileHeight)) {
            // Example: a file opened at 1920 x 1080 followed by a view rotated by 90 degrees gives
            // 1080 x 1920 frames, and the recording ends here.
            abandon(helper::wstring_to_utf8(Localization::format(
                "AviCapture/FrameSizeChanged", fileWidth, fileHeight, width, height)));
            return;
        }

        // Every plug-in burns its overlay into the frame, as into a saved image.
        if (const auto application = application::context()) {
            PaintingScope painting{nullptr};
            if (graphics) {
                // The graphics object is reused from frame to frame: begin rebinds its context
                // onto this frame's pixels, and painting counts only when begin succeeds.
                if (graphics->context()->begin(data, pixels.width, pixels.height, pixels.pitch,
                                               ImageUtil::image_type_to_pixel_format(pixels.type),
                                               true)) {
                    painting.context = graphics->context().get();
                }
            } else {
                // A newly created graphics is treated as already painting, so the scope ends it
                // too.
                graphics = application->graphicsFromImageDesc(pixels, true);
                if (graphics) {
                    painting.context = graphics->context().get();
                }
            }
            if (painting.context) {
                pluginContext->renderOverlay(nullptr, device, graphics.get());
            }
        }

        if (!aviFile) {
            std::optional<zor_imagesource::DeviceID> recorder;
            std::optional<avi_writer::FileIdentity> opened;
            // The check sees the opened file before it is emptied; a match among othersOpen
            // records its recorder and throws, so createFile leaves that file untouched and passes
            // the exception on.
            const avi_writer::OpenCheck check = [&](const avi_writer::FileIdentity& file) {
                // Matched by FileIdentity equality, device and inode, so another name or link for
                // the same file is still found.
                const auto taken = std::ranges::find(othersOpen, file, &OpenFile::file);
                if (taken != othersOpen.end()) {
                    recorder = taken->recorder;
                    throw std::runtime_error("the file is being recorded by " +
                                             helper::wstring_to_utf8(recorder->uniqueName()));
                }
                opened = file;
            };
            try {
                // With the default factory targetPath comes back holding the ".mp4" name actually
                // written.
                aviFile = createFile(targetPath, *aviCodec, width, height, fps, check);
            } catch (const std::exception& e) {
                // recorder is set only when the check refused the file; every other creation
                // failure ends the recording through abandon.
                if (recorder) {
                    // Another recording's file: left to it, and the user is told as when Start
                    // refuses it.
                    spdlog::error("AviWorkspace::addFrame: {}: {}", targetPath.string(), e.what());
                    recording = false;
                    paused = false;
                    fileInUseBy = recorder;
                    if (state_changed_callback) {
                        state_changed_callback(this);
                    }
                } else {
                    abandon(e.what());
                }
                return;
            }
            // Width, height and identity are taken only after the file exists, and the pause
            // accounting starts afresh for each file.
            fileIdentity = opened;
            fileWidth = width;
            fileHeight = height;
            pausedFor = std::chrono::nanoseconds(0);
            pausedSinceLast = false;
        }
        aviFile->addFrame(data, width, height, static_cast<int>(pixels.pitch), fileTime(arrival));
    } catch (const avi_writer::WriteError& e) {
        // Only a WriteError ends the recording; any other exception loses this frame and the
        // recording goes on with the next one.
        abandon(e.what());
    } catch (const std::exception& e) {
        spdlog::error("AviWorkspace::addFrame: {}", e.what());
    }
}

} // namespace app
