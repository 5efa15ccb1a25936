#pragma once

// MainModel, the model of all open devices: the selection, stream commands, the frame fan-out, the
// colour picker, image saving and the settings file.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "app/device_instance.h"
#include "app/save_image_thread.h"
#include "app_core/event.h"
#include "app_core/live_view_transform.h"
#include "base/vec2.h"
#include "controllers/video_device_controller.h"
#include "helper/device_id.h"
#include "imageutil/image.h"
#include "zorgx/color.h"

namespace app {

// The model of all open devices: which is selected, their stream commands, the frame fan-out,
// the colour picker, image saving, and the settings file "configuration.json".
//
// Every operation but on_frame_ready runs on the GUI thread; on_frame_ready runs on the
// streaming thread of the device whose frame it is. The device map and the selection are
// changed only on the GUI thread, under devices_mutex, which the streaming side takes only to
// copy what it needs; no device is ever closed while that lock is held.
class MainModel {
public:
    using Device = std::shared_ptr<VideoDeviceController>;

    MainModel();
    // Closes what is still open, then writes every image still waiting.
    ~MainModel();
    MainModel(const MainModel&) = delete;
    MainModel& operator=(const MainModel&) = delete;

    // Restores the devices of the settings file (once, after the main window was shown).
    void load();

    // Opens a camera by unique name or an image file by path (a name that exists in the file
    // system is a file), restores its state or picks its best format, and selects it. False,
    // without any event, when it cannot be opened.
    bool open_device(const std::wstring& name, bool fire_opened);
    void close_device(Device device, bool select_next, bool fire_closed);
    // Writes the settings file, then saves and closes every device.
    void close();
    // Opens the named device in place of the selected one.
    bool update_device(const std::wstring& name);
    void select_device(const zor_imagesource::DeviceID& id);
    // Unique names of the devices that can still be opened.
    std::vector<std::wstring> unused_devices();

    Device device();
    Device device(const zor_imagesource::DeviceID& id);
    std::shared_ptr<DeviceInstance> findInstance(const zor_imagesource::DeviceID& id);
    // For the streaming threads: the device's instance (null when it is not open) and the
    // selected instance, copied together under the map's lock.
    std::pair<std::shared_ptr<DeviceInstance>, std::shared_ptr<DeviceInstance>>
    instanceAndSelection(const zor_imagesource::DeviceID& id);

    void start();
    void stop();
    void set_framerate(float rate);
    void set_videonorm(const std::string& norm);
    void set_inputchannel(const std::string& channel);
    void set_videoformat(zor_imagesource::image_type type, zorgx::Vec2<int> size);
    void set_videoformat(const std::wstring& name);
    void set_BinningMode(const std::string& mode);

    // The next frame of the selected device (its held picture while paused); the empty
    // descriptor without a selected device.
    zor_imagesource::image_descriptor snap_image();
    // The frame as the user sees it (rotated, flipped, with every plug-in's overlay), queued
    // for writing by extension. The frame is copied before the call returns. `on_saved` runs on
    // the image-save thread once the file is written (never for a failed or dropped image);
    // a failure fires failed_to_save_image with `sequence_run` (0 for an image of no sequence).
    void save_image(const zor_imagesource::image_descriptor& frame, live_view_transform transform,
                    zor_imagesource::DeviceID id, std::filesystem::path path, int quality,
                    std::function<void()> on_saved = {}, std::uint64_t sequence_run = 0);
    void save_image(std::shared_ptr<ImageUtil::Image> image, std::filesystem::path path,
                    int quality, std::function<void()> on_saved = {},
                    std::uint64_t sequence_run = 0);
    void update_color_picker(const zor_imagesource::DeviceID& id, zorgx::Vec2<float> position);
    // Lets every plug-in draw its overlay for the device into the image's pixels.
    void drawOverlayToBitmap(zor_imagesource::DeviceID id, zor_imagesource::image_descriptor image);

    // The frame path (streaming thread).
    void on_frame_ready(VideoDeviceController& controller,
                        const zor_imagesource::image_descriptor& frame);
    // The GUI tick: picked colour, lost devices, the no-image watch.
    void update();

