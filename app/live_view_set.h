// The live views of the open devices: one live-view controller per device, the selected view,
// frames handed to them from streaming threads, and the view commands (zoom, rotation, flips).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "helper/device_id.h"
#include "imagesource/image_descriptor.h"
#include "zorgx/keys.h"

namespace app {

class IMainView;
class ILiveView;
class LiveViewController;
class MainModel;
class VideoDeviceController;

// Keeps one live-view controller per open device, keyed by the device's id. The GUI thread adds,
// removes and re-keys views; streaming threads look them up (get, showFrame), so the map is
// guarded. The view commands act on the model's selected device and the selected view.
class LiveViewSet {
public:
    struct Hooks {
        // The selected view's zoom or angle changed: the status line shows them.
        std::function<void()> transform_shown;
        // A view was removed: menus and docks follow the window's new selection.
        std::function<void()> views_changed;
        // The selected device's sequence hotkey was pressed.
        std::function<void()> save_to_sequence;
    };

    LiveViewSet(std::shared_ptr<IMainView> view, std::shared_ptr<MainModel> model, Hooks hooks);
    LiveViewSet(const LiveViewSet&) = delete;
    LiveViewSet& operator=(const LiveViewSet&) = delete;

    // Creates the device's view in the window, wires it to the plug-ins and restores the
    // device's stored transform.
    void add(std::shared_ptr<VideoDeviceController> device);
    void remove(const zor_imagesource::DeviceID& id);
    // Any thread.
    std::shared_ptr<LiveViewController> get(const zor_imagesource::DeviceID& id);
    // The view shown for old_id now shows new_id; its controller, or null without one.
    std::shared_ptr<LiveViewController> rekey(const zor_imagesource::DeviceID& old_id,
                                              const zor_imagesource::DeviceID& new_id);
    // Streaming thread: hands one frame to the device's live view.
    void showFrame(VideoDeviceController* device, const zor_imagesource::image_descriptor& frame);
    // Zooms the view so that an image of that size fits with a 15-pixel margin.
    static void fitZoom(int width, int height,
                        const std::shared_ptr<LiveViewController>& controller);

    void zoomFit();
    void zoomFill();
    void zoomToValue(float factor);
    void zoomIn();
    void zoomOut();
    void rotateLeft();
    void rotateRight();
    void flipHorizontal();
    void flipVertical();
    void keyPress(zorgx::Keys key);
    void keyRelease(zorgx::Keys key);

    std::map<zor_imagesource::DeviceID, std::shared_ptr<LiveViewController>> live_views;
    ILiveView* selected_live_view = nullptr; // not owning; the window keeps it alive
    std::shared_ptr<LiveViewController> selected_live_view_controller;

private:
    // The selected device's view zoomed so that the image's height (or width) fills the view
    // less 8 pixels.
    void zoomToEdges(bool heights);

    std::shared_ptr<IMainView> view;
    std::shared_ptr<MainModel> model;
    Hooks hooks;
    // Guards live_views: the GUI thread changes it, streaming threads look devices up in it.
    std::mutex live_views_mutex;
};

} // namespace app
