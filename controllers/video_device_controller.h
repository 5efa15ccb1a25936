// VideoDeviceController, the application's handle on one opened image source: its streaming
// state and the frame handler. Snapshots, the frame meter, the live filters, the format
// catalogue and the properties are collaborators of their own; their operations forward to them.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_core/live_view_transform.h"
#include "app_core/video_device.h"
#include "base/vec2.h"
#include "controllers/device_formats.h"
#include "controllers/device_frame_meter.h"
#include "controllers/device_live_filters.h"
#include "controllers/device_properties.h"
#include "controllers/device_snapshot.h"
#include "controllers/pixel_colour.h"
#include "helper/device_id.h"
#include "helper/shared_value.h"
#include "imagesource/imagesource_base.h"

namespace app {

// The application's handle on one opened image source: a camera, or a still image replayed like
// one.
//
// The controller owns the source, opens, starts, stops, pauses and closes it, and handles every
// frame it delivers, on the source's producing thread: the meter counts the frame, the live
// filters run on it, the controller hands it to the model through image_ready_callback and the
// snapshot takes it when one is pending. All other operations are called on the GUI thread.
//
// Collaborators: `snapshot` (DeviceSnapshot: the snapshot hand-over and the picture kept while
// paused), `meter` (DeviceFrameMeter: the measured frame rate and the no-image watch),
// `live_filters` (DeviceLiveFilters: the filter pipeline, its buffer and settings files) and a
// DeviceFormats over the source (formats, frame rates, binning, norms, input channels) and
// DeviceProperties (trigger mode, exposure, property reset).
//
// Locking: source_mutex guards `running` against the frame handler, which holds it for the
// whole hand-on; under it the handler also updates the meter's frame counts and runs the live
// filters, so start and the pipeline's activation take it too. The snapshot's own lock is
// taken after source_mutex, never before, and a caller waiting for a snapshot holds no
// source_mutex. The source's own stop and pause wait until the producing thread has left the
// frame handler, so they are called without source_mutex: stop and pause first mark the
// controller as not running under the lock, so a frame in flight is given up rather than
// waited for.
class VideoDeviceController : public IVideoDevice {
public:
    // A controller over a new still-image source (true) or a new camera source (false).
    explicit VideoDeviceController(bool still_image);
    // A controller over a source made elsewhere; kind 0 is a still image, 1 a camera.
    VideoDeviceController(std::shared_ptr<zor_imagesource::imagesource_base> source, int kind);
    // Releases the members only: the owner closes the controller first.
    ~VideoDeviceController();
    VideoDeviceController(const VideoDeviceController&) = delete;
    VideoDeviceController& operator=(const VideoDeviceController&) = delete;

    // --- streaming state ---------------------------------------------------------------------

    // Closes whatever is open, opens the named camera (its unique name) or image file, and loads
    // the filter settings when the source is valid. False when opening threw (logged) or the
    // source is not valid.
    bool open_device(const std::wstring& name);
    // Stops (or, after a device loss, only stops handing frames on), saves the filter settings
    // and closes the source. Nothing when not opened.
    void close();
    // Starts a valid, not streaming source; a camera in trigger mode is started free-running
    // and switched back to trigger mode afterwards.
    void start();
    void stop();
    // Keeps the current frame as the snapshot, then pauses the source.
    void pause();
    void resume();
    bool isPause();
    bool isRunning() const { return running; }
    // Opened, and the source reports itself open and valid.
    bool isValid();

    // --- snapshots (DeviceSnapshot) ----------------------------------------------------------

    // A copy of the next frame handed on (after filtering), waiting up to 1 s for it; the
    // picture kept by pause() while paused. Throws std::runtime_error "Snap image timeout."
    // when no frame came.
    zor_imagesource::image_descriptor snapImage() { return snapshot.take(isPause()); }
    // Requests a snapshot of the next frame (nothing while one is pending or while paused).
    void snapImageDesc() { snapshot.request(isPause()); }
    // The requested snapshot, waiting up to 1 s at a time; throws "Snap image timeout.".
    zor_imagesource::image_descriptor lastImageDesc() { return snapshot.last(); }
    void freeSnapedImageDesc() { snapshot.release(); }

    // --- device state and filters (DeviceLiveFilters) ----------------------------------------

    // What loading a device-state file did to the camera's format.
    enum class SavedFormat {
        restored, // the saved format is in effect (a still image keeps its one format)
        refused,  // the file names a format the camera no longer offers; it may have none now
        absent,   // the file gives no format to apply
    };
    // The camera's device-state file (nothing for a still image). Loading applies what the
    // camera still takes: a saved binning it refuses is dropped and the saved format looked
    // for without it; a saved rate that is not a finite rate of the format becomes the nearest
    // one it offers (logged), and a format saved without a rate runs at the rate a newly opened
    // camera gets. Unless the saved format is restored, the caller chooses the format.
    void saveDeviceState(const std::filesystem::path& path);
    SavedFormat loadDeviceState(const std::filesystem::path& path);
    // Makes the filter pipeline active exactly for the current format's colour and mono types;
    // calls pipeline_update_callback when that changes.
    void on_pipeline_update();
    void saveFilters() { live_filters.save(device_id, source_kind == 0); }
    void loadFilters() { live_filters.load(device_id, source_kind == 0); }
    std::filesystem::path filter_settings_path(const std::wstring& filter_name) const {
        return DeviceLiveFilters::settings_path(device_id, source_kind == 0, filter_name);
    }

    // "Import image" (localised) first, then every connected camera.
    static std::vector<zor_imagesource::DeviceID> available_devices();