    void save_application_settings();
    void load_application_settings();
    void save_device_state(const Device& device);
    // True when the device's saved format is in effect again; false when there is no file, or
    // it gives no format the camera takes (the caller then chooses as for a new camera).
    bool load_device_state(const Device& device);

    // The settings file's path in the data folder.
    std::filesystem::path settings_path() const;

    const char* settings_file = "configuration.json";
    std::wstring image_directory;
    std::atomic<bool> color_pick_active{false};
    std::atomic<bool> color_ready{false};
    // The GUI thread sets the position and the frame path reads it; the colour goes back.
    std::atomic<zorgx::Vec2<float>> pick_position{zorgx::Vec2<float>{}};
    std::atomic<zorgx::Color> picked_color{zorgx::Color{0, 0, 0, 0}};
    save_image_thread image_saver;
    std::shared_ptr<DeviceInstance> selected;
    std::map<zor_imagesource::DeviceID, std::shared_ptr<DeviceInstance>> devices;
    std::vector<zor_imagesource::DeviceID> live_view_ids;

    Event<zorgx::Vec2<int>, zorgx::Color&> color_picked;
    Event<Device> device_opened;
    Event<const zor_imagesource::DeviceID&> device_closed;
    Event<Device> selected_device_changed;
    Event<Device> device_lost;
    Event<Device> no_images_in_live_mode;
    Event<Device> device_failed_to_start;
    Event<VideoDeviceController*, zor_imagesource::image_descriptor> frame_ready;
    Event<VideoDeviceController&> sequence_stopped;
    Event<VideoDeviceController&> sequence_started;
    std::function<bool(std::string, std::string)> confirm_sequence_overwrite;
    Event<Device> device_starting;
    Event<VideoDeviceController&, std::filesystem::path> saved_to_sequence;
    Event<VideoDeviceController&> pipeline_updated;
    Event<const ImageSaveFailure&> failed_to_save_image;

    // Makes the controller for a name (still image or camera); tests give their own sources.
    std::function<Device(const std::wstring& name, bool still_image)> make_controller;
    // The devices offered for opening (VideoDeviceController::available_devices).
    std::function<std::vector<zor_imagesource::DeviceID>()> available_devices;

private:
    // Changes of the map and the selection are made under devices_mutex.
    void set_selected(std::shared_ptr<DeviceInstance> instance);
    void register_device_events(const Device& device);
    void save_sequence_image(const Device& device, ImageSequence& sequence,
                             const zor_imagesource::image_descriptor& frame,
                             const std::filesystem::path& path);
    // Opens, announces and starts one device of the settings file with its view transform; a
    // device that cannot be announced is closed again.
    bool restore_device(const std::wstring& name, const nlohmann::json& entry);
    // Whether the name is a path in the file system (an image file) rather than a camera's.
    static bool names_a_file(const std::wstring& name);
    // Renames a settings file that could not be read out of the way before a new one is
    // written; one that cannot be renamed is never overwritten.
    void keep_unreadable_settings_file(const std::filesystem::path& path);
    // The settings file that could not be read nor renamed; empty normally.
    std::filesystem::path unreadable_settings_file;
    // A picked colour: bytes red, green, blue, alpha from the lowest address.
    static zorgx::Color color_of(std::uint32_t picked) {
        return {static_cast<std::uint8_t>(picked), static_cast<std::uint8_t>(picked >> 8),
                static_cast<std::uint8_t>(picked >> 16), static_cast<std::uint8_t>(picked >> 24)};
    }
    template <class Change>
    void change_format(const char* no_device_text, Change change);

    // Guards `devices` and `selected` against the frame path's reads; writers are the GUI thread.
    // Lock order: a device's VideoDeviceController::source_mutex first, then devices_mutex; the
    // frame handler holds the former while it calls on_frame_ready. Closing a device takes
    // source_mutex, so nothing closes a device or lets go of a DeviceInstance (whose destructor
    // closes it) while holding devices_mutex: what leaves the map or the selection under the
    // lock is released after it.
    std::mutex devices_mutex;
};

} // namespace app
