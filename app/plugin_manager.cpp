// The plug-in list and the fan-outs that call each plug-in's slot in registration order.

#include "app/plugin_manager.h"

namespace app::PluginManager {

namespace {

// Changed only on the GUI thread at start-up and shut-down, while nothing fans out.
std::vector<std::shared_ptr<Plugin::PluginBase>> g_plugins;

// The loop is index-based and re-reads the size on every step, so plug-ins appended during a
// fan-out are called too, and a push_back cannot invalidate an iterator here.
template <class Call>
void each(Call call) {
    for (std::size_t i = 0; i < g_plugins.size(); ++i) {
        // The shared pointer is copied so the plug-in stays alive through its own call.
        const std::shared_ptr<Plugin::PluginBase> plugin = g_plugins[i];
        call(*plugin);
    }
}

} // namespace

void addPlugin(std::shared_ptr<Plugin::PluginBase> plugin) {
    // Appends to the end, so registration order is call order; duplicates are not checked, so a
    // plug-in added twice is called twice.
    g_plugins.push_back(std::move(plugin));
}

const std::vector<std::shared_ptr<Plugin::PluginBase>>& plugins() {
    // Returns a reference to the global list, which reflects later additions and is emptied by
    // onClose.
    return g_plugins;
}

void onLoad() {
    each([](Plugin::PluginBase& p) { p.onLoad(); });
}

void updateUi() {
    each([](Plugin::PluginBase& p) { p.updateUi(); });
}

void beginDeviceUpdate() {
    each([](Plugin::PluginBase& p) { p.beginDeviceUpdate(); });
}

void onClose() {
    // The list is cleared only after every onClose has returned; if one throws, the clear is
    // skipped and the list is kept.
    each([](Plugin::PluginBase& p) { p.onClose(); });
    g_plugins.clear();
}

void mouseMove(ILiveView* view, zorgx::MouseState mouse) {
    // The lambdas capture by reference, which holds because each fan-out returns before its
    // arguments go out of scope.
    each([&](Plugin::PluginBase& p) { p.mouseMove(view, mouse); });
}

void mouseDown(ILiveView* view, zorgx::MouseState mouse) {
    each([&](Plugin::PluginBase& p) { p.mouseDown(view, mouse); });
}

void mouseUp(ILiveView* view, zorgx::MouseState mouse) {
    each([&](Plugin::PluginBase& p) { p.mouseUp(view, mouse); });
}

void mouseClick(ILiveView* view, zorgx::MouseState mouse) {
    each([&](Plugin::PluginBase& p) { p.mouseClick(view, mouse); });
}

void keyHit(ILiveView* view, zorgx::IKeys* keys) {
    // The key pointer is passed to each plug-in unchecked.
    each([&](Plugin::PluginBase& p) { p.keyHit(view, keys); });
}

void keyDown(ILiveView* view, zorgx::IKeys* keys) {
    each([&](Plugin::PluginBase& p) { p.keyDown(view, keys); });
}

void keyUp(ILiveView* view, zorgx::IKeys* keys) {
    each([&](Plugin::PluginBase& p) { p.keyUp(view, keys); });
}

void transformChanged(const zor_imagesource::DeviceID& id, float zoom, float rotation,
                      bool horizontal_flip, bool vertical_flip) {
    each([&](Plugin::PluginBase& p) {
        p.transformChanged(id, zoom, rotation, horizontal_flip, vertical_flip);
    });
}

void deviceOpened(const zor_imagesource::DeviceID& id) {
    each([&](Plugin::PluginBase& p) { p.deviceOpened(id); });
}

void deviceClosed(const zor_imagesource::DeviceID& id) {
    each([&](Plugin::PluginBase& p) { p.deviceClosed(id); });
}

void deviceUpdated(const zor_imagesource::DeviceID& id) {
    each([&](Plugin::PluginBase& p) { p.deviceUpdated(id); });
}

void selectedDeviceChanged(const zor_imagesource::DeviceID& id) {
    each([&](Plugin::PluginBase& p) { p.selectedDeviceChanged(id); });
}

void deviceResolutionChanged(const zor_imagesource::DeviceID& id) {
    each([&](Plugin::PluginBase& p) { p.deviceResolutionChanged(id); });
}

void deviceImageReady(const zor_imagesource::DeviceID& id,
                      const zor_imagesource::image_descriptor& frame) {
    // Every plug-in gets the same frame by reference; none receives a copy from here.
    each([&](Plugin::PluginBase& p) { p.deviceImageReady(id, frame); });
}

void renderOverlay(ILiveView* view, zor_imagesource::DeviceID id, zorgx::Graphics* graphics) {
    // All plug-ins draw in turn onto the same graphics, so later ones draw over earlier ones.
    each([&](Plugin::PluginBase& p) { p.renderOverlay(view, id, graphics); });
}

void updateTimer() {
    // The clock is read once, so every plug-in's timeouts run against the same instant.
    updateTimer(TimeoutController::now());
}

void updateTimer(std::int64_t now) {
    // now is in whatever units TimeoutController::now returns.
    each([&](Plugin::PluginBase& p) { p.runTimeouts(now); });
}

} // namespace app::PluginManager
