#pragma once

// VideoDeviceController, the application's handle on one opened image source and the work it
// does on every frame the source delivers.

#include <atomic>
#include <chrono>
#include <condition_variable>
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
#include "filter/filter_pipeline.h"
#include "helper/device_id.h"
#include "helper/text.h"
#include "imagesource/imagesource_base.h"
#include "zorgx/utils.h"

namespace app {

// The application's handle on one opened image source: a camera, or a still image replayed like
// one.
//
// The controller owns the source and handles every frame it delivers, on the source's producing
// thread: it counts the frame, runs the device's live filters on it (only for RGB24, RGB32,
// RGB64, MONO8 and MONO16, and only while a filter is enabled), hands it to the model through
// image_ready_callback and serves a pending snapshot. All other operations are called on the GUI
// thread.
//
// Locking: source_mutex guards `running` against the frame handler, which holds it for the
// whole hand-on. The source's own stop and pause wait until the producing thread has left the
// frame handler, so they are called without source_mutex: stop and pause first mark the
// controller as not running under the lock, so a frame in flight is given up rather than waited
// for.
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

    // --- snapshots ---------------------------------------------------------------------------

    // A copy of the next frame handed on (after filtering), waiting up to 1 s for it; the
    // picture kept by pause() while paused. The pixels stay owned by the controller and are only
    // rewritten by the next snapshot request. Throws std::runtime_error "Snap image timeout."
    // when no frame came: a late frame is then not taken, and the previous snapshot is dropped
    // rather than handed out again.
    zor_imagesource::image_descriptor snapImage();
    // Requests a snapshot of the next frame (nothing while one is pending or while paused).
    void snapImageDesc();
    // The requested snapshot, waiting up to 1 s at a time; throws "Snap image timeout.".
    zor_imagesource::image_descriptor lastImageDesc();
    // Gives the snapshot's bytes up (their storage stays allocated); nothing while a request
    // is pending.
    void freeSnapedImageDesc();

    // --- device state and filters ------------------------------------------------------------

    // The camera's device-state file (nothing for a still image).
    void saveDeviceState(const std::filesystem::path& path);
    void loadDeviceState(const std::filesystem::path& path);
    // Makes the filter pipeline active exactly for the current format's colour and mono types;
    // calls pipeline_update_callback when that changes.
    void on_pipeline_update();
    // One file per live filter, named by the device (see filter_settings_path).
    void saveFilters();
    void loadFilters();
    // Where a filter's settings live: data folder / "<unique name>_<filter>_.json" for a camera,
    // "<image path>_<filter>_.json" beside a still image. A camera's name comes from the device,
    // so '/' and NUL in it are replaced and "." or ".." are refused (throws).
    std::filesystem::path filter_settings_path(const std::wstring& filter_name) const;

    // "Import image" (localised) first, then every connected camera.
    static std::vector<zor_imagesource::DeviceID> available_devices();

    // --- formats, frame rates, binning -------------------------------------------------------

    // First of RGB32, RGB64, RGB24, MONO8, the 8-bit and the 16-bit Bayer types (in RGGB,
    // GRBG, GBRG, BGGR order) among the formats; MONO8 when none.
    static zor_imagesource::image_type
    findPreferredType(const std::vector<zor_imagesource::video_format>& formats);
    std::vector<zor_imagesource::video_format> getFilteredVideoformatList();
    std::vector<std::wstring> videoformats();
    // The format a newly opened device starts with: the first preferred resolution offered,
    // else the largest. Throws "Invalid videoformat list." without formats of the preferred
    // type.
    std::wstring findBestVideoformat();
    std::vector<zor_imagesource::image_type> pixelformats();
    std::vector<zorgx::Vec2<int>> resolutions(zor_imagesource::image_type type);
    std::vector<zor_imagesource::video_format> videoformatDescs();
    zor_imagesource::video_format videoformatCurrent();
    std::wstring videoformat();
    // Selects a format and the frame rate nearest to the previous one. The model stops the
    // stream first.
    void setVideoformat(const std::wstring& name);
    void setVideoformat(zor_imagesource::image_type type, zorgx::Vec2<int> size);

    std::vector<float> framerates();
    float framerate();
    float max_framerate();
    float nearest_framerate(float wanted);
    // The first of the source's rates that is 60, 50, 30, 25, 20, 15 or 10; else the maximum.
    float reasonable_framerate();
    bool framerateAvailable();
    void setFramerate(float rate);