    // --- formats, frame rates, binning (DeviceFormats) ---------------------------------------

    static zor_imagesource::image_type
    findPreferredType(const std::vector<zor_imagesource::video_format>& list) {
        return DeviceFormats::findPreferredType(list);
    }
    std::vector<zor_imagesource::video_format> getFilteredVideoformatList() {
        return formats.getFilteredVideoformatList();
    }
    std::vector<std::wstring> videoformats() { return formats.videoformats(); }
    std::wstring findBestVideoformat() { return formats.findBestVideoformat(); }
    std::vector<zor_imagesource::image_type> pixelformats() { return formats.pixelformats(); }
    std::vector<zorgx::Vec2<int>> resolutions(zor_imagesource::image_type type) {
        return formats.resolutions(type);
    }
    std::vector<zor_imagesource::video_format> videoformatDescs() {
        return formats.videoformatDescs();
    }
    zor_imagesource::video_format videoformatCurrent() override {
        return formats.videoformatCurrent();
    }
    std::wstring videoformat() { return formats.videoformat(); }
    // Selects a format and the frame rate nearest to the previous one, then updates the
    // pipeline's activation. The model stops the stream first.
    void setVideoformat(const std::wstring& name);
    void setVideoformat(zor_imagesource::image_type type, zorgx::Vec2<int> size);

    std::vector<float> framerates() { return formats.framerates(); }
    float framerate() { return formats.framerate(); }
    float max_framerate() { return formats.max_framerate(); }
    float nearest_framerate(float wanted) { return formats.nearest_framerate(wanted); }
    float reasonable_framerate() { return formats.reasonable_framerate(); }
    bool framerateAvailable() { return formats.framerateAvailable(); }
    // Stops a running stream first; does not start it again.
    void setFramerate(float rate);

    bool isBinningSkippingAvailable() { return formats.isBinningSkippingAvailable(); }
    std::vector<std::string> BinningSkippingValues() { return formats.BinningSkippingValues(); }
    std::string BinningSkippingValue() { return formats.BinningSkippingValue(); }
    void setBinningSkippingValue(const std::string& text) { formats.setBinningSkippingValue(text); }

    bool videonorms_available() { return formats.videonorms_available(); }
    std::vector<std::string> videonorms() { return formats.videonorms(); }
    void set_videonorm(const std::string& norm) { formats.set_videonorm(norm); }
    std::string videonorm() { return formats.videonorm(); }
    bool inputchannels_available() { return formats.inputchannels_available(); }
    std::vector<std::string> inputchannels() { return formats.inputchannels(); }
    void set_inputchannel(const std::string& channel) { formats.set_inputchannel(channel); }
    std::string inputchannel() { return formats.inputchannel(); }

    // --- trigger, exposure, properties (DeviceProperties), colour -----------------------------

    bool triggerEnabled() { return properties.triggerEnabled(); }
    // Nothing without a trigger-mode property; the property's exceptions propagate.
    void set_trigger(bool on) { properties.set_trigger(on); }
    // Seconds; 0 without an exposure property.
    float exposureTime() { return properties.exposureTime(); }
    // True once per start when a running, free-running device handled no frame for its
    // exposure time plus 5 s (DeviceFrameMeter's watch).
    bool noImagesInLiveMode();
    // The frame rate measured on the delivered frames, as the status line shows it: 0 while the
    // device is stopped and once frames are overdue (DeviceFrameMeter::shown_fps).
    float measuredFramerate() { return meter.shown_fps(running); }
    // Every property of the source back to its default; failures are logged and skipped.
    void resetProperties() { properties.resetProperties(); }
    // Colour of one pixel of the current image (the paused picture while paused) as bytes
    // red, green, blue, alpha from the lowest address (pixel_colour). Takes no lock: called
    // inside the frame handler or, while paused, on the GUI thread.
    std::uint32_t pickColor(int x, int y) {
        return pixel_colour(isPause() ? snapshot.picture() : last_image, x, y);
    }

    // --- members -------------------------------------------------------------------------------

    int source_kind; // 0 still image, 1 camera
    std::shared_ptr<zor_imagesource::imagesource_base> source;
    // Guards `running` against the frame handler (see the class text). Lock order: this one
    // first, then whatever image_ready_callback locks, as the frame handler holds it while it
    // calls out; so no lock of a listener may be held while the controller is closed.
    std::mutex source_mutex;
    zor_imagesource::image_descriptor last_image; // the frame last handed on
    // Set on the GUI thread, read whole by the streaming thread when a sequence saves a frame.
    helper::SharedValue<live_view_transform> view_transform;
    std::atomic<bool> device_lost{false}; // set on the thread that detects the loss
    std::atomic<bool> running{false};     // written under source_mutex
    bool opened = false;
    zor_imagesource::DeviceID device_id;

    DeviceSnapshot snapshot;
    DeviceFrameMeter meter;
    DeviceLiveFilters live_filters;

    std::function<void(VideoDeviceController&, const zor_imagesource::image_descriptor&)>
        image_ready_callback;
    std::function<void(VideoDeviceController&)> pipeline_update_callback;

private:
    void install_source_callbacks();
    void on_frame(const zor_imagesource::image_descriptor& frame);
    void on_property_changed(zor_imagesource::property_interface& changed);
    // Runs a restored format at its offered rate nearest to `saved`, which it refused.
    void run_at_nearest_framerate(double saved);

    DeviceFormats formats{*source};
    DeviceProperties properties{*source};
    // Set while start() switches trigger mode itself, so its own switches do not restart the
    // stream through the property-changed handler.
    std::atomic<bool> switching_trigger{false};
};

} // namespace app
