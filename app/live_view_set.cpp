// The live views of the open devices: creating and removing them, handing frames to them, their
// callbacks, and the window's view commands (zoom, rotation, flips, keys).

#include <algorithm>
#include <string>

#include <spdlog/spdlog.h>

#include "app/live_view_set.h"
#include "app/main_model.h"
#include "app/plugin_manager.h"
#include "app_core/live_view.h"
#include "app_core/main_view.h"
#include "controllers/live_view_controller.h"
#include "controllers/video_device_controller.h"
#include "zorgx/graphics_context.h"

namespace app {

// The window and the model are shared with the rest of the program; the hooks are stored and
// called later by remove, the transform callback, the zoom commands and keyPress.
LiveViewSet::LiveViewSet(std::shared_ptr<IMainView> view_, std::shared_ptr<MainModel> model_,
                         Hooks hooks_)
    : view(std::move(view_)), model(std::move(model_)), hooks(std::move(hooks_)) {}

void LiveViewSet::add(std::shared_ptr<VideoDeviceController> device) {
    const zor_imagesource::DeviceID id = device->device_id;
    // The window names the new view by the device's unique name, and the id is stored on the view
    // itself so that every callback below can find its device from the view alone.
    const std::shared_ptr<ILiveView> live_view = view->create_live_view(id.uniqueName());
    live_view->deviceID = id;

    // The plug-ins see each event before the live-view controller, which subscribes next.
    live_view->onMouseMove += [](IViewBase* sender, zorgx::MouseState state) {
        // The sender is the view these handlers were added to, so the cast to ILiveView holds.
        PluginManager::mouseMove(static_cast<ILiveView*>(sender), state);
    };
    live_view->onMouseDown += [](IViewBase* sender, zorgx::MouseState state) {
        PluginManager::mouseDown(static_cast<ILiveView*>(sender), state);
    };
    live_view->onMouseUp += [](IViewBase* sender, zorgx::MouseState state) {
        PluginManager::mouseUp(static_cast<ILiveView*>(sender), state);
    };
    live_view->onMouseClick += [](IViewBase* sender, zorgx::MouseState state) {
        PluginManager::mouseClick(static_cast<ILiveView*>(sender), state);
    };
    live_view->onKeyHit += [](IViewBase* sender, zorgx::IKeys* keys) {
        PluginManager::keyHit(static_cast<ILiveView*>(sender), keys);
    };
    live_view->onKeyDown += [](IViewBase* sender, zorgx::IKeys* keys) {
        PluginManager::keyDown(static_cast<ILiveView*>(sender), keys);
    };
    live_view->onKeyUp += [](IViewBase* sender, zorgx::IKeys* keys) {
        PluginManager::keyUp(static_cast<ILiveView*>(sender), keys);
    };

    const auto controller = std::make_shared<LiveViewController>(live_view);
    // The stored transform, before the callbacks exist: this restore reaches neither the
    // model, the status bar nor the plug-ins.
    const live_view_transform transform = device->view_transform;
    // Each flip call turns the flip over and returns the new state (as flipHorizontal uses it), so
    // on a new controller it is called only when the stored flag is set.
    controller->setRotation(transform.rotation);
    controller->setZoom(transform.zoom);
    if (transform.vertical_flip) {
        controller->verticalFlip();
    }
    if (transform.horizontal_flip) {
        controller->horizontalFlip();
    }

    controller->transformChangedCallback = [this](LiveViewController* changed, float zoom,
                                                  float rotation, bool horizontal_flip,
                                                  bool vertical_flip) {
        const zor_imagesource::DeviceID changed_id = changed->view()->deviceID;
        if (const auto shown = model->device(changed_id)) {
            // Only the zoom is written back to the stored transform here; rotation and flips reach
            // it through the rotate and flip commands below. A view whose device is no longer open
            // in the model stores nothing.
            shown->view_transform.update([zoom](live_view_transform& t) { t.zoom = zoom; });
        }
        // The status line shows the selected view's zoom and angle only (updateDeviceInfo reads
        // them): a change on another view leaves it as it is.
        const auto selected = model->device();
        // The view's device and the selected one are compared by name and serial only, not by the
        // whole DeviceID.
        if (selected && selected->device_id.name == changed_id.name &&
            selected->device_id.serial == changed_id.serial) {
            hooks.transform_shown();
        }
        // The plug-ins hear of every view's change, selected or not.
        PluginManager::transformChanged(changed_id, zoom, rotation, horizontal_flip, vertical_flip);
    };
    controller->mousePixelCallback = [this](LiveViewController* moved, zorgx::Vec2<float> point) {
        // Every pointer move over any view goes to the model together with that view's device.
        model->update_color_picker(moved->view()->deviceID, point);
    };
    controller->overlayPaintCallback = [this](LiveViewController* painting, zorgx::Graphics& g) {
        const auto live_view = painting->view();
        const zor_imagesource::DeviceID painted = live_view->deviceID;
        // Overlays are painted only while the view's device is still open in the model.
        if (model->device(painted)) {
            PluginManager::renderOverlay(live_view.get(), painted, &g);
        }
    };

    {
        // The map changes under the lock because get and showFrame read it from streaming threads;
        // the view enters the window only after its controller is in the map.
        std::lock_guard lock(live_views_mutex);
        live_views[id] = controller;
    }
    view->addLiveView(live_view);
}

void LiveViewSet::remove(const zor_imagesource::DeviceID& id) {
    // The controller is taken out of the map but kept here, so it stays alive until the window has
    // let go of its view.
    std::shared_ptr<LiveViewController> controller;
    {
        std::lock_guard lock(live_views_mutex);
        const auto found = live_views.find(id);
        if (found == live_views.end()) {
            // An id without a view is ignored.
            return;
        }
        controller = found->second;
        live_views.erase(found);
    }
    // The selected controller is dropped before the window removes the view, so the selection the
    // window then reports never names the removed one.
    if (selected_live_view_controller == controller) {
        selected_live_view_controller.reset();
    }
    // The window reports its next selection through onSelectedLiveViewChanged while the
    // removed view is still alive.
    view->removeLiveView(controller->view());
    // Called once the window has settled its new selection.
    hooks.views_changed();
}

std::shared_ptr<LiveViewController> LiveViewSet::get(const zor_imagesource::DeviceID& id) {
    // The shared_ptr is copied under the lock, so the caller keeps the controller even if remove
    // erases it meanwhile.
    std::lock_guard lock(live_views_mutex);
    const auto found = live_views.find(id);
    return found == live_views.end() ? nullptr : found->second;
}

std::shared_ptr<LiveViewController> LiveViewSet::rekey(const zor_imagesource::DeviceID& old_id,
                                                       const zor_imagesource::DeviceID& new_id) {
    std::lock_guard lock(live_views_mutex);
    const auto found = live_views.find(old_id);
    if (found == live_views.end()) {
        return nullptr;
    }
    std::shared_ptr<LiveViewController> controller = found->second;
    live_views.erase(found);
    // A controller already stored under new_id is replaced and released; when old_id equals new_id
    // the entry is erased and put back unchanged.
    live_views[new_id] = controller;
    return controller;
}

void LiveViewSet::showFrame(VideoDeviceController* device,
                            const zor_imagesource::image_descriptor& frame) {
    // Nothing is drawn while the window is minimized; the frame is dropped.
    if (view->isMinimized()) {
        return;
    }
    const zor_imagesource::DeviceID id = device->device_id;
    const zor_imagesource::video_format format = device->videoformatCurrent();
    const bool trigger = device->triggerEnabled();
    // Any failure in the view is logged here and never reaches the streaming thread.
    try {
        std::shared_ptr<LiveViewController> controller;
        int cameras = 0;
        {
            // Every open device has its live view, so the map also counts the open devices.
            std::lock_guard lock(live_views_mutex);
            const auto found = live_views.find(id);
            if (found == live_views.end()) {
                return;
            }
            controller = found->second;
            cameras = static_cast<int>(live_views.size());
        }
        // The count is handed over with every frame, so a view follows devices being opened or
        // closed.
        controller->setNumCameras(cameras);
        controller->updateImage(frame, format, trigger);
    } catch (const std::exception& e) {
        spdlog::error("Failed to update liveView: {}", e.what());
    }
}

void LiveViewSet::fitZoom(int width, int height,
                          const std::shared_ptr<LiveViewController>& controller) {
    if (!controller || !controller->view()) {
        return;
    }
    const float rotation = controller->rotationValue();
    // Only exact 90 and 270 degree angles swap the sides. Example: a 640x480 image at 90 degrees
    // in an 800x600 display is shown as 480 wide and 640 high, so zoom = min(585/640, 785/480) =
    // 0.914.
    const bool turned = rotation == 90.0f || rotation == 270.0f;
    const float shown_width = static_cast<float>(turned ? height : width);
    const float shown_height = static_cast<float>(turned ? width : height);
    const zorgx::Vec2<float> display = controller->view()->displaySize();
    const float zoom =
        std::min((display.y - 15.0f) / shown_height, (display.x - 15.0f) / shown_width);
    // The image size is handed over unturned; only the zoom takes the rotation into account.
    controller->setImageSize(width, height);
    controller->setZoom(zoom);
}

void LiveViewSet::zoomToEdges(bool heights) {
    const auto device = model->device();
    if (!device) {
        return;
    }
    const auto controller = get(device->device_id);
    if (!controller || !controller->view()) {
        return;
    }
    const zorgx::Vec2<float> display = controller->view()->displaySize();
    const auto format = device->videoformatCurrent();
    // The current format's unturned size is used. Example: heights with a 600-pixel-high display
    // and a 480-line format give (600 - 8) / 480 = 1.233.
    controller->setZoom(heights ? (display.y - 8.0f) / static_cast<float>(format.height)
                                : (display.x - 8.0f) / static_cast<float>(format.width));
}

void LiveViewSet::zoomFit() {
    // Fits the image's height to the view.
    zoomToEdges(true);
}

void LiveViewSet::zoomFill() {
    // Fills the view's width with the image.
    zoomToEdges(false);
}

// Acts on the model's selected device's view, looked up by id, rather than on
// selected_live_view_controller.
void LiveViewSet::zoomToValue(float factor) {
    const auto device = model->device();
    if (!device) {
        return;
    }
    if (const auto controller = get(device->device_id)) {
        controller->setZoom(factor);
    }
}

void LiveViewSet::zoomIn() {
    const auto device = model->device();
    if (!device || !selected_live_view_controller) {
        return;
    }
    // The window's selected controller zooms, while the new value is stored on the model's
    // selected device and then shown in the status line.
    const float zoom = selected_live_view_controller->zoomIn();
    device->view_transform.update([zoom](live_view_transform& t) { t.zoom = zoom; });
    hooks.transform_shown();
}

void LiveViewSet::zoomOut() {
    const auto device = model->device();
    if (!device || !selected_live_view_controller) {
        return;
    }
    const float zoom = selected_live_view_controller->zoomOut();
    device->view_transform.update([zoom](live_view_transform& t) { t.zoom = zoom; });
    hooks.transform_shown();
}

void LiveViewSet::rotateLeft() {
    const auto device = model->device();
    if (device && selected_live_view_controller) {
        // The controller returns the new angle, which is stored on the device; the status line is
        // not refreshed here.
        const float rotation = selected_live_view_controller->rotateLeft();
        device->view_transform.update(
            [rotation](live_view_transform& t) { t.rotation = rotation; });
    }
}

void LiveViewSet::rotateRight() {
    const auto device = model->device();
    if (device && selected_live_view_controller) {
        const float rotation = selected_live_view_controller->rotateRight();
        device->view_transform.update(
            [rotation](live_view_transform& t) { t.rotation = rotation; });
    }
}

void LiveViewSet::flipHorizontal() {
    const auto device = model->device();
    if (device && selected_live_view_controller) {
        // The controller turns the flip over and returns the new state, which is stored on the
        // device.
        const bool flipped = selected_live_view_controller->horizontalFlip();
        device->view_transform.update(
            [flipped](live_view_transform& t) { t.horizontal_flip = flipped; });
    }
}

void LiveViewSet::flipVertical() {
    const auto device = model->device();
    if (device && selected_live_view_controller) {
        const bool flipped = selected_live_view_controller->verticalFlip();
        device->view_transform.update(
            [flipped](live_view_transform& t) { t.vertical_flip = flipped; });
    }
}

void LiveViewSet::keyPress(zorgx::Keys key) {
    // The key goes to the selected view's graphics context first, whether or not it is a sequence
    // hotkey.
    if (selected_live_view) {
        if (const auto keys = selected_live_view->graphicsContext()) {
            keys->onKeyPress(key);
        }
    }
    if (!model->selected) {
        return;
    }
    // Only the hotkeys "Enter" and "Space" are acted on. Example: a hotkey of L"Space" and
    // KEY_SPACE call save_to_sequence; any other setting never does.
    const std::wstring hotkey = model->selected->sequence.getData().hotkey;
    if ((key == zorgx::KEY_ENTER && hotkey == L"Enter") ||
        (key == zorgx::KEY_SPACE && hotkey == L"Space")) {
        hooks.save_to_sequence();
    }
}

void LiveViewSet::keyRelease(zorgx::Keys key) {
    // A release only reaches the selected view; hotkeys act on presses alone.
    if (!selected_live_view) {
        return;
    }
    if (const auto keys = selected_live_view->graphicsContext()) {
        keys->onKeyReleased(key);
    }
}

} // namespace app
