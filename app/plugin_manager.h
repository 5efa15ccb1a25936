#pragma once

// PluginManager, the process-wide list of plug-ins and the fan-out of every application event to
// them.

#include <memory>
#include <vector>

#include "app_core/plugin.h"

namespace app {

// The host side of the plug-ins: one process-wide list, filled at start-up and emptied at
// shut-down on the GUI thread. Every fan-out calls the slot of the same name on each plug-in in
// registration order, holding a reference to the plug-in during its call; an exception from a
// plug-in ends the fan-out and reaches the caller. No fan-out takes a lock.
namespace PluginManager {

void addPlugin(std::shared_ptr<Plugin::PluginBase> plugin);
// The registered plug-ins, in order.
const std::vector<std::shared_ptr<Plugin::PluginBase>>& plugins();

void onLoad();
void updateUi();
void beginDeviceUpdate();
// Closes every plug-in, then forgets them all.
void onClose();

void mouseMove(ILiveView* view, zorgx::MouseState mouse);
void mouseDown(ILiveView* view, zorgx::MouseState mouse);
void mouseUp(ILiveView* view, zorgx::MouseState mouse);
void mouseClick(ILiveView* view, zorgx::MouseState mouse);
void keyHit(ILiveView* view, zorgx::IKeys* keys);
void keyDown(ILiveView* view, zorgx::IKeys* keys);
void keyUp(ILiveView* view, zorgx::IKeys* keys);
void transformChanged(const zor_imagesource::DeviceID& id, float zoom, float rotation,
                      bool horizontal_flip, bool vertical_flip);
void deviceOpened(const zor_imagesource::DeviceID& id);
void deviceClosed(const zor_imagesource::DeviceID& id);
void deviceUpdated(const zor_imagesource::DeviceID& id);
void selectedDeviceChanged(const zor_imagesource::DeviceID& id);
void deviceResolutionChanged(const zor_imagesource::DeviceID& id);
void deviceImageReady(const zor_imagesource::DeviceID& id,
                      const zor_imagesource::image_descriptor& frame);
// Later plug-ins draw over earlier ones. A null view: the overlays are burned into an image.
void renderOverlay(ILiveView* view, zor_imagesource::DeviceID id, zorgx::Graphics* graphics);

// Runs every plug-in's timer queue once (GUI thread).
void updateTimer();
void updateTimer(std::int64_t now);

} // namespace PluginManager
} // namespace app
