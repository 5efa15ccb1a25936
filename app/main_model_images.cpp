// Snapping, colour picking and saving images in the model.

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "app/main_model.h"
#include "app/plugin_manager.h"
#include "app_core/application_context.h"
#include "imageutil/transform.h"

namespace app {

zor_imagesource::image_descriptor MainModel::snap_image() {
    if (!selected) {
        spdlog::error("MainModel::snap_image() failed: No device selected.");
        return {};
    }
    return selected->device()->snapImage();
}

void MainModel::save_image(const zor_imagesource::image_descriptor& frame,
                           live_view_transform transform, zor_imagesource::DeviceID id,
                           std::filesystem::path path, int quality, std::function<void()> on_saved,
                           std::uint64_t sequence_run) {
    auto image = ImageUtil::transformImage(frame, static_cast<int>(transform.rotation),
                                           transform.vertical_flip, transform.horizontal_flip);
    if (!image) {
        throw std::runtime_error("There is no image to save: the frame has no image type.");
    }
    drawOverlayToBitmap(id, image->getDescriptor());
    save_image(std::move(image), std::move(path), quality, std::move(on_saved), sequence_run);
}

void MainModel::save_image(std::shared_ptr<ImageUtil::Image> image, std::filesystem::path path,
                           int quality, std::function<void()> on_saved,
                           std::uint64_t sequence_run) {
    image_saver.save_image(std::move(image), std::move(path), quality, std::move(on_saved),
                           sequence_run);
}

void MainModel::drawOverlayToBitmap(zor_imagesource::DeviceID id,
                                    zor_imagesource::image_descriptor image) {
    const auto context = application::context();
    if (!context) {
        return;
    }
    // A graphics object of its own for this call, released before the image is queued.
    const auto graphics = context->graphicsFromImageDesc(image, false);
    if (graphics) {
        PluginManager::renderOverlay(nullptr, std::move(id), graphics.get());
    }
}

void MainModel::save_sequence_image(const Device& device, ImageSequence& sequence,
                                    const zor_imagesource::image_descriptor& frame,
                                    const std::filesystem::path& path) {
    const int quality = sequence.parameters.getIntValue(L"jpgQuality");
    // Announced once the file is written: an image that could not be written is reported as a
    // failure alone (failed_to_save_image), never as saved.
    save_image(
        frame, device->view_transform, device->device_id, path, quality,
        [this, device, path] { saved_to_sequence(nullptr, *device, path); }, sequence.run);
}

void MainModel::update_color_picker(const zor_imagesource::DeviceID& id,
                                    zorgx::Vec2<float> position) {
    pick_position = position;
    color_pick_active = true;
    if (!selected) {
        return;
    }
    const Device device = selected->device();
    if (device->device_id != id || !device->isPause()) {
        return;
    }
    // A paused device delivers no frames: pick from its held picture at once.
    const zorgx::Vec2<int> at{static_cast<int>(position.x), static_cast<int>(position.y)};
    zorgx::Color colour = color_of(device->pickColor(at.x, at.y));
    color_picked(nullptr, at, colour);
}

} // namespace app