    bool isBinningSkippingAvailable();
    std::vector<std::string> BinningSkippingValues();
    std::string BinningSkippingValue();
    // Switches the mode by its text and picks the format of the same type whose area is
    // closest to the current one scaled by the change of factors.
    void setBinningSkippingValue(const std::string& text);

    bool videonorms_available();
    std::vector<std::string> videonorms();
    void set_videonorm(const std::string& norm);
    std::string videonorm();
    bool inputchannels_available();
    std::vector<std::string> inputchannels();
    void set_inputchannel(const std::string& channel);
    std::string inputchannel();

    // --- trigger, exposure, properties, colour ----------------------------------------------

    bool triggerEnabled();
    void set_trigger(bool on);
    // Seconds; 0 without an exposure property.
    float exposureTime();
    // True once per start when a running, free-running device handled no frame for its
    // exposure time plus 5 s.
    bool noImagesInLiveMode();
    // The frame rate measured on the delivered frames, as the status line shows it: 0 while the
    // device is stopped and once frames are overdue (none for two frame times, at least 2 s),
    // so a stream that stopped, failed or never delivered shows no rate.
    float measuredFramerate();
    // Every property of the source back to its default; failures are logged and skipped.
    void resetProperties();
    // Colour of one pixel of the current image (the paused picture while paused) as bytes
    // red, green, blue, alpha from the lowest address; coordinates are clamped to the image.
    std::uint32_t pickColor(int x, int y);

    // --- members -------------------------------------------------------------------------------

    int source_kind; // 0 still image, 1 camera
    std::shared_ptr<zor_imagesource::imagesource_base> source;
    std::mutex source_mutex; // guards `running` against the frame handler (see the class text)
    zor_imagesource::image_descriptor last_image;
    live_view_transform view_transform;
    std::mutex snap_mutex; // serialises the snapshot operations
    std::atomic<bool> snap_requested{false};
    zor_imagesource::image_descriptor snapped_image;
    std::vector<std::uint8_t> snap_buffer;
    std::mutex snap_done_mutex; // guards snap_done, snapped_image and snap_buffer
    std::condition_variable snap_done_cv;
    bool snap_done = false;
    bool no_image_check_armed = false;
    std::int64_t no_image_check_time = 0;
    std::int32_t frames_since_start = 0;
    std::int32_t frames_at_last_check = 0;
    std::atomic<bool> device_lost{false}; // set on the thread that detects the loss
    std::atomic<bool> running{false};     // written under source_mutex
    bool no_image_check_enabled = true;
    helper::frame_counter fps_counter;
    std::atomic<float> fps{0.0f};
    std::atomic<std::int64_t> last_frame_time{0}; // clock() of the last frame, or of the start
    bool opened = false;
    zor_imagesource::DeviceID device_id;
    filter::FilterPipeline pipeline;
    zor_imagesource::image_descriptor filtered_image;
    std::vector<std::uint8_t> filter_buffer;
    std::function<void(VideoDeviceController&, const zor_imagesource::image_descriptor&)>
        image_ready_callback;
    std::function<void(VideoDeviceController&)> pipeline_update_callback;

    // The clock of the frame meter and the no-image watch (milliseconds); tests replace it.
    std::int64_t (*clock)() = &zorgx::millisecs;
    // How long a snapshot waits for its frame.
    std::chrono::milliseconds snap_timeout{1000};

private:
    void install_source_callbacks();
    void on_frame(const zor_imagesource::image_descriptor& frame);
    void on_property_changed(zor_imagesource::property_interface& changed);
    void store_snapshot(const zor_imagesource::image_descriptor& frame);
    // Waits for the requested snapshot; false after a wait of snap_timeout without it.
    bool wait_for_snapshot(std::unique_lock<std::mutex>& done_lock);

    // Set while start() switches trigger mode itself, so its own switches do not restart the
    // stream through the property-changed handler.
    std::atomic<bool> switching_trigger{false};
};

// True for the trigger-mode switch (the TriggerMode item's Value element as a switch) and the
// trigger-mode list (its TriggerMode element as a list).
bool is_trigger_interface(const zor_imagesource::property_interface& candidate);

} // namespace app
