// TransformHelper's point mapping through a workspace's live view.

#include "app_core/plugin.h"

#include <stdexcept>

namespace app::Plugin {

TransformHelper::TransformHelper(const std::shared_ptr<ILiveViewControl>& controller_)
    : live_view(controller_) {
    // An empty pointer and an expired one both fail here.
    if (!live_view.lock()) {
        throw std::runtime_error("TransformHelper: Needs LiveViewController...");
    }
}

// Prefers the controller last used; once that has expired, asks the resolver and keeps its answer
// weakly, so later calls reuse it without resolving again. The result is still empty when no
// resolver is set or it gives none.
std::shared_ptr<ILiveViewControl> TransformHelper::controller() {
    auto current = live_view.lock();
    if (!current && live_view_resolver) {
        current = live_view_resolver();
        live_view = current;
    }
    return current;
}

zorgx::Vec2<float> TransformHelper::DataPointFromWindowPoint(zorgx::Vec2<float> point) {
    const auto mapping = controller();
    // Without a controller the mapping yields (0, 0) instead of throwing.
    return mapping ? mapping->DataPointFromWindowPoint(point) : zorgx::Vec2<float>{};
}

zorgx::Vec2<float> TransformHelper::WindowPointFromDataPoint(zorgx::Vec2<float> point) {
    const auto mapping = controller();
    return mapping ? mapping->WindowPointFromDataPoint(point) : zorgx::Vec2<float>{};
}

} // namespace app::Plugin
