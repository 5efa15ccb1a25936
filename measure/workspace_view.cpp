// How a workspace maps its objects onto its device's live view and follows the view's turns and
// flips; the label style and the scale bar.

#include <cmath>
#include <utility>

#include "app_core/live_view.h"
#include "app_core/live_view_control.h"
#include "app_core/video_device.h"
#include "measure/measure_appearance.h"
#include "measure/workspace.h"
#include "zorgx/graphics.h"
#include "zorgx/gui/style.h"
#include "zorgx/opengl/gl_graphics.h"

namespace Measure {

namespace {

zorgx::Vec2<float> swapped(zorgx::Vec2<float> size) {
    return {size.y, size.x};
}

// Truncated toward zero like a float-to-int conversion, but defined for every float.
int wholeDegrees(float degrees) {
    if (!std::isfinite(degrees) || std::fabs(degrees) > 1.0e9f) {
        return 0;
    }
    return static_cast<int>(degrees);
}

bool quarterTurned(float rotation) {
    const int turn = wholeDegrees(rotation);
    return turn == 90 || turn == 270;
}

} // namespace

app::Plugin::TransformHelper* Workspace::helper() {
    if (helper_) {
        return helper_.get();
    }
    // Bound to this workspace's own device, never to whichever device is selected: a workspace
    // draws and picks in its own view.
    const auto controller = liveViewController();
    if (!controller) {
        return nullptr;
    }
    auto mapper = std::make_unique<app::Plugin::TransformHelper>(controller);
    mapper->live_view_resolver = [this] { return liveViewController(); };
    helper_ = std::move(mapper);
    return helper_.get();
}

zorgx::Vec2<float> Workspace::WindowPointFromDataPoint(zorgx::Vec2<float> dataPoint) {
    auto* mapper = helper();
    return mapper ? mapper->WindowPointFromDataPoint(dataPoint) : zorgx::Vec2<float>{0, 0};
}

zorgx::Vec2<float> Workspace::DataPointFromWindowPoint(zorgx::Vec2<float> windowPoint) {
    auto* mapper = helper();
    return mapper ? mapper->DataPointFromWindowPoint(windowPoint) : zorgx::Vec2<float>{0, 0};
}

zorgx::Vec2<float> Workspace::WindowPointFromDataPoint(zorgx::Graphics* graphics,
                                                       zorgx::Vec2<float> dataPoint) {
    return drawsIntoLiveView(graphics) ? WindowPointFromDataPoint(dataPoint) : dataPoint;
}

bool Workspace::drawsIntoLiveView(zorgx::Graphics* graphics) {
    return graphics && dynamic_cast<zorgx::OpenGL::glGraphics*>(graphics->driver().get());
}

zorgx::Rect Workspace::viewRectangle() {
    const auto device = ownDevice();
    const auto controller = liveViewController();
    if (!device || !controller) {
        return {0, 0, 0, 0};
    }
    const auto format = device->videoformatCurrent();
    zorgx::Vec2<float> shown{static_cast<float>(format.width), static_cast<float>(format.height)};
    if (quarterTurned(controller->rotationValue())) {
        shown = swapped(shown);
    }
    const auto p0 = WindowPointFromDataPoint({0.0f, 0.0f});
    const auto p1 = WindowPointFromDataPoint({shown.x, 0.0f});
    const auto p2 = WindowPointFromDataPoint({shown.y, shown.y});
    const auto toInt = [](float v) { return static_cast<int>(std::trunc(v)); };
    return {toInt(p0.x), toInt(p0.y), toInt(p0.x + (p1.x - p0.x)), toInt(p0.y + (p2.y - p1.y))};
}

void Workspace::takeViewTransform(const app::ILiveViewControl& controller) {
    viewRotation_ = controller.rotationValue();
    viewHorizontalFlip_ = controller.horizontalFlipValue();
    viewVerticalFlip_ = controller.verticalFlipValue();
    viewTransformTaken_ = true;
}

std::shared_ptr<app::ILiveView> Workspace::liveView() {
    const auto controller = liveViewController();
    if (!controller) {
        return nullptr;
    }
    if (!viewTransformTaken_) {
        takeViewTransform(*controller);
    }
    return controller->view();
}

// Rotation first, then the flips. A view flips the camera image before it turns it, so once the
// view is turned by a quarter, a horizontal flip mirrors what the user sees top to bottom, and
// a vertical flip left to right: the objects mirror the axis that the image mirrors on screen.
void Workspace::updateLayout(float /*zoom*/, float rotation, bool horizontalFlip,
                             bool verticalFlip) {
    std::lock_guard guard(mutex);
    const auto controller = liveViewController();
    const auto shownSize = [&] {
        zorgx::Vec2<float> size = controller ? controller->dataSize() : zorgx::Vec2<float>{0, 0};
        if (size.x > 0.0f && size.y > 0.0f) {
            return size;
        }
        // No frame shown yet: the video format, turned as the view will show it.
        const auto device = ownDevice();
        if (!device) {
            return size;
        }
        const auto format = device->videoformatCurrent();
        size = {static_cast<float>(format.width), static_cast<float>(format.height)};
        return quarterTurned(rotation) ? swapped(size) : size;
    };
    const auto each = [&](auto turn) {
        for (const auto& object : objects) {
            turn(*object, shownSize());
        }
    };

    bool changed = false;
    if (rotation != viewRotation_) {
        changed = true;
        const int d = wholeDegrees(rotation - viewRotation_ + 360.0f) % 360;
        if (d == 90) {
            each([](IMeasureObject& o, zorgx::Vec2<float> s) { o.rotateRight(s); });
        } else if (d == 270 || d == -90) {
            each([](IMeasureObject& o, zorgx::Vec2<float> s) { o.rotateLeft(s); });
        } else if (d == 180 || d == -180) {
            // Two quarter turns: the first lands in the size the image has after one turn.
            each([](IMeasureObject& o, zorgx::Vec2<float> s) {
                o.rotateRight(swapped(s));
                o.rotateRight(s);
            });
        }
        viewRotation_ = rotation;
    }
    const bool turned = quarterTurned(rotation);
    if (horizontalFlip != viewHorizontalFlip_) {
        changed = true;
        if (turned) {
            each([](IMeasureObject& o, zorgx::Vec2<float> s) { o.flipVertical(s); });
        } else {
            each([](IMeasureObject& o, zorgx::Vec2<float> s) { o.flipHorizontal(s); });
        }
        viewHorizontalFlip_ = horizontalFlip;
    }
    if (verticalFlip != viewVerticalFlip_) {
        changed = true;
        if (turned) {
            each([](IMeasureObject& o, zorgx::Vec2<float> s) { o.flipHorizontal(s); });
        } else {
            each([](IMeasureObject& o, zorgx::Vec2<float> s) { o.flipVertical(s); });
        }
        viewVerticalFlip_ = verticalFlip;
    }
    // A saved objects file must place the objects where they now are.
    if (!changed) {
        return;
    }
    for (const auto& object : objects) {
        refreshRelativePoints(*object);
    }
}

void Workspace::updateStyle(zorgx::Graphics* graphics, zorgx::gui& /*gui*/, float scale) {
    // Only the live view's style is kept; drawings elsewhere make their style anew each time.
    if (!styleDirty || !drawsIntoLiveView(graphics)) {
        return;
    }
    const auto view = liveView();
    if (const auto style = renderer.annotationStyle(graphics, view.get()).lock()) {
        applyAnnotationAppearance(*style, *graphics, scale);
    }
    styleDirty = false;
}

std::weak_ptr<zorgx::Style> Workspace::annotationStyle(zorgx::Graphics* graphics, zorgx::gui&) {
    const auto view = drawsIntoLiveView(graphics) ? liveView() : nullptr;
    return renderer.annotationStyle(graphics, view.get());
}

void Workspace::drawScaleBar(zorgx::Graphics* graphics, app::ILiveView* view) {
    const auto configuration = selectedConfiguration();
    if (!graphics || !configuration) {
        return;
    }
    // Image pixels per unit; in the live view, window pixels at the zoom it shows.
    float perUnit = DPI();
    if (view) {
        const auto origin = WindowPointFromDataPoint({0.0f, 0.0f});
        const auto oneUnit = WindowPointFromDataPoint({perUnit, 0.0f});
        perUnit = std::fabs(oneUnit.x - origin.x);
    }
    const auto bar =
        scaleBarSize(perUnit, MeasureAppearance::Instance().getIntValue(L"Max-Scaling-Width"));
    if (bar.length <= 0) {
        return;
    }
    renderer.drawScaleBar(graphics, view, bar.length, bar.value, configuration->unit);
}

} // namespace Measure
